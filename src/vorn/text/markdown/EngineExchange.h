// The messages between the program and the engine's process, over a
// stream socket: a request (flag word, text, base address) and its reply
// (the document's parts, or the binding's message when the engine refused
// the text). Each is a header (a mark, one word and the length of each
// piece, all-ones for a piece that is absent) and then the pieces' bytes.
// Measured for texts of 1, 10 and 50 MB, plain socket writes cost no more
// than handing the bytes over in shared memory (memfd), so no such memory
// is used.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vorn::text::markdown {

// A message that is not one of the exchange's.
class EngineExchangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EngineRequest {
    std::uint32_t flags = 0;
    std::string text;
    std::string base;
};

enum EnginePart : std::size_t { partBody, partTitle, partAuthor, partDate, partToc, partCss, partCount };
template <typename Text> using EngineParts = std::array<std::optional<Text>, partCount>;

struct EngineReply {
    bool converted = false; // else partBody holds the binding's message
    EngineParts<std::string> parts;
};

// False when the peer is gone.
bool writeRequest(int socket, std::uint32_t flags, std::string_view text, std::string_view base);
bool writeReply(int socket, bool converted, const EngineParts<std::string_view>& parts);

// None at the end of input, a message cut short included; a message that is
// not one raises EngineExchangeError, a request longer than maxTextBytes too.
std::optional<EngineRequest> readRequest(int socket);
std::optional<EngineReply> readReply(int socket);

} // namespace vorn::text::markdown

/*
 * Frames requests and replies on a stream socket. writeMessage sends a fixed header (mark, word
 * and one size per piece), then the bytes of each present piece. readMessage checks the mark and
 * the sizes and fills each piece. The request and reply functions fix the piece count, the mark
 * and the size limit, and check what the word and the pieces must hold.
 */
#include "vorn/text/markdown/EngineExchange.h"

#include "narv/sys/linux/WorkerProcess.h"
#include "vorn/text/markdown/Markdown.h"

#include <algorithm>

namespace vorn::text::markdown {

namespace {

using narv::sys::linux::readAll;
using narv::sys::linux::writeAll;

constexpr std::uint32_t requestMark = 0x50455131; // "PEQ1"
constexpr std::uint32_t replyMark = 0x50455231;   // "PER1"
// All-ones marks an absent piece, which is distinct from an empty piece of size 0.
constexpr std::uint64_t absent = ~std::uint64_t{0};

template <std::size_t count> struct Header {
    std::uint32_t mark;
    std::uint32_t word;
    std::array<std::uint64_t, count> sizes;
};

template <std::size_t count>
bool writeMessage(int socket, std::uint32_t mark, std::uint32_t word,
                  const std::array<std::optional<std::string_view>, count>& pieces) {
    Header<count> header{mark, word, {}};
    for (std::size_t at = 0; at < count; ++at) {
        header.sizes[at] = pieces[at] ? pieces[at]->size() : absent;
    }
    if (!writeAll(socket, &header, sizeof header)) {
        return false;
    }
    // all_of stops at the first failed write; absent pieces send nothing.
    return std::all_of(pieces.begin(), pieces.end(), [socket](const auto& piece) {
        return !piece || writeAll(socket, piece->data(), piece->size());
    });
}

// Grows the text only as bytes come, so that a false length costs nothing.
bool readPiece(int socket, std::uint64_t size, std::string& text) {
    std::size_t done = 0;
    while (done < size) {
        // Each step reads as much as has already been read, but at least 64 KiB: a 1 MiB piece
        // comes in steps of 64, 64, 128, 256 and 512 KiB.
        const std::size_t step = std::min<std::uint64_t>(size - done, std::max<std::size_t>(done, 1 << 16));
        text.resize(done + step);
        if (readAll(socket, text.data() + done, step) != step) {
            return false;
        }
        done += step;
    }
    return true;
}

template <std::size_t count>
std::optional<std::uint32_t> readMessage(int socket, std::uint32_t mark, std::uint64_t longest,
                                         std::array<std::optional<std::string>, count>& pieces) {
    Header<count> header{};
    if (readAll(socket, &header, sizeof header) != sizeof header) {
        return std::nullopt;
    }
    if (header.mark != mark) {
        throw EngineExchangeError("not a message of the engine's exchange");
    }
    for (std::size_t at = 0; at < count; ++at) {
        if (header.sizes[at] == absent) {
            continue;
        }
        // Checked before any byte of the piece is read, so an oversized length throws instead of
        // allocating.
        if (header.sizes[at] > longest) {
            throw EngineExchangeError("a piece of " + std::to_string(header.sizes[at]) + " bytes");
        }
        if (!readPiece(socket, header.sizes[at], pieces[at].emplace())) {
            return std::nullopt;
        }
    }
    return header.word;
}

} // namespace

bool writeRequest(int socket, std::uint32_t flags, std::string_view text, std::string_view base) {
    return writeMessage<2>(socket, requestMark, flags, {text, base});
}

bool writeReply(int socket, bool converted, const EngineParts<std::string_view>& parts) {
    // The piece count is deduced as partCount from EngineParts.
    return writeMessage(socket, replyMark, converted ? 1 : 0, parts);
}

std::optional<EngineRequest> readRequest(int socket) {
    std::array<std::optional<std::string>, 2> pieces;
    const auto flags = readMessage(socket, requestMark, maxTextBytes, pieces);
    if (!flags) {
        return std::nullopt;
    }
    // An empty base address still arrives as a present piece of size 0; only absent pieces are
    // refused.
    if (!pieces[0] || !pieces[1]) {
        throw EngineExchangeError("a request without its text or base address");
    }
    return EngineRequest{*flags, std::move(*pieces[0]), std::move(*pieces[1])};
}

std::optional<EngineReply> readReply(int socket) {
    EngineReply reply;
    // The engine's buffers are sized by ints.
    const auto word = readMessage(socket, replyMark, std::uint64_t{1} << 32, reply.parts);
    if (!word) {
        return std::nullopt;
    }
    // Word 1 is a document and word 0 a refusal, which must carry its message in the body piece;
    // any other word is invalid.
    if (*word > 1 || (*word == 0 && !reply.parts[partBody])) {
        throw EngineExchangeError("a reply that is neither a document nor a refusal");
    }
    reply.converted = *word == 1;
    return reply;
}

} // namespace vorn::text::markdown

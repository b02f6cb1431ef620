// The engine's memory for a text, weighed before the engine runs: a text
// that would need more than the process can be given is refused with an
// error, rather than left to the system, which would end the program with
// its settings unsaved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::text::markdown {

// The most memory the engine may need for the text, in bytes: its lines
// and its bytes at the worst costs measured (see EngineMemory.cpp).
std::uint64_t engineMemoryFor(std::string_view text) noexcept;

// The memory the engine may use: what the process can be given
// (narv::sys::memoryLimit()) less a quarter for the rest of the program,
// the text and its output.
std::uint64_t engineMemoryBudget() noexcept;

// Why the engine must not take the text ("text needs about ... MB of memory,
// more than the ... MB this program can be given"); none when it fits.
std::optional<std::string> engineMemoryRefusal(std::string_view text);

// Tests put a memory limit of their choosing in place of the platform's;
// nullptr gives the platform's back.
using MemoryLimitSource = std::uint64_t (*)() noexcept;
void setMemoryLimitSource(MemoryLimitSource source) noexcept;

} // namespace vorn::text::markdown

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

// A bound of the memory the engine needs for the text, in bytes: the rise
// of the process's peak while the engine reads, converts and releases it on
// an engine thread (that thread's stack included; not the text, nor the
// copies the rest of the program makes of the output). Every line, marker
// of a quote or a list item, and byte is counted at the worst cost measured
// for its kind, and the emphasis marks of the paragraph that has the most
// (EngineMemory.cpp): at or above what any text of the kinds measured, or
// any mix of them, needs; two to three times what real documents need. One
// pass over the text, at a few hundredths of the conversion's time at most.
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

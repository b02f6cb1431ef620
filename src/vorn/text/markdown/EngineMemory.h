// The memory the engine's process may take: its hard limit (EngineProcess.h).
#pragma once

#include <cstdint>

namespace vorn::text::markdown {

// What the process can be given (narv::sys::memoryLimit(): the machine's
// memory, its control group's limit, its address-space limit) less a
// quarter for the rest of the program, the text and its output. 0 when the
// platform tells no limit.
std::uint64_t engineMemoryBudget() noexcept;

// Tests put a memory limit of their choosing in place of the platform's;
// nullptr gives the platform's back.
using MemoryLimitSource = std::uint64_t (*)() noexcept;
void setMemoryLimitSource(MemoryLimitSource source) noexcept;

} // namespace vorn::text::markdown

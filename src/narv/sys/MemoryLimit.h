// The memory the process can be given before the system ends it, for work
// whose memory follows its input: such work is refused beforehand rather
// than left to end the program with its data unsaved.
#pragma once

#include <cstdint>

namespace narv::sys {

// The bytes of memory the process can be given at most: the smaller of the
// machine's physical memory and the limit of the process's memory control
// group and address space (Linux) or job (Windows). 0 when the platform tells
// none.
std::uint64_t memoryLimit() noexcept;

} // namespace narv::sys

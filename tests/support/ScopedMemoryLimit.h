// The engine binding's memory check with a limit of the test's choosing in
// place of the machine's, for the life of the object: no test needs
// gigabytes to be refused.
#pragma once

#include "vorn/text/markdown/EngineMemory.h"

#include <cstdint>

namespace support {

class ScopedMemoryLimit {
public:
    explicit ScopedMemoryLimit(std::uint64_t bytes) {
        bytes_() = bytes;
        vorn::text::markdown::setMemoryLimitSource(&limit);
    }
    ~ScopedMemoryLimit() { vorn::text::markdown::setMemoryLimitSource(nullptr); }
    ScopedMemoryLimit(const ScopedMemoryLimit&) = delete;
    ScopedMemoryLimit& operator=(const ScopedMemoryLimit&) = delete;

private:
    static std::uint64_t& bytes_() {
        static std::uint64_t bytes = 0;
        return bytes;
    }
    static std::uint64_t limit() noexcept { return bytes_(); }
};

} // namespace support

/*
 * Takes three quarters of a memory limit. The limit comes from a test-installed source when one is
 * set, and otherwise from the platform, which is read once and cached.
 */
#include "vorn/text/markdown/EngineMemory.h"

#include "narv/sys/MemoryLimit.h"

#include <atomic>

namespace vorn::text::markdown {

namespace {

std::atomic<MemoryLimitSource> limitSource{nullptr};

// Asked once: the limit is read from files on Linux.
std::uint64_t platformLimit() noexcept {
    static const std::uint64_t limit = narv::sys::memoryLimit();
    return limit;
}

} // namespace

std::uint64_t engineMemoryBudget() noexcept {
    const MemoryLimitSource source = limitSource.load();
    const std::uint64_t limit = source != nullptr ? source() : platformLimit();
    // Written this way so it cannot overflow: 1 GiB gives 768 MiB, and 0 stays 0.
    return limit - limit / 4;
}

void setMemoryLimitSource(MemoryLimitSource source) noexcept {
    limitSource.store(source);
}

} // namespace vorn::text::markdown

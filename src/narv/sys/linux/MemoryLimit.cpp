#include "narv/sys/MemoryLimit.h"

#include "narv/sys/linux/CgroupMemory.h"

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace narv::sys {

std::uint64_t memoryLimit() noexcept {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageBytes = sysconf(_SC_PAGESIZE);
    std::uint64_t limit = pages > 0 && pageBytes > 0
                              ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageBytes)
                              : 0;
    try {
        // A group without a limit shows a number far above any machine's
        // memory ("unlimited" in version 1): the smaller figure wins.
        if (const auto group = linux::cgroupMemoryLimit("/proc/self/cgroup", "/sys/fs/cgroup")) {
            limit = limit == 0 ? *group : std::min(limit, *group);
        }
    } catch (...) {
        // Unreadable groups: the machine's memory alone.
    }
    // An address-space limit (ulimit -v) holds whatever the memory.
    if (rlimit space{}; getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        limit = limit == 0 ? space.rlim_cur : std::min<std::uint64_t>(limit, space.rlim_cur);
    }
    return limit;
}

} // namespace narv::sys

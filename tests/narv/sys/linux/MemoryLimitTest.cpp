// The memory the process can be given, inside a real memory control group
// (version 1, as root): the group's limit, below the machine's memory.
#include "narv/sys/MemoryLimit.h"

#include "support/LargeSizes.h"
#include "support/MemoryGroup.h"
#include "support/Watchdog.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using narv::sys::memoryLimit;

namespace {

std::uint64_t physicalMemory() {
    return static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
           static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// What a child tells it can be given once setUp has run there (0 when setUp
// failed); none when it told nothing.
std::optional<std::uint64_t> limitInAChild(const std::function<bool()>& setUp) {
    int answer[2];
    if (pipe(answer) != 0) {
        return std::nullopt;
    }
    const support::Watchdog watchdog(30);
    const pid_t child = fork();
    if (child == 0) {
        const std::uint64_t found = setUp() ? memoryLimit() : 0;
        (void)!write(answer[1], &found, sizeof found);
        _exit(0);
    }
    close(answer[1]);
    std::uint64_t found = 0;
    const bool told = read(answer[0], &found, sizeof found) == static_cast<ssize_t>(sizeof found);
    close(answer[0]);
    waitpid(child, nullptr, 0);
    return told ? std::optional(found) : std::nullopt;
}

} // namespace

TEST(MemoryLimit, OutsideALimitedGroupItIsAtMostTheMachinesMemory) {
    const std::uint64_t limit = memoryLimit();
    EXPECT_GT(limit, 0u);
    EXPECT_LE(limit, physicalMemory());
}

TEST(MemoryLimit, InsideALimitedMemoryGroupItIsTheGroupsLimit) {
    constexpr std::uint64_t limit = std::uint64_t{300} << 20;
    const support::MemoryGroup group(limit);
    if (!group.made()) {
        GTEST_SKIP() << "no memory control group of version 1 can be made here";
    }
    // A child moves into the group and tells what it can be given; the
    // group is removed once the child has ended.
    EXPECT_EQ(limitInAChild([&group] {
                  return support::MemoryGroup::writeFile(group.procs(), std::to_string(getpid()));
              }),
              std::min(limit, physicalMemory()));
}

// An address-space limit (ulimit -v) below the machine's memory is what the
// process can be given.
TEST(MemoryLimit, AnAddressSpaceLimitBelowTheMachinesMemoryIsTheLimit) {
    if (support::sanitized) {
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
    }
    constexpr std::uint64_t limit = std::uint64_t{1'000'000} * 1024;
    EXPECT_EQ(limitInAChild([] {
                  const rlimit space{limit, limit};
                  return setrlimit(RLIMIT_AS, &space) == 0;
              }),
              std::min(limit, physicalMemory()));
}

// The memory the process can be given, inside a real memory control group
// (version 1, as root): the group's limit, below the machine's memory.
#include "narv/sys/MemoryLimit.h"

#include "support/Watchdog.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using narv::sys::memoryLimit;

namespace {

std::uint64_t physicalMemory() {
    return static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
           static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// The process's own version 1 memory group, as a folder; empty when there is none.
std::string ownMemoryGroup() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first != std::string::npos && second != std::string::npos &&
            ("," + line.substr(first + 1, second - first - 1) + ",").find(",memory,") != std::string::npos) {
            return "/sys/fs/cgroup/memory" + line.substr(second + 1);
        }
    }
    return "";
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

} // namespace

TEST(MemoryLimit, OutsideALimitedGroupItIsAtMostTheMachinesMemory) {
    const std::uint64_t limit = memoryLimit();
    EXPECT_GT(limit, 0u);
    EXPECT_LE(limit, physicalMemory());
}

TEST(MemoryLimit, InsideALimitedMemoryGroupItIsTheGroupsLimit) {
    const std::string parent = ownMemoryGroup();
    const std::string group =
        parent + (parent.ends_with('/') ? "" : "/") + "pellora-test-" + std::to_string(getpid());
    if (parent.empty() || ::mkdir(group.c_str(), 0755) != 0) {
        GTEST_SKIP() << "no memory control group of version 1 can be made here";
    }
    constexpr std::uint64_t limit = std::uint64_t{300} << 20;
    ASSERT_TRUE(writeFile(group + "/memory.limit_in_bytes", std::to_string(limit)));
    // A child moves into the group and tells what it can be given; the
    // group is removed once the child has ended.
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const support::Watchdog watchdog(30);
    const pid_t child = fork();
    if (child == 0) {
        std::uint64_t found = 0;
        if (writeFile(group + "/cgroup.procs", std::to_string(getpid()))) {
            found = memoryLimit();
        }
        (void)!write(answer[1], &found, sizeof found);
        _exit(0);
    }
    close(answer[1]);
    std::uint64_t found = 0;
    const bool told = read(answer[0], &found, sizeof found) == static_cast<ssize_t>(sizeof found);
    close(answer[0]);
    waitpid(child, nullptr, 0);
    ::rmdir(group.c_str());
    ASSERT_TRUE(told);
    EXPECT_EQ(found, std::min(limit, physicalMemory()));
}

// The control groups' memory limit, read from folders laid out as the
// kernel shows them.
#include "narv/sys/linux/CgroupMemory.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using narv::sys::linux::cgroupMemoryLimit;
using support::TempTree;

namespace {

// One file to lay out below the mount root; nested paths such as
// memory/app/run/memory.limit_in_bytes are laid out as given.
struct File {
    std::string path; // below the mount root
    std::string content;
};

// One table row: the cgroup membership text, the files under the mount, and what cgroupMemoryLimit
// must return, std::nullopt meaning no limit is found.
struct Case {
    const char* name;
    std::string groups; // the process's /proc/self/cgroup
    std::vector<File> files;
    std::optional<std::uint64_t> expected;
};

// Used as the limit file content of groups the rows treat as unlimited; it is larger than every
// other limit in the table, so the real, smaller limit still wins.
constexpr std::uint64_t unlimitedV1 = 9223372036854771712ULL;

} // namespace

TEST(CgroupMemory, TheSmallestLimitOfTheGroupsAndTheirParentsIsTaken) {
    // Worked example: in the second row the group /app/run shows unlimitedV1 while its parent /app
    // shows 536870912, so walking up the parents yields 536870912. In the container row,
    // /docker/0123abcd does not exist below the mount, so only the root's memory.max of 314572800
    // is found. The rows expecting no limit cover "max", text that is not a number, an empty file,
    // a group of another controller, and a number that overflows 64 bits.
    const Case cases[] = {
        {"a version 1 memory group with a limit",
         "5:cpu,cpuacct:/\n4:memory:/app/run\n0::/\n",
         {{"memory/app/run/memory.limit_in_bytes", "1073741824\n"},
          {"memory/memory.limit_in_bytes", std::to_string(unlimitedV1) + "\n"}},
         1073741824},
        {"a version 1 parent's limit below the group's",
         "4:memory:/app/run\n",
         {{"memory/app/run/memory.limit_in_bytes", std::to_string(unlimitedV1)},
          {"memory/app/memory.limit_in_bytes", "536870912"}},
         536870912},
        {"the memory controller listed with others",
         "7:blkio,memory:/app\n",
         {{"memory/app/memory.limit_in_bytes", "2147483648"}},
         2147483648},
        {"a version 2 group without a limit below a parent with one",
         "0::/user.slice/app.scope\n",
         {{"user.slice/app.scope/memory.max", "max\n"}, {"user.slice/memory.max", "3221225472\n"}},
         3221225472},
        {"version 2 beside version 1, under unified/",
         "4:memory:/\n0::/app\n",
         {{"unified/app/memory.max", "805306368\n"},
          {"memory/memory.limit_in_bytes", std::to_string(unlimitedV1)}},
         805306368},
        {"a group whose path the mount does not show (a container)",
         "0::/docker/0123abcd\n",
         {{"memory.max", "314572800\n"}},
         314572800},
        {"no limit anywhere", "0::/app\n", {{"app/memory.max", "max\n"}}, std::nullopt},
        {"files that hold no number",
         "4:memory:/a/b\n",
         {{"memory/a/b/memory.limit_in_bytes", "12abc\n"}, {"memory/a/memory.limit_in_bytes", ""}},
         std::nullopt},
        {"a limit of a group that is not the memory controller's",
         "3:cpuset:/a\n",
         {{"memory/a/memory.limit_in_bytes", "1048576"}},
         std::nullopt},
        {"a number too large for 64 bits",
         "0::/a\n",
         {{"a/memory.max", "99999999999999999999999"}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh mount tree for each row, so no file from one case is seen by the next.
        const TempTree mount;
        for (const auto& [path, content] : c.files) {
            mount.file(path, content);
        }
        const TempTree proc;
        // proc.file writes the cgroup text and returns its path, which is passed along with the
        // mount root; c.name labels a failing row.
        EXPECT_EQ(cgroupMemoryLimit(proc.file("cgroup", c.groups), mount.root()), c.expected) << c.name;
    }
}

TEST(CgroupMemory, NoGroupFileMeansNoLimit) {
    const TempTree mount;
    mount.file("memory.max", "1048576");
    // The cgroup file is never created, so the limit lying in the mount root must not be reported.
    EXPECT_EQ(cgroupMemoryLimit(mount.path("missing"), mount.root()), std::nullopt);
}

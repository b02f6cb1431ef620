// The memory limit of the process's control groups, read from the files the
// kernel shows: a function of the file and folder it reads, so that tests
// can hand it folders laid out like the kernel's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace narv::sys::linux {

// The smallest memory limit set on the process's groups and their parents,
// in bytes; none when no group has one. cgroupFile lists the process's
// groups ("/proc/self/cgroup"); cgroupRoot is where the hierarchies are
// mounted ("/sys/fs/cgroup"): the version 1 memory controller under
// memory/ (memory.limit_in_bytes), version 2 at the root itself or, beside
// version 1, under unified/ (memory.max, "max" for none). A group's own
// path may not exist where the mount starts below the root (a container):
// its parents up to the mount's root are read all the same.
std::optional<std::uint64_t> cgroupMemoryLimit(const std::string& cgroupFile, const std::string& cgroupRoot);

} // namespace narv::sys::linux

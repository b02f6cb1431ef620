#include "narv/sys/linux/CgroupMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace narv::sys::linux {

namespace {

// A limit file's number; none for "max", a missing file or anything else.
std::optional<std::uint64_t> limitIn(const std::string& file) {
    std::ifstream in(file);
    std::string text;
    if (!(in >> text) || text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

// The smallest limit in the group's folder or any of its parents' up to
// the root folder.
std::optional<std::uint64_t> smallestUpFrom(const std::string& root, std::string group,
                                            const char* limitFile) {
    std::optional<std::uint64_t> smallest;
    while (true) {
        if (const auto limit = limitIn(root + group + (group.ends_with('/') ? "" : "/") + limitFile)) {
            smallest = std::min(smallest.value_or(*limit), *limit);
        }
        const std::size_t slash = group.find_last_of('/');
        if (group.size() <= 1 || slash == std::string::npos) {
            return smallest;
        }
        group.erase(std::max<std::size_t>(slash, 1));
    }
}

} // namespace

std::optional<std::uint64_t> cgroupMemoryLimit(const std::string& cgroupFile, const std::string& cgroupRoot) {
    std::ifstream in(cgroupFile);
    std::optional<std::uint64_t> smallest;
    const auto keep = [&smallest](std::optional<std::uint64_t> limit) {
        if (limit) {
            smallest = std::min(smallest.value_or(*limit), *limit);
        }
    };
    // Lines of "hierarchy:controllers:path"; version 2's is "0::path".
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos || line.compare(second + 1, 1, "/") != 0) {
            continue;
        }
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        const std::string group = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers == ",,") {
            keep(smallestUpFrom(cgroupRoot, group, "memory.max"));
            keep(smallestUpFrom(cgroupRoot + "/unified", group, "memory.max"));
        } else if (controllers.find(",memory,") != std::string::npos) {
            keep(smallestUpFrom(cgroupRoot + "/memory", group, "memory.limit_in_bytes"));
        }
    }
    return smallest;
}

} // namespace narv::sys::linux

#include "narv/sys/linux/CgroupMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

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

// Takes the limit in the group's folder or any of its parents' up to the
// root folder, where it is smaller than the smallest so far.
void keepSmallestUpFrom(std::optional<std::uint64_t>& smallest, const std::string& root, std::string group,
                        const char* limitFile) {
    while (true) {
        if (const auto limit = limitIn(root + group + (group.ends_with('/') ? "" : "/") + limitFile)) {
            smallest = std::min(smallest.value_or(*limit), *limit);
        }
        const std::size_t slash = group.find_last_of('/');
        if (group.size() <= 1 || slash == std::string::npos) {
            return;
        }
        group.erase(std::max<std::size_t>(slash, 1));
    }
}

} // namespace

std::optional<std::uint64_t> cgroupMemoryLimit(const std::string& cgroupFile, const std::string& cgroupRoot) {
    std::ifstream in(cgroupFile);
    std::optional<std::uint64_t> smallest;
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
            keepSmallestUpFrom(smallest, cgroupRoot, group, "memory.max");
            keepSmallestUpFrom(smallest, cgroupRoot + "/unified", group, "memory.max");
        } else if (controllers.find(",memory,") != std::string::npos) {
            keepSmallestUpFrom(smallest, cgroupRoot + "/memory", group, "memory.limit_in_bytes");
        }
    }
    return smallest;
}

} // namespace narv::sys::linux

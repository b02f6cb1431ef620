// A version 1 memory control group of the test's own, below the process's
// group, with a limit: made only where the machine allows it (as root, with
// version 1 groups), and removed with the object, once the processes moved
// into it have ended. Linux only.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

class MemoryGroup {
public:
    explicit MemoryGroup(std::uint64_t limitBytes) {
        const std::string parent = ownGroup();
        if (parent.empty()) {
            return;
        }
        const std::string folder =
            parent + (parent.ends_with('/') ? "" : "/") + "pellora-test-" + std::to_string(::getpid());
        if (::mkdir(folder.c_str(), 0755) != 0) {
            return;
        }
        if (!writeFile(folder + "/memory.limit_in_bytes", std::to_string(limitBytes))) {
            ::rmdir(folder.c_str());
            return;
        }
        folder_ = folder;
    }
    ~MemoryGroup() {
        if (made()) {
            ::rmdir(folder_.c_str());
        }
    }
    MemoryGroup(const MemoryGroup&) = delete;
    MemoryGroup& operator=(const MemoryGroup&) = delete;

    bool made() const { return !folder_.empty(); }
    // A process moves into the group by writing its id here ("0": the
    // writer itself).
    std::string procs() const { return folder_ + "/cgroup.procs"; }

    static bool writeFile(const std::string& path, const std::string& text) {
        std::ofstream out(path);
        out << text;
        out.flush();
        return static_cast<bool>(out);
    }

private:
    // The process's own version 1 memory group, as a folder; empty when there
    // is none.
    static std::string ownGroup() {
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

    std::string folder_;
};

} // namespace support

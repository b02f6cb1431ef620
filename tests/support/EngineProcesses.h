// The engine's processes (pellora-engine) that a process has started and
// that still run. Linux only.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace support {

// A process's threads still there. Its main thread may end (and show the
// process as a zombie) before its other threads, which still hold its
// descriptors.
inline std::size_t threadsOf(const std::filesystem::path& process) {
    std::error_code error;
    std::size_t threads = 0;
    for (auto entry = std::filesystem::directory_iterator(process / "task", error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        ++threads;
    }
    return threads;
}

// The third field of /proc/<pid>/stat is the state, the fourth the parent. A
// process counts as running until its last thread has ended.
inline std::vector<pid_t> engineProcessesOf(pid_t parent) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos || line.substr(line.find('(') + 1, close - line.find('(') - 1) != "pellora-engine") {
            continue;
        }
        char state = 0;
        long parentId = 0;
        if (std::sscanf(line.c_str() + close + 2, "%c %ld", &state, &parentId) == 2 && parentId == parent &&
            ((state != 'Z' && state != 'X') || threadsOf(entry.path()) > 1)) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

inline std::size_t engineProcesses() {
    return engineProcessesOf(getpid()).size();
}

} // namespace support

// Many saves of one file at once, for the tests of the safe replace: each
// thread saves a text of its own again and again. Every text names its
// saver, thread and save, so the file can be checked to hold exactly the
// bytes of one save, and nothing of two.
#pragma once

#include "narv/core/Exception.h"
#include "narv/sys/AtomicWrite.h"

#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace support {

// 4 KB: the line "<who> <thread> <save>" again and again.
inline std::string saveText(const std::string& who, int thread, int save) {
    const std::string line = who + " " + std::to_string(thread) + " " + std::to_string(save) + "\n";
    std::string text;
    while (text.size() < 4096) {
        text += line;
    }
    text.resize(4096);
    return text;
}

// True when the bytes are exactly the text of one save.
inline bool isOneSave(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string who;
    int thread = -1;
    int save = -1;
    in >> who >> thread >> save;
    return thread >= 0 && save >= 0 && bytes == saveText(who, thread, save);
}

// Runs the threads at once, each saving its text to path the given number
// of times (flushed, as the settings are saved); the messages of the saves
// that failed. (No start gate: under MinGW a std::latch was seen to leave a
// thread waiting for ever.)
inline std::vector<std::string> saveAtOnce(const std::string& path, const std::string& who, int threads,
                                           int saves) {
    std::mutex guard;
    std::vector<std::string> failures;
    std::vector<std::thread> running;
    for (int thread = 0; thread < threads; ++thread) {
        running.emplace_back([&, thread] {
            for (int save = 0; save < saves; ++save) {
                try {
                    narv::sys::writeFileAtomically(path, saveText(who, thread, save));
                } catch (const narv::core::IOException& e) {
                    const std::lock_guard lock(guard);
                    failures.push_back(e.message());
                }
            }
        });
    }
    for (auto& thread : running) {
        thread.join();
    }
    return failures;
}

} // namespace support

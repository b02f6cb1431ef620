// Many saves of one file at once, for the tests of the safe replace: each
// thread saves a text of its own again and again. Every text names its
// saver, thread and save, so the file can be checked to hold exactly the
// bytes of one save, and nothing of two.
#pragma once

#include "narv/core/Exception.h"
#include "narv/sys/AtomicWrite.h"

#include <chrono>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace support {

// The line "<who> <thread> <save>" again and again, to a length of its own
// for each save of a saver (1 to 5 KB, scattered: up to 8 threads of 512
// saves each): bytes of two saves in one file, or of a longer save left
// behind a shorter one, never make a save's text.
inline std::string saveText(const std::string& who, int thread, int save) {
    const std::string line = who + " " + std::to_string(thread) + " " + std::to_string(save) + "\n";
    // 37 and 4096 have no common factor: distinct saves, distinct lengths.
    const std::size_t length = 1024 + (static_cast<std::size_t>(save * 8 + thread) * 37) % 4096;
    std::string text;
    while (text.size() < length) {
        text += line;
    }
    text.resize(length);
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

// The message of the refusal the action raises, for refusals that must come
// at once: one that comes only after a wait (2 s is far beyond any refusal
// that does not wait) gives "after <N> ms: <message>" instead.
template <class Action> std::string refusalAtOnce(Action action) {
    const auto start = std::chrono::steady_clock::now();
    std::string message = "no exception";
    try {
        action();
    } catch (const narv::core::IOException& e) {
        message = e.message();
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (waited > std::chrono::seconds(2)) {
        return "after " + std::to_string(waited.count()) + " ms: " + message;
    }
    return message;
}

} // namespace support

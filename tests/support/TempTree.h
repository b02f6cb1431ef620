// A folder of its own under the system's temporary folder, removed with
// its contents at the end of the test, with helpers to lay out files.
#pragma once

#include "narv/core/Exception.h"
#include "narv/sys/SpecialPath.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace support {

class TempTree {
public:
    TempTree() {
        std::random_device random;
        const auto name = "pellora-test-" + std::to_string(random()) + std::to_string(random());
        root_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(root_);
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root as the program's paths write it.
    std::string root() const { return native(root_.string()); }

    // root() and the relative path ('/' between its parts), joined with the
    // platform's separator, as the scanner stores it.
    std::string path(std::string_view relative) const {
        return root() + narv::sys::separator + native(std::string(relative));
    }

    // Creates the file (and its folders) with the content; returns path().
    std::string file(std::string_view relative, std::string_view content = {}) const {
        const std::string full = path(relative);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        return full;
    }

    std::string folder(std::string_view relative) const {
        const std::string full = path(relative);
        std::filesystem::create_directories(full);
        return full;
    }

    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::string native(std::string text) {
        std::replace(text.begin(), text.end(), '/', narv::sys::separator);
        return text;
    }

private:
    std::filesystem::path root_;
};

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The message of the narv::core::IOException that the action raises, or
// "no exception".
template <class Action> std::string ioRefusal(Action action) {
    try {
        action();
    } catch (const narv::core::IOException& e) {
        return e.message();
    }
    return "no exception";
}

// The paths of a list of scanner entries, as a set: the order of a folder's
// entries is the platform's.
template <class Entries> std::set<std::string> pathsOf(const Entries& entries) {
    std::set<std::string> paths;
    for (const auto& entry : entries) {
        paths.insert(entry.toString());
    }
    return paths;
}

} // namespace support

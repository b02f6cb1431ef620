/*
 * Answers the program's standard places: the per-user data folder (created when missing), the
 * binaries folder, the running program's file and that file's folder. Only the data folder can
 * throw. The program's file comes back empty when /proc/self/exe cannot be read, and its folder is
 * then empty too.
 */
#include "narv/sys/SpecialPath.h"

#include "narv/core/Exception.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace narv::sys {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(std::error_code error) {
    throw narv::core::Exception("getSpecialPath :: " + error.message());
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// A lone "/" is kept so that the root stays a path: "/a//" becomes "/a", while "/" stays "/".
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::string appDataFolder() {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored,
    // so the folder never depends on the working directory.
    std::string folder = variable("XDG_DATA_HOME");
    if (folder.empty() || folder.front() != '/') {
        const std::string home = variable("HOME");
        if (home.empty()) {
            fail(std::make_error_code(std::errc::no_such_file_or_directory));
        }
        folder = home + "/.local/share";
    }
    folder = withoutTrailingSeparators(std::move(folder));
    std::error_code error;
    // The error-code form reports failure without throwing; a path that exists but is no folder is
    // turned into not_a_directory so that it fails too.
    fs::create_directories(folder, error);
    if (!error && !fs::is_directory(folder)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        fail(error);
    }
    return folder;
}

std::string systemFolder() {
    return "/usr/bin";
}

std::string programFile() {
    std::error_code error;
    const fs::path file = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : file.string();
}

std::string programFolder() {
    const std::string file = programFile();
    // Keeps the final '/': "/usr/bin/app" gives "/usr/bin/". For an empty file, find_last_of gives
    // npos, and npos plus one wraps to zero, so the result is empty.
    return file.substr(0, file.find_last_of('/') + 1);
}

} // namespace narv::sys

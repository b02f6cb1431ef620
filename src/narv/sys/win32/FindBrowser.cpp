/*
 * Finds a browser program by trying the fixed paths in order, then the default value of a registry
 * command key, and takes either one only when it names something that exists.
 */
#include "narv/sys/win32/Browser.h"
#include "narv/sys/win32/Registry.h"
#include "narv/text/convert/Utf.h"

namespace narv::sys {

namespace {

// Any readable attributes count, so a folder passes as well as a file.
bool exists(const std::string& path) {
    const auto wide = narv::text::convert::toUtf16z(path);
    return GetFileAttributesW(reinterpret_cast<LPCWSTR>(wide.get())) != INVALID_FILE_ATTRIBUTES;
}

// Strips every leading and trailing double quote; e.g. "C:\b.exe" gives C:\b.exe, and text made
// only of quotes gives empty.
std::string withoutSurroundingQuotes(const std::string& text) {
    const std::size_t first = text.find_first_not_of('"');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of('"') - first + 1);
}

} // namespace

std::string win32::findBrowserAmong(const std::vector<std::string>& fixedPaths, const RegistryKey& root,
                                    const std::string& commandKey) {
    for (const std::string& path : fixedPaths) {
        if (exists(path)) {
            return path;
        }
    }
    // The value counts only when it is a path alone: a path followed by
    // arguments is no file and gives nothing.
    const std::unique_ptr<RegistryKey> key = root.openSubKey(commandKey, false);
    // A missing command key gives an empty result rather than an error.
    if (!key) {
        return {};
    }
    const std::string command = withoutSurroundingQuotes(key->getValue("", "", false));
    return !command.empty() && exists(command) ? command : std::string();
}

std::string win32::findBrowser() {
    return win32::findBrowserAmong({"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE",
                                    "D:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"},
                                   win32::classesRoot(), "HTTP\\shell\\open\\command");
}

} // namespace narv::sys

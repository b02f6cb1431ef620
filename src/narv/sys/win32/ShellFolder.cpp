/*
 * Reads a shell folder path from the machine-wide registry key, opened read-only, with environment
 * references expanded.
 */
#include "narv/sys/win32/ShellFolder.h"

#include "narv/sys/win32/Registry.h"

namespace narv::sys::win32 {

std::string shellFolder(const std::string& valueName) {
    const std::unique_ptr<RegistryKey> key = localMachine().openSubKey(
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false);
    return key ? key->getValue(valueName, "", false) : std::string();
}

} // namespace narv::sys::win32

#include "narv/sys/SpecialPath.h"
#include "narv/sys/win32/Registry.h"

namespace narv::sys {

std::string shellFolder(const std::string& valueName) {
    const std::unique_ptr<win32::RegistryKey> key = win32::localMachine().openSubKey(
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false);
    return key ? key->getValue(valueName, "", false) : std::string();
}

} // namespace narv::sys

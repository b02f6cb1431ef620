// Read access to the Windows registry, and deleting a key with everything
// below it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace narv::sys::win32 {

// One open registry key with its full name ("HKEY_CURRENT_USER\Software\x").
// The key closes when the object goes; a predefined root key never closes.
class RegistryKey {
public:
    RegistryKey(HKEY handle, bool writable, bool systemKey, bool isPerformanceData, std::string name);
    ~RegistryKey();
    // One object per open handle: a copy would close it twice.
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    HKEY handle() const { return handle_; }
    const std::string& name() const { return name_; }
    bool systemKey() const { return systemKey_; }
    bool isPerformanceData() const { return isPerformanceData_; }
    bool writable() const { return writable_; }
    // The full name.
    const std::string& toString() const { return name_; }

    // Closes the key unless it is a root key; closing again does nothing.
    void close();

    // The subkey below this key, named with this key's name, "\" and the
    // name; null when it cannot be opened. Raises RegistryException only
    // when access to an existing subkey is denied. An empty name opens this
    // key once more.
    std::unique_ptr<RegistryKey> openSubKey(const std::string& name, bool writable) const;

    // A text value (REG_SZ, or REG_EXPAND_SZ with its environment references
    // expanded unless doNotExpand). An empty name reads the unnamed default
    // value. Any failure, or a value of another kind, gives the default.
    std::string getValue(const std::string& name, const std::string& defaultValue, bool doNotExpand) const;

    // Deletes the subkey and everything below it, deepest keys first.
    // Raises RegistryException for a missing subkey and for an empty name
    // (which would otherwise delete this key itself, or a whole root), and
    // the error of a delete the registry refuses.
    void deleteSubKeyTree(const std::string& name) const;

    // The number of direct subkeys; 0 when the registry cannot tell.
    std::int32_t subKeyCount() const;

    // The direct subkeys' names. A subkey that cannot be enumerated (one
    // removed meanwhile) is left out rather than given an empty name.
    std::vector<std::string> subKeyNames() const;

private:
    HKEY handle_;
    std::string name_;
    bool systemKey_;
    bool isPerformanceData_;
    bool writable_;
};

// Builds the seven predefined root keys; the registry module's start.
// Calling it again keeps the keys already made.
void createRootKeys();

// A new root key object for one of the seven predefined handles.
std::unique_ptr<RegistryKey> rootKey(HKEY predefined);

// The root keys made by createRootKeys (which runs first if it has not).
RegistryKey& classesRoot();
RegistryKey& currentUser();
RegistryKey& localMachine();
RegistryKey& users();
RegistryKey& performanceData();
RegistryKey& currentConfig();
RegistryKey& dynData();

// Raises the exception that belongs to a registry error code: a
// RegistryException for a missing key (2) or denied access (5), otherwise a
// Win32Exception with the system's text for the code, "\r\n" and the key's name.
[[noreturn]] void throwRegistryError(long code, const std::string& keyName);

} // namespace narv::sys::win32

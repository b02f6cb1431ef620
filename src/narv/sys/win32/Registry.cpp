/*
 * Wraps registry keys opened through the W functions and names each key by its full path, built
 * from its parent's name. createRootKeys makes the seven predefined roots once and stores them in
 * a table indexed by each handle's distance from HKEY_CLASSES_ROOT. The root accessors reach them
 * through that table and build it first when needed. Subkeys opened from them are new objects that
 * the caller owns and that close when destroyed, while root objects are marked as system keys and
 * keep their handles open. Failures become RegistryException or Win32Exception through
 * throwRegistryError.
 */
#include "narv/sys/win32/Registry.h"

#include "narv/core/Exception.h"
#include "narv/core/RegistryException.h"
#include "narv/sys/Wrapper.h"
#include "narv/sys/win32/SystemMessage.h"
#include "narv/sys/win32/Wide.h"
#include "narv/text/convert/Utf.h"

#include <algorithm>
#include <array>

namespace narv::sys::win32 {

using narv::core::RegistryException;
using narv::text::convert::toUtf16z;
using narv::text::convert::toUtf8;

namespace {

constexpr REGSAM readAccess = KEY_READ;                  // 0x20019
constexpr REGSAM readWriteAccess = KEY_READ | KEY_WRITE; // 0x2001F
constexpr DWORD subKeyNameUnits = 256;

// The predefined handles are consecutive, in the order of this table.
constexpr std::array<const char*, 7> rootNames = {
    "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

// Filled by createRootKeys and kept for the life of the process; entry i belongs to rootNames[i].
std::array<std::unique_ptr<RegistryKey>, rootNames.size()> rootKeys;

std::size_t rootIndex(HKEY predefined) {
    // Example: HKEY_LOCAL_MACHINE lies two handles past HKEY_CLASSES_ROOT, so it gets index 2. A
    // handle outside the seven gives an index of 7 or more, which at() rejects with
    // std::out_of_range.
    return reinterpret_cast<ULONG_PTR>(predefined) - reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT);
}

RegistryKey& root(HKEY predefined) {
    createRootKeys();
    return *rootKeys.at(rootIndex(predefined));
}

} // namespace

RegistryKey::RegistryKey(HKEY handle, bool writable, bool systemKey, bool isPerformanceData, std::string name)
    : handle_(handle), name_(std::move(name)), systemKey_(systemKey), isPerformanceData_(isPerformanceData),
      writable_(writable) {}

RegistryKey::~RegistryKey() {
    close();
}

void RegistryKey::close() {
    // Root objects share the system's predefined handles, so they are skipped. Clearing the handle
    // makes a second call do nothing.
    if (handle_ != nullptr && !systemKey_) {
        RegCloseKey(handle_);
        handle_ = nullptr;
    }
}

std::unique_ptr<RegistryKey> RegistryKey::openSubKey(const std::string& name, bool writable) const {
    const auto subKey = toUtf16z(name);
    HKEY opened = nullptr;
    const LONG result =
        RegOpenKeyExW(handle_, wide(subKey), 0, writable ? readWriteAccess : readAccess, &opened);
    // Success alone is not enough: the returned handle must also be usable before an object takes
    // ownership of it.
    if (result == ERROR_SUCCESS && opened != nullptr && opened != INVALID_HANDLE_VALUE) {
        return std::make_unique<RegistryKey>(opened, writable, false, false, name_ + "\\" + name);
    }
    // Only denied access raises an error; a missing subkey or any other failure gives null.
    if (result == ERROR_ACCESS_DENIED) {
        throwRegistryError(result, name_ + "\\" + name);
    }
    return nullptr;
}

std::string RegistryKey::getValue(const std::string& name, const std::string& defaultValue,
                                  bool doNotExpand) const {
    const auto valueName = toUtf16z(name);
    DWORD kind = 0;
    DWORD bytes = 0;
    // This first query passes no buffer and only learns the value's kind and its size in bytes.
    if (RegQueryValueExW(handle_, wide(valueName), nullptr, &kind, nullptr, &bytes) != ERROR_SUCCESS ||
        (kind != REG_SZ && kind != REG_EXPAND_SZ)) {
        return defaultValue;
    }
    // An odd byte count still gets its last, partial unit.
    std::u16string units((bytes + 1) / 2, u'\0');
    // The second query replaces delivered with the number of bytes it actually wrote.
    DWORD delivered = static_cast<DWORD>(units.size() * 2);
    if (RegQueryValueExW(handle_, wide(valueName), nullptr, &kind, reinterpret_cast<BYTE*>(units.data()),
                         &delivered) != ERROR_SUCCESS) {
        return defaultValue;
    }
    // Stored data need not end with a zero: take no more than was delivered.
    units.resize(std::min<std::size_t>(units.size(), (delivered + 1) / 2));
    // Example: the units "ab\0" convert as "ab". With no zero, find gives npos and substr keeps
    // every unit.
    const std::string text = toUtf8(std::u16string_view(units).substr(0, units.find(u'\0')));
    if (kind == REG_EXPAND_SZ && !doNotExpand) {
        return expandEnvironment(text);
    }
    return text;
}

void RegistryKey::deleteSubKeyTree(const std::string& name) const {
    // An empty name (or one of separators only) names no subkey: the
    // registry would take it as this key itself.
    if (name.find_first_not_of('\\') == std::string::npos) {
        throw RegistryException("Cannot delete a subkey tree without the name of a subkey.");
    }
    std::unique_ptr<RegistryKey> child = openSubKey(name, true);
    if (!child) {
        throw RegistryException("Cannot delete a subkey tree because the subkey does not exist.");
    }
    if (child->subKeyCount() > 0) {
        // Each child's own subkeys are deleted first, through this same method on the child,
        // because RegDeleteKeyW removes only a key that has no subkeys.
        for (const std::string& grandChild : child->subKeyNames()) {
            child->deleteSubKeyTree(grandChild);
        }
    }
    // The child's handle is closed before the delete, so this code holds no handle on the key
    // being removed.
    child->close();
    const auto subKey = toUtf16z(name);
    const LONG result = RegDeleteKeyW(handle_, wide(subKey));
    if (result != ERROR_SUCCESS) {
        throwRegistryError(result, std::string());
    }
}

std::int32_t RegistryKey::subKeyCount() const {
    DWORD count = 0;
    // The result code is not checked: on failure, count keeps its initial 0.
    RegQueryInfoKeyW(handle_, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    return static_cast<std::int32_t>(count);
}

std::vector<std::string> RegistryKey::subKeyNames() const {
    const std::int32_t count = subKeyCount();
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    // The indexes follow the count read at the start; an index the registry rejects is skipped.
    for (std::int32_t index = 0; index < count; ++index) {
        wchar_t buffer[subKeyNameUnits] = {};
        // 256 units hold the longest key name the registry allows plus its terminator.
        DWORD units = subKeyNameUnits;
        if (RegEnumKeyExW(handle_, static_cast<DWORD>(index), buffer, &units, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS) {
            continue;
        }
        const std::u16string_view text(reinterpret_cast<const char16_t*>(buffer), subKeyNameUnits);
        names.push_back(toUtf8(text.substr(0, text.find(u'\0'))));
    }
    return names;
}

std::unique_ptr<RegistryKey> rootKey(HKEY predefined) {
    return std::make_unique<RegistryKey>(predefined, true, true, predefined == HKEY_PERFORMANCE_DATA,
                                         rootNames.at(rootIndex(predefined)));
}

void createRootKeys() {
    // A filled first entry means the table is already built, so references that callers hold to
    // earlier objects stay valid.
    if (rootKeys[0]) {
        return;
    }
    const std::array<HKEY, rootNames.size()> handles = {
        HKEY_CLASSES_ROOT,     HKEY_CURRENT_USER,   HKEY_LOCAL_MACHINE, HKEY_USERS,
        HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA};
    for (std::size_t i = 0; i < handles.size(); ++i) {
        rootKeys[i] = rootKey(handles[i]);
    }
}

RegistryKey& classesRoot() {
    return root(HKEY_CLASSES_ROOT);
}
RegistryKey& currentUser() {
    return root(HKEY_CURRENT_USER);
}
RegistryKey& localMachine() {
    return root(HKEY_LOCAL_MACHINE);
}
RegistryKey& users() {
    return root(HKEY_USERS);
}
RegistryKey& performanceData() {
    return root(HKEY_PERFORMANCE_DATA);
}
RegistryKey& currentConfig() {
    return root(HKEY_CURRENT_CONFIG);
}
RegistryKey& dynData() {
    return root(HKEY_DYN_DATA);
}

void throwRegistryError(long code, const std::string& keyName) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        throw RegistryException("The specified registry key does not exist.");
    case ERROR_ACCESS_DENIED:
        throw RegistryException("Access to the registry key '" + keyName + "' is denied.");
    default:
        throw narv::core::Win32Exception(systemMessage(static_cast<unsigned long>(code)) + "\r\n" + keyName);
    }
}

} // namespace narv::sys::win32

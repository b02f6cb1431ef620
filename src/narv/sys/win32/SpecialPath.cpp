/*
 * Gives the paths of the application-data folder, the system folder, the running program and the
 * program's folder.
 */
#include "narv/sys/SpecialPath.h"

#include "narv/core/Exception.h"
#include "narv/sys/Wrapper.h"
#include "narv/sys/win32/SystemMessage.h"
#include "narv/text/convert/Utf.h"

#include <shlobj.h>
#include <windows.h>

namespace narv::sys {

namespace {

std::string specialFolder(int folder) {
    wchar_t buffer[MAX_PATH] = {};
    // TRUE asks the shell to create the folder if it does not exist. A failure raises an exception
    // carrying the last error's text.
    if (!SHGetSpecialFolderPathW(nullptr, buffer, folder, TRUE)) {
        throw narv::core::Exception("getSpecialPath :: " + win32::lastErrorMessage());
    }
    return narv::text::convert::fromUtf16z(reinterpret_cast<const char16_t*>(buffer));
}

} // namespace

std::string appDataFolder() {
    return specialFolder(CSIDL_APPDATA);
}

std::string systemFolder() {
    return specialFolder(CSIDL_SYSTEM);
}

std::string programFile() {
    return moduleFileName(nullptr);
}

std::string programFolder() {
    std::string folder = programFile();
    for (char& c : folder) {
        if (c == '/') {
            c = '\\';
        }
    }
    // Example: "C:/App/run.exe" becomes "C:\App\". With no separator at all, npos + 1 wraps to 0
    // and the result is empty.
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

} // namespace narv::sys

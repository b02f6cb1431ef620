/*
 * Turns Win32 error codes into the system's message text as UTF-8.
 */
#include "narv/sys/win32/SystemMessage.h"

#include "narv/text/convert/Utf.h"

#include <windows.h>

namespace narv::sys::win32 {

std::string systemMessage(unsigned long code) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, the system allocates the text and stores its address in
    // buffer, which is why a pointer to the pointer is passed. LocalFree releases it below.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        return "error " + std::to_string(code);
    }
    std::u16string text(reinterpret_cast<const char16_t*>(buffer), length);
    LocalFree(buffer);
    // System texts end with a line break; it is trimmed here together with any trailing blanks.
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) {
        text.pop_back();
    }
    return narv::text::convert::toUtf8(text);
}

std::string lastErrorMessage() {
    return systemMessage(GetLastError());
}

} // namespace narv::sys::win32

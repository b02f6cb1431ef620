#include "narv/sys/LargeStack.h"

#include <windows.h>

namespace narv::sys {

namespace {

DWORD WINAPI runWork(LPVOID work) {
    (*static_cast<const std::function<void()>*>(work))();
    return 0;
}

} // namespace

bool runWithStack(std::size_t stackBytes, const std::function<void()>& work) noexcept {
    // Reserve (not commit) the whole size: pages are committed as the stack grows.
    HANDLE thread = CreateThread(nullptr, stackBytes, runWork, const_cast<std::function<void()>*>(&work),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        return false;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
}

} // namespace narv::sys

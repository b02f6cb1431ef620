#include "narv/sys/Com.h"

#include <objbase.h>
#include <windows.h>

namespace narv::sys {

namespace {

bool initialized = false;
// Each CoInitializeEx that returned S_OK or S_FALSE owes one CoUninitialize;
// a failed one (another apartment kind) owes none.
bool joined = false;

} // namespace

void initializeCom() {
    if (joined) {
        return;
    }
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    initialized = succeeded(result);
    joined = result == S_OK || result == S_FALSE;
}

void uninitializeCom() {
    initialized = false;
    if (joined) {
        joined = false;
        CoUninitialize();
    }
}

bool comInitialized() {
    return initialized;
}

} // namespace narv::sys

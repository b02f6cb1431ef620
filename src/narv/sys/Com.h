// The main thread's COM apartment and the HRESULT tests.
//
// Win32: a single-threaded apartment joined at start-up and left at exit.
// Linux: there is no COM; joining does nothing and comInitialized() stays false.
#pragma once

#include <cstdint>

namespace narv::sys {

// Joins the calling thread to COM as a single-threaded apartment and records
// whether that worked (a thread that had joined an apartment of the same
// kind already counts as success). Raises nothing. Calling it again while
// joined does nothing.
void initializeCom();

// Clears comInitialized() and leaves COM, only when initializeCom() had
// joined it, on the thread that joined.
void uninitializeCom();

// True between a successful initializeCom() and uninitializeCom().
bool comInitialized();

// HRESULT tests: zero and positive codes are successes.
constexpr bool succeeded(std::int32_t result) {
    return result >= 0;
}
constexpr bool failed(std::int32_t result) {
    return result < 0;
}

} // namespace narv::sys

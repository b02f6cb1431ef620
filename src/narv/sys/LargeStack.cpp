/*
 * Runs work on a StackThread and blocks until it ends; join keeps the captured work reference
 * valid.
 */
#include "narv/sys/LargeStack.h"

namespace narv::sys {

bool runWithStack(std::size_t stackBytes, const std::function<void()>& work) noexcept {
    StackThread thread(stackBytes, [&work] { work(); });
    if (!thread.started()) {
        return false;
    }
    thread.join();
    return true;
}

} // namespace narv::sys

#include "narv/sys/Com.h"

namespace narv::sys {

// No COM on Linux: nothing is joined, so nothing ever counts as joined.
void initializeCom() {}

void uninitializeCom() {}

bool comInitialized() {
    return false;
}

} // namespace narv::sys

// Ends the test program (SIGALRM) when the scope lasts longer than the given
// seconds: a regression that blocks for ever fails in seconds instead.
// Linux only.
#pragma once

#include <unistd.h>

namespace support {

class Watchdog {
public:
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    ~Watchdog() { ::alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};

} // namespace support

// A save in a process of its own, for the tests that kill one at an exact
// point: write_file_atomically PATH TEXT writes its process id and a line
// end to its output, then saves TEXT to PATH as the settings are saved.
// Exit status 0 when saved, 1 with the message on its error output.
#include "narv/core/Exception.h"
#include "narv/sys/AtomicWrite.h"

#include <cstdio>
#include <unistd.h>

// Run under a tracer, the leak check at exit (itself a tracer) cannot work.
extern "C" int __lsan_is_turned_off() {
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_file_atomically PATH TEXT\n");
        return 2;
    }
    std::printf("%d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    try {
        narv::sys::writeFileAtomically(argv[1], argv[2]);
    } catch (const narv::core::IOException& e) {
        std::fprintf(stderr, "%s\n", e.message().c_str());
        return 1;
    }
    return 0;
}

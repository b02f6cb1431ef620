// Saves in a process of its own, for the tests that run saves of one file
// in several processes at once, or kill one at an exact point:
//   write_file_atomically PATH TEXT
//     writes its process id and a line end to its output, then saves TEXT to
//     PATH as the settings are saved;
//   write_file_atomically PATH WHO THREADS SAVES
//     saves PATH from THREADS threads at once, SAVES times each
//     (support/ConcurrentSaves.h).
// Exit status 0 when every save succeeded, 1 with the messages on its error
// output.
#include "support/ConcurrentSaves.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Run under a tracer, the leak check at exit (itself a tracer) cannot work.
extern "C" int __lsan_is_turned_off() {
    return 1;
}

int main(int argc, char** argv) {
    if (argc == 5) {
        const auto failures = support::saveAtOnce(argv[1], argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        for (const auto& failure : failures) {
            std::fprintf(stderr, "%s\n", failure.c_str());
        }
        return failures.empty() ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_file_atomically PATH TEXT | PATH WHO THREADS SAVES\n");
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

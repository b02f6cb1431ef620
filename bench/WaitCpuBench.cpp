// How much processor a waiting handler costs: the process's CPU time
// (getrusage, user and system) during a 2000 ms wait, as a share of one core.
// A wait that polls instead of blocking shows up here at close to 100 %.
#include "narv/sys/Process.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

constexpr double goal = 0.05; // of one core
constexpr int runs = 3;

// The wait being measured: the hidden top shell waits as an error report
// does (twice 1000 ms).
void waitUnderTest(QWidget& shell) {
    narv::sys::sleepPumping(&shell, 2000);
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QWidget shell; // never shown, like the program's hidden top shell

    double worst = 0;
    for (int run = 1; run <= runs; ++run) {
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        waitUnderTest(shell);
        const double cpu = cpuSeconds() - cpuBefore;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double share = cpu / wall;
        worst = share > worst ? share : worst;
        std::printf("WaitCpu run %d: wall %.3f s, cpu %.4f s, %.2f %% of one core\n", run, wall, cpu,
                    share * 100);
    }
    std::printf("WaitCpu worst: %.2f %% of one core (goal under %.0f %%): %s\n", worst * 100, goal * 100,
                worst < goal ? "met" : "NOT met");
    return 0;
}

// How much processor a status report costs while it holds its handler: the
// process's CPU time (getrusage, user and system) during an error report,
// which waits 2000 ms, as a share of one core. The main window is built as
// the program builds it and shown offscreen; the settings module runs on a
// data folder of its own. A wait that polls instead of blocking shows up
// here at close to 100 %.
#include "markdown/Program.h"
#include "markdown/config/Config.h"
#include "markdown/convert/Reporter.h"
#include "markdown/window/MainWindow.h"
#include "markdown/window/Report.h"
#include "narv/sys/Process.h"
#include "prefs/PreferenceManager.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/resource.h>

namespace {

constexpr double goal = 0.05; // of one core
constexpr int runs = 3;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Measures the error reports on a shown main window; the worst share.
double measureReports(QWidget& hiddenShell) {
    prefs::PreferenceManager manager;
    markdown::addPageNodes(manager);
    auto* mainWindow = new markdown::window::MainWindow(&hiddenShell, manager); // the shell's child
    mainWindow->setPreferenceStore(&markdown::config::config().getStore());
    mainWindow->create();
    mainWindow->show();
    if (mainWindow->currentPage() == nullptr) {
        throw std::runtime_error("the main window shows no page to report on");
    }
    // The window's first layout and paint are not the report's.
    narv::sys::sleepPumping(&hiddenShell, 300);

    double worst = 0;
    for (int run = 1; run <= runs; ++run) {
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        markdown::window::report("onConvert catch Exception /data/in/notes.md: permission denied", false,
                                 markdown::convert::reportMilliseconds);
        const double cpu = cpuSeconds() - cpuBefore;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double share = cpu / wall;
        worst = share > worst ? share : worst;
        std::printf("WaitCpu run %d: wall %.3f s, cpu %.4f s, %.2f %% of one core\n", run, wall, cpu,
                    share * 100);
    }
    delete mainWindow;
    return worst;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The settings and the log go to a folder of the benchmark's own.
    const QTemporaryDir dataHome;
    if (!dataHome.isValid()) {
        std::fprintf(stderr, "WaitCpu: no temporary folder\n");
        return 1;
    }
    setenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit().constData(), 1);
    markdown::config::initSettingsModule();

    double worst = 0;
    try {
        QApplication app(argc, argv);
        QWidget hiddenShell; // never shown, like the program's hidden top shell
        worst = measureReports(hiddenShell);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WaitCpu: %s\n", e.what());
        return 1;
    }
    markdown::config::closeSettingsModule();

    std::printf("WaitCpu worst: %.2f %% of one core during a 2000 ms error report (goal under %.0f %%): %s\n",
                worst * 100, goal * 100, worst < goal ? "met" : "NOT met");
    return 0;
}

// While it exists, conversions wait for the engine as the program's do:
// events keep flowing while the engine works, and a closed main window or a
// quitting application gives the conversion up. A conversion given up runs
// on by itself; it is let end before the next test.
#pragma once

#include "markdown/window/Report.h"
#include "vorn/text/markdown/EngineThread.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace support {

class ProgramEngineWait {
public:
    ProgramEngineWait() {
        vorn::text::markdown::setEngineWait(&markdown::window::waitForEngine,
                                            &markdown::window::programEnding);
    }
    ~ProgramEngineWait() {
        vorn::text::markdown::setEngineWait(nullptr);
        for (int waited = 0; vorn::text::markdown::runningEngineThreads() > 0 && waited < 600; ++waited) {
            QTest::qWait(100);
        }
        EXPECT_EQ(vorn::text::markdown::runningEngineThreads(), 0u);
    }
    ProgramEngineWait(const ProgramEngineWait&) = delete;
    ProgramEngineWait& operator=(const ProgramEngineWait&) = delete;

    // Runs the body inside the application's event loop, as a handler
    // runs, so that quitting the application reaches the waits (and is
    // forgotten once the loop has ended).
    template <typename Body> static void insideApplicationLoop(Body body) {
        QTimer::singleShot(0, qApp, [&] {
            body();
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
    }
};

} // namespace support

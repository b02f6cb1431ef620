// While it exists, conversions wait for the engine as the program's do:
// events keep flowing while the engine works, and a closed main window or a
// quitting application gives the conversion up (the engine's process is
// killed).
#pragma once

#include "markdown/window/Report.h"
#include "vorn/text/markdown/EngineProcess.h"

#include <QCoreApplication>
#include <QTimer>

namespace support {

class ProgramEngineWait {
public:
    ProgramEngineWait() {
        vorn::text::markdown::setEngineWait(&markdown::window::waitForEngine,
                                            &markdown::window::programEnding);
    }
    ~ProgramEngineWait() { vorn::text::markdown::setEngineWait(nullptr); }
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

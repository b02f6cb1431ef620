// The program's QApplication. An exception that escapes an event handler
// is written to standard error and the event loop goes on: the window stays
// open and nothing reaches the log file.
#pragma once

#include <QApplication>
#include <memory>

namespace narv::sys {
class DisplayCheck;
}

namespace markdown {

class PelloraApplication : public QApplication {
    Q_OBJECT

public:
    PelloraApplication(int& argc, char** argv);

    // Throws when no display can show the window, naming the displays tried
    // and how to start the program on a virtual one, before Qt would end the
    // process. Otherwise gives the check, to be kept until the application
    // is made (see DisplayCheck: only the platforms this Qt has and would
    // try count; one that needs no display, such as QT_QPA_PLATFORM's
    // offscreen, passes).
    static std::unique_ptr<narv::sys::DisplayCheck> requireDisplay();

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace markdown

// The program's QApplication. An exception that escapes an event handler
// is written to standard error and the event loop goes on: the window stays
// open and nothing reaches the log file.
#pragma once

#include <QApplication>

namespace markdown {

class PelloraApplication : public QApplication {
    Q_OBJECT

public:
    PelloraApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace markdown

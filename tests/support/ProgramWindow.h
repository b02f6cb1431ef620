// The main window over the program's four page nodes on the settings store,
// built as the start-up builds it but not opened: create() and show() are
// the test's. Start the settings module before it. Status reports wait
// while it exists. xdg-open is the fake one, so no browser ever starts.
#pragma once

#include "markdown/Program.h"
#include "markdown/config/Config.h"
#include "markdown/window/MainWindow.h"
#include "prefs/PreferenceManager.h"
#include "support/FakeOpener.h"

#include <QPointer>
#include <QWidget>

namespace support {

class ProgramWindow {
public:
    ProgramWindow() {
        FakeOpener::instance();
        markdown::addPageNodes(manager_);
        window_ = new markdown::window::MainWindow(&hiddenShell_, manager_);
        window_->setPreferenceStore(&markdown::config::config().getStore());
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    markdown::window::MainWindow& window() const { return *window_; }
    prefs::PreferenceManager& manager() { return manager_; }

private:
    prefs::PreferenceManager manager_;
    QWidget hiddenShell_;
    QPointer<markdown::window::MainWindow> window_; // a child of the hidden shell
};

} // namespace support

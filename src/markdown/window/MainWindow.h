// The main window: a preference dialog over the page tree with the
// program's title and icons, a minimise box and no maximise box, and a
// button row of its own ("Home    ", "How to   ", "&Syntax    ", then OK and
// Cancel). One instance per process; every status report writes to the
// lines of its current page.
#pragma once

#include "prefs/PreferenceDialog.h"

#include <QIcon>
#include <QString>

namespace markdown::window {

class MainWindow : public prefs::PreferenceDialog {
    Q_OBJECT

public:
    // Ids of the button row's own buttons.
    static constexpr int HomeId = 85;
    static constexpr int HowToId = 86;
    static constexpr int SyntaxId = 88;

    // Becomes the process-wide main window before anything else. parentShell
    // is the hidden top shell: the window's parent and what waits watch.
    MainWindow(QWidget* parentShell, prefs::PreferenceManager& manager);
    ~MainWindow() override;

    // The process-wide main window; null before the first one is made and
    // after it is destroyed.
    static MainWindow* instance() noexcept;
    // The icons of the program's windows: "soft32.ico", then "soft32.png".
    static QIcon windowIcons();

    // The window the user sees (shown, hidden, minimised by the tray).
    QWidget* getShell() noexcept { return this; }
    QWidget* parentShell() const noexcept { return parentShell_; }
    prefs::PreferenceManager& manager() const noexcept { return preferenceManager(); }

    // The current page's message line, and its error line, which shows in
    // place of the message while set. An empty text clears the line.
    void setMessage(const QString& text);
    void setErrorMessage(const QString& text);

    // Closing without asking the pages is closeWindow() of the dialog.

protected:
    Qt::WindowFlags getShellStyle() const override;
    void configureShell() override;
    QWidget* createButtonBar(QWidget* parent) override;
    void buttonPressed(int id) override;
    // The settings store saves through the settings module.
    void saveStore(prefs::PreferenceStore& store) override;

private:
    QWidget* parentShell_;
};

} // namespace markdown::window

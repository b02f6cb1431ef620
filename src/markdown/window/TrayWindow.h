// The program's icon in the notification area. A click or a double click
// brings the main window to the front; the pop-up menu opens the home page,
// shows or hides the main window, and closes it, which ends the program.
// One instance per process, made by the start-up on the hidden top shell
// after the main window; it acts on the main window, not on the hidden shell.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

namespace markdown::window {

class TrayWindow : public QObject {
    Q_OBJECT

public:
    // shell: the hidden top shell, parent of the pop-up menu. Becomes the
    // process-wide icon as its last step.
    explicit TrayWindow(QWidget* shell);
    ~TrayWindow() override;
    TrayWindow(const TrayWindow&) = delete;
    TrayWindow& operator=(const TrayWindow&) = delete;

    // The process-wide icon; null before the first one and after it is gone.
    static TrayWindow* instance() noexcept;

    // The main window counts as out of view when it is not visible, is
    // minimised, or cannot be activated (disabled, or blocked by another
    // modal window). False while there is no main window.
    static bool isMainWindowOutOfView();

    // Shows a balloon at the icon with the information icon; it hides by
    // itself.
    virtual void showBalloon(const QString& title, const QString& message);

    QSystemTrayIcon* trayItem() const noexcept { return trayItem_; }
    // Null once the hidden top shell is gone.
    QMenu* menu() const noexcept { return menu_; }
    // The menu item that reads "&Show" or "&Hide".
    QAction* showItem() const noexcept { return showItem_; }

    // The handlers, each deciding anew from the main window's state.
    // The menu is about to open: "&Show" or "&Hide" with its image.
    virtual void onMenuDetect();
    virtual void onTrayClick();
    virtual void onGoHome();
    // Visible, out of the minimised state, raised and active; nothing once
    // the window has closed.
    virtual void showWindow();
    virtual void toggleWindow();
    // Closes the main window without committing anything.
    virtual void exit();
    virtual void onExit();

protected:
    // The icon's image and tool tip, its events, and the pop-up menu.
    virtual void createTrayItem();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QPointer<QWidget> shell_;
    QSystemTrayIcon* trayItem_ = nullptr;
    QPointer<QMenu> menu_;
    QPointer<QAction> showItem_;
};

} // namespace markdown::window

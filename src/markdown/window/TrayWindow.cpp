#include "markdown/window/TrayWindow.h"

#include "markdown/config/Config.h"
#include "markdown/config/ImageManager.h"
#include "markdown/window/MainWindow.h"
#include "markdown/window/Report.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace markdown::window {

namespace {

TrayWindow* trayWindow = nullptr;

const QIcon& image(const char* name) {
    return config::ImageManager::instance().get(name);
}

// The window the tray acts on; null while there is no main window.
QWidget* mainShell() {
    MainWindow* mainWindow = MainWindow::instance();
    return mainWindow != nullptr ? mainWindow->getShell() : nullptr;
}

// Whether the modal window on top keeps the shell from taking input: an
// application-modal one always, a window-modal one when it is the shell's.
bool isBlockedByModal(QWidget* shell) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == shell->window()) {
        return false;
    }
    if (modal->windowModality() == Qt::ApplicationModal) {
        return true;
    }
    for (QWidget* parent = modal->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (parent->window() == shell->window()) {
            return true;
        }
    }
    return false;
}

// Qt's counterpart of a control that can take activation.
bool isActivatable(QWidget* shell) {
    return shell->isEnabled() && !isBlockedByModal(shell);
}

} // namespace

TrayWindow::TrayWindow(QWidget* shell) : shell_(shell) {
    trayItem_ = new QSystemTrayIcon(this);
    createTrayItem();
    trayItem_->show();
    trayWindow = this;
}

TrayWindow::~TrayWindow() {
    if (trayWindow == this) {
        trayWindow = nullptr;
    }
    // The menu belongs to the hidden shell; it may outlive the icon.
    if (trayItem_ != nullptr) {
        trayItem_->setContextMenu(nullptr);
    }
}

TrayWindow* TrayWindow::instance() noexcept {
    return trayWindow;
}

void TrayWindow::createTrayItem() {
    trayItem_->setToolTip(QStringLiteral("Pellora-markdown"));
    trayItem_->setIcon(image("soft16.png"));
    connect(trayItem_, &QSystemTrayIcon::activated, this, &TrayWindow::onActivated);

    menu_ = new QMenu(shell_);
    menu_->setObjectName("trayMenu");
    QAction* goHome = menu_->addAction(image("home16.png"), QStringLiteral("Go &Home"));
    goHome->setObjectName("goHomeItem");
    connect(goHome, &QAction::triggered, this, [this] { onGoHome(); });
    menu_->addSeparator();
    showItem_ = menu_->addAction(QStringLiteral("&Show"));
    showItem_->setObjectName("showItem");
    connect(showItem_, &QAction::triggered, this, [this] { toggleWindow(); });
    QAction* exitItem = menu_->addAction(image("exit16.png"), QStringLiteral("&Exit"));
    exitItem->setObjectName("exitItem");
    connect(exitItem, &QAction::triggered, this, [this] { onExit(); });

    // The platform opens the menu on the right click (at the pointer, or
    // through the desktop's own tray); the label is decided just before.
    connect(menu_, &QMenu::aboutToShow, this, [this] { onMenuDetect(); });
    trayItem_->setContextMenu(menu_);
}

void TrayWindow::onActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
        onTrayClick();
    }
}

bool TrayWindow::isMainWindowOutOfView() {
    QWidget* shell = mainShell();
    if (shell == nullptr) {
        return false;
    }
    return !shell->isVisible() || shell->isMinimized() || !isActivatable(shell);
}

void TrayWindow::showBalloon(const QString& title, const QString& message) {
    trayItem_->showMessage(title, message, QSystemTrayIcon::Information);
}

void TrayWindow::onMenuDetect() {
    if (showItem_ == nullptr) {
        return;
    }
    if (isMainWindowOutOfView()) {
        showItem_->setText(QStringLiteral("&Show"));
        showItem_->setIcon(image("showApp16.png"));
    } else {
        showItem_->setText(QStringLiteral("&Hide"));
        showItem_->setIcon(image("goDown16.png"));
    }
}

void TrayWindow::onTrayClick() {
    showWindow();
}

void TrayWindow::onGoHome() {
    config::config().openHome();
}

void TrayWindow::showWindow() {
    QWidget* shell = mainShell();
    // A closed window stays closed while the program ends.
    if (shell == nullptr || programEnding()) {
        return;
    }
    shell->setVisible(true);
    shell->setWindowState(shell->windowState() & ~Qt::WindowMinimized);
    shell->raise();
    shell->activateWindow();
}

void TrayWindow::toggleWindow() {
    // Decided again here: the window may have changed since the menu opened.
    if (isMainWindowOutOfView()) {
        showWindow();
    } else if (QWidget* shell = mainShell()) {
        shell->setVisible(false);
    }
}

void TrayWindow::exit() {
    if (MainWindow* mainWindow = MainWindow::instance()) {
        mainWindow->closeWindow();
    }
}

void TrayWindow::onExit() {
    exit();
}

} // namespace markdown::window

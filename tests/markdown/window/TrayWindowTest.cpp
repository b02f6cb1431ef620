// The tray icon's handlers, offscreen: the platform has no notification
// area here, so the menu and the icon's signals are driven directly.
#include "markdown/window/TrayWindow.h"

#include "markdown/config/Config.h"
#include "markdown/config/ImageManager.h"
#include "markdown/window/MainWindow.h"
#include "prefs/PageFactory.h"
#include "prefs/PreferenceManager.h"
#include "prefs/PreferenceNode.h"
#include "prefs/PreferencePage.h"
#include "support/FakeOpener.h"
#include "support/ScopedSettingsModule.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using markdown::config::ImageManager;
using markdown::window::MainWindow;
using markdown::window::TrayWindow;

int pageAccepted = 0;
int pageCancelled = 0;

// Counts what the main window asks of its pages.
class CountingPage : public prefs::PreferencePage {
public:
    bool performOk() override {
        ++pageAccepted;
        return true;
    }
    bool performCancel() override {
        ++pageCancelled;
        return true;
    }

protected:
    QWidget* createContents(QWidget* parent) override { return new QLabel("edits", parent); }
};

const prefs::PageRegistration<CountingPage> countingPage("tests.window.CountingPage");

qint64 imageKey(const char* name) {
    return ImageManager::instance().get(name).cacheKey();
}

// The start-up's objects: hidden top shell, main window on it (shown and
// active, modal as it opens), and the icon.
class TrayWindowTest : public ::testing::Test {
public:
    void SetUp() override {
        pageAccepted = pageCancelled = 0;
        manager.addToRoot(std::make_unique<prefs::PreferenceNode>("Counting", "Counting", QIcon(),
                                                                  "tests.window.CountingPage"));
        mainWindow = new MainWindow(&hiddenShell, manager);
        mainWindow->create();
        mainWindow->setWindowModality(Qt::WindowModal);
        mainWindow->show();
        mainWindow->activateWindow();
        tray = std::make_unique<TrayWindow>(&hiddenShell);
    }

    void TearDown() override {
        if (QDialog* dialog = blocker.get()) {
            dialog->close();
        }
    }

    // A modal dialog over parent (none: a top-level one).
    void openBlocker(QWidget* parent, Qt::WindowModality modality) {
        if (parent == &otherWindow) {
            otherWindow.show();
        }
        blocker = std::make_unique<QDialog>(parent);
        blocker->setWindowModality(modality);
        blocker->show();
    }

    // Opens the pop-up menu as the right click does and returns the label
    // of the show/hide item; the menu is closed again.
    QString labelAtMenuTime() {
        QMenu* menu = tray->menu();
        menu->popup(QPoint(0, 0));
        const QString label = tray->showItem()->text();
        menu->hide();
        return label;
    }

    prefs::PreferenceManager manager;
    QWidget hiddenShell;
    MainWindow* mainWindow = nullptr; // a child of hiddenShell
    std::unique_ptr<TrayWindow> tray;
    QWidget otherWindow;
    std::unique_ptr<QDialog> blocker;
};

TEST_F(TrayWindowTest, IconHasItsImageTipAndMenu) {
    EXPECT_EQ(TrayWindow::instance(), tray.get());
    EXPECT_EQ(tray->trayItem()->toolTip(), QStringLiteral("Pellora-markdown"));
    EXPECT_EQ(tray->trayItem()->icon().cacheKey(), imageKey("soft16.png"));
    EXPECT_EQ(tray->trayItem()->contextMenu(), tray->menu());
    EXPECT_EQ(tray->menu()->parentWidget(), &hiddenShell);

    const QList<QAction*> items = tray->menu()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Go &Home"));
    EXPECT_EQ(items[0]->icon().cacheKey(), imageKey("home16.png"));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], tray->showItem());
    EXPECT_EQ(items[2]->text(), QStringLiteral("&Show"));
    EXPECT_TRUE(items[2]->icon().isNull());
    EXPECT_EQ(items[3]->text(), QStringLiteral("&Exit"));
    EXPECT_EQ(items[3]->icon().cacheKey(), imageKey("exit16.png"));
}

TEST(TrayWindowInstance, IsClearedWithTheIcon) {
    QWidget shell;
    auto tray = std::make_unique<TrayWindow>(&shell);
    EXPECT_EQ(TrayWindow::instance(), tray.get());
    tray.reset();
    EXPECT_EQ(TrayWindow::instance(), nullptr);
}

// How the main window is put out of view, or left in view.
struct ViewCase {
    const char* name;
    bool outOfView;
    void (*apply)(TrayWindowTest& test, MainWindow& window);
};

void PrintTo(const ViewCase& row, std::ostream* os) {
    *os << row.name;
}

class TrayWindowViewTest : public TrayWindowTest, public ::testing::WithParamInterface<ViewCase> {};

// The label when the menu opens and the action when the item is chosen
// agree, both decided from the window's state.
TEST_P(TrayWindowViewTest, MenuItemLabelAndActionFollowTheWindow) {
    GetParam().apply(*this, *mainWindow);
    const bool outOfView = GetParam().outOfView;
    EXPECT_EQ(TrayWindow::isMainWindowOutOfView(), outOfView);

    EXPECT_EQ(labelAtMenuTime(), outOfView ? QStringLiteral("&Show") : QStringLiteral("&Hide"));
    EXPECT_EQ(tray->showItem()->icon().cacheKey(), imageKey(outOfView ? "showApp16.png" : "goDown16.png"));

    tray->showItem()->trigger();
    if (outOfView) {
        EXPECT_TRUE(mainWindow->isVisible());
        EXPECT_FALSE(mainWindow->isMinimized());
    } else {
        EXPECT_FALSE(mainWindow->isVisible());
        EXPECT_FALSE(mainWindow->isClosed()) << "hiding keeps the window open";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Views, TrayWindowViewTest,
    ::testing::Values(
        ViewCase{"ShownAndActive", false, [](TrayWindowTest&, MainWindow&) {}},
        ViewCase{"Hidden", true, [](TrayWindowTest&, MainWindow& window) { window.hide(); }},
        ViewCase{"Minimised", true, [](TrayWindowTest&, MainWindow& window) { window.showMinimized(); }},
        ViewCase{"Disabled", true, [](TrayWindowTest&, MainWindow& window) { window.setEnabled(false); }},
        ViewCase{
            "BlockedByItsOwnWindowModalDialog", true,
            [](TrayWindowTest& test, MainWindow& window) { test.openBlocker(&window, Qt::WindowModal); }},
        ViewCase{"BlockedByAnApplicationModalDialog", true,
                 [](TrayWindowTest& test, MainWindow&) { test.openBlocker(nullptr, Qt::ApplicationModal); }},
        ViewCase{
            "NotBlockedByAnotherWindowsModalDialog", false,
            [](TrayWindowTest& test, MainWindow&) { test.openBlocker(&test.otherWindow, Qt::WindowModal); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrayWindowTest, ActionIsDecidedAgainWhenTheItemIsChosen) {
    EXPECT_EQ(labelAtMenuTime(), QStringLiteral("&Hide"));
    mainWindow->showMinimized(); // changed while the menu was open
    tray->showItem()->trigger();
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_FALSE(mainWindow->isMinimized());
}

// Click and double click both bring the window back and never hide it;
// the right click only opens the menu.
TEST_F(TrayWindowTest, ClicksOnTheIconShowTheWindow) {
    using Reason = QSystemTrayIcon::ActivationReason;
    for (Reason reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick}) {
        SCOPED_TRACE(reason);
        mainWindow->showMinimized();
        emit tray->trayItem()->activated(reason);
        EXPECT_TRUE(mainWindow->isVisible());
        EXPECT_FALSE(mainWindow->isMinimized());

        mainWindow->hide();
        emit tray->trayItem()->activated(reason);
        EXPECT_TRUE(mainWindow->isVisible());

        emit tray->trayItem()->activated(reason);
        EXPECT_TRUE(mainWindow->isVisible());
    }
    mainWindow->hide();
    emit tray->trayItem()->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(mainWindow->isVisible());
}

TEST_F(TrayWindowTest, ShowWindowRestoresAMaximisedWindowAsMaximised) {
    mainWindow->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    tray->showWindow();
    EXPECT_FALSE(mainWindow->isMinimized());
    EXPECT_TRUE(mainWindow->windowState() & Qt::WindowMaximized);
}

// "&Exit" closes directly: no page is asked to accept or told of a cancel.
TEST_F(TrayWindowTest, ExitClosesTheMainWindowWithoutCommitting) {
    ASSERT_NE(manager.find("Counting")->page(), nullptr);
    tray->menu()->actions()[3]->trigger();
    EXPECT_TRUE(mainWindow->isClosed());
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_EQ(pageAccepted, 0);
    EXPECT_EQ(pageCancelled, 0);
}

TEST_F(TrayWindowTest, GoHomeOpensTheHomePageAndLeavesTheWindow) {
    auto& opener = support::FakeOpener::instance();
    opener.clear();
    support::ScopedSettingsModule settings;

    tray->menu()->actions()[0]->trigger();

    const auto calls = opener.waitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    const QUrl home = QUrl::fromUserInput(QString::fromStdString(markdown::config::homeUrl()));
    EXPECT_EQ(calls[0], support::FakeOpener::Call({home.toEncoded().toStdString()}));
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_FALSE(mainWindow->isClosed());
}

} // namespace

// The tray icon in a real notification area: an X display with a tray host
// (scripts/test.sh runs the tests under xvfb-run with trayer), clicked with
// xdotool like a user would.
//
// The test programs run offscreen, so TrayWindowOnScreen starts this
// program again on the X display and runs the TrayOnScreen cases there;
// they exist only in that child. Without a display or a tray host they are
// skipped.
#include "markdown/window/MainWindow.h"
#include "markdown/window/TrayWindow.h"
#include "prefs/PreferenceManager.h"
#include "support/EngineBody.h"
#include "support/EngineProcesses.h"
#include "support/ProgramEngineWait.h"
#include "support/ScreenClicks.h"
#include "vorn/text/markdown/Markdown.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using markdown::window::MainWindow;
using markdown::window::TrayWindow;

const char* const childVariable = "PELLORA_TRAY_SCREEN_CHILD";

bool isChild() {
    return qEnvironmentVariableIsSet(childVariable);
}

using support::clickAt;
using support::waitFor;

// The start-up's objects; each case runs inside the main window's own
// event loop, opened as the program opens it.
class TrayOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); })) {
            GTEST_SKIP() << "no notification area on this display";
        }
        mainWindow = new MainWindow(&hiddenShell, manager);
        tray = std::make_unique<TrayWindow>(&hiddenShell);
        // Embedded once the host has taken the icon in and given it a place.
        ASSERT_TRUE(waitFor([this] {
            const QRect where = tray->trayItem()->geometry();
            return where.isValid() && !where.isEmpty() && where.topLeft() != QPoint(0, 0);
        })) << "the icon never reached the notification area";
    }

    void TestBody() override {
        QTimer::singleShot(0, mainWindow, [this] {
            // Shown and settled before the first click.
            EXPECT_TRUE(waitFor([this] { return mainWindow->isVisible(); }));
            QTest::qWait(100);
            run();
            if (!mainWindow->isClosed()) {
                mainWindow->closeWindow();
            }
        });
        mainWindow->openAndWait();
    }

    virtual void run() = 0;

    QPoint iconCentre() const { return tray->trayItem()->geometry().center(); }

    // Right-clicks the icon and returns the label of the show/hide item once
    // the menu is open.
    QString rightClickIcon() {
        clickAt(iconCentre(), 3);
        if (!waitFor([this] { return tray->menu()->isVisible(); })) {
            ADD_FAILURE() << "the menu did not open";
            return {};
        }
        return tray->showItem()->text();
    }

    void chooseItem(QAction* item) {
        QMenu* menu = tray->menu();
        if (!menu->isVisible()) {
            return;
        }
        clickAt(menu->mapToGlobal(menu->actionGeometry(item).center()), 1);
        EXPECT_TRUE(waitFor([menu] { return !menu->isVisible(); }));
    }

    prefs::PreferenceManager manager;
    QWidget hiddenShell;
    MainWindow* mainWindow = nullptr; // a child of hiddenShell
    std::unique_ptr<TrayWindow> tray;
};

struct MenuHidesAndShowsTheWindow : TrayOnScreen {
    void run() override {
        EXPECT_EQ(rightClickIcon(), QStringLiteral("&Hide"));
        chooseItem(tray->showItem());
        EXPECT_TRUE(waitFor([this] { return !mainWindow->isVisible(); }));
        EXPECT_FALSE(mainWindow->isClosed());

        EXPECT_EQ(rightClickIcon(), QStringLiteral("&Show"));
        chooseItem(tray->showItem());
        EXPECT_TRUE(waitFor([this] { return mainWindow->isVisible(); }));
    }
};

struct ClickOnTheIconBringsTheWindowBack : TrayOnScreen {
    void run() override {
        mainWindow->hide();
        ASSERT_TRUE(waitFor([this] { return !mainWindow->isVisible(); }));
        clickAt(iconCentre(), 1);
        EXPECT_TRUE(waitFor([this] { return mainWindow->isVisible(); }));
        EXPECT_FALSE(mainWindow->isClosed());
    }
};

struct BalloonShowsTitleAndMessage : TrayOnScreen {
    void run() override {
        tray->showBalloon("Converted", "3 files");
        QWidget* balloon = nullptr;
        EXPECT_TRUE(waitFor([&balloon] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible() && widget->inherits("QBalloonTip")) {
                    balloon = widget;
                }
            }
            return balloon != nullptr;
        }));
        ASSERT_NE(balloon, nullptr);
        QStringList texts;
        for (const QLabel* label : balloon->findChildren<QLabel*>()) {
            texts << label->text();
        }
        EXPECT_TRUE(texts.contains("Converted")) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains("3 files")) << texts.join('|').toStdString();
    }
};

struct ExitFromTheMenuClosesTheWindow : TrayOnScreen {
    void run() override {
        rightClickIcon();
        chooseItem(tray->menu()->actions().last());
        EXPECT_TRUE(waitFor([this] { return mainWindow->isClosed(); }));
    }
};

// While the engine works (a long run of brackets, a few seconds), the menu
// opens and "&Exit" closes the window: the conversion is given up at once
// and the engine's process is killed. The case runs inside the
// application's loop, which forgets the quit once it ends.
struct MenuAndExitAnswerWhileTheEngineWorks : TrayOnScreen {
    void TestBody() override {
        support::ProgramEngineWait::insideApplicationLoop([this] { TrayOnScreen::TestBody(); });
    }
    void run() override {
        const support::ProgramEngineWait engineWait;
        QString label;
        QTimer::singleShot(300, mainWindow, [&] {
            label = rightClickIcon();
            chooseItem(tray->menu()->actions().last());
        });
        EXPECT_THROW((void)support::engineBody(std::string(100'000, '['), 0),
                     vorn::text::markdown::MarkdownException);
        EXPECT_EQ(label, QStringLiteral("&Hide"));
        EXPECT_TRUE(mainWindow->isClosed());
        EXPECT_EQ(support::engineProcesses(), 0u) << "the engine's process was killed, not waited for";
    }
};

// The cases above exist only in the child started on the X display.
template <class Case> void registerCase(const char* name) {
    ::testing::RegisterTest("TrayOnScreen", name, nullptr, nullptr, __FILE__, __LINE__,
                            []() -> TrayOnScreen* { return new Case(); });
}

[[maybe_unused]] const bool registered = [] {
    if (isChild()) {
        registerCase<MenuHidesAndShowsTheWindow>("MenuHidesAndShowsTheWindow");
        registerCase<ClickOnTheIconBringsTheWindowBack>("ClickOnTheIconBringsTheWindowBack");
        registerCase<BalloonShowsTitleAndMessage>("BalloonShowsTitleAndMessage");
        registerCase<ExitFromTheMenuClosesTheWindow>("ExitFromTheMenuClosesTheWindow");
        registerCase<MenuAndExitAnswerWhileTheEngineWorks>("MenuAndExitAnswerWhileTheEngineWorks");
    }
    return isChild();
}();

TEST(TrayWindowOnScreen, RightClickMenuAndClicksInARealNotificationArea) {
    if (isChild()) {
        GTEST_SKIP() << "this is the on-screen run itself";
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "no X display: run under xvfb-run with scripts/with-tray.sh";
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert(childVariable, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TrayOnScreen.*"});
    ASSERT_TRUE(child.waitForFinished(120000)) << "the on-screen run did not end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    if (output.contains("no notification area")) {
        GTEST_SKIP() << "no notification area on this display";
    }
    EXPECT_TRUE(output.contains("[  PASSED  ] 5 tests")) << output.toStdString();
}

} // namespace

// The end of the program asked for while a handler holds (a report's wait,
// the syntax documents' pause) or a dialog is open over the window: every
// loop ends at once, open dialogs close as their Cancel, nothing new is
// opened, and the tray does not bring the closed window back.
//
// EndWithADialogOpenOnScreen runs the dialog cases again on an X display of
// their own, the tray's "&Exit" clicked in a real notification area: the
// dialog must leave the tray's menu answering.
#include "markdown/config/Config.h"
#include "markdown/page/MarkdownPage.h"
#include "markdown/page/StudyPage.h"
#include "markdown/window/MainWindow.h"
#include "markdown/window/TrayWindow.h"
#include "prefs/StringFieldEditor.h"
#include "support/FakeOpener.h"
#include "support/OnScreenRun.h"
#include "support/ProgramEngineWait.h"
#include "support/ProgramWindow.h"
#include "support/ScopedSettingsModule.h"
#include "support/ScreenClicks.h"
#include "support/TempTree.h"
#include "support/TypedBatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

using markdown::window::MainWindow;

const char* const childVariable = "PELLORA_ENDING_SCREEN_CHILD";

// The run on an X display with a notification area.
bool onScreen() {
    return qEnvironmentVariableIsSet(childVariable);
}

// How the end is asked for.
enum class Request {
    Escape,
    TrayExit,
    // What the system's request to end (SIGTERM and the like) does.
    SystemRequest,
};

class EndingTest {
protected:
    EndingTest() {
        if (onScreen()) {
            EXPECT_TRUE(support::waitForTheIconInTheTray(*tray.trayItem()))
                << "the icon never reached the notification area";
        }
        window.create();
        window.show();
        QApplication::setActiveWindow(&window);
    }

    void ask(Request request) {
        switch (request) {
        case Request::Escape:
            QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
            break;
        case Request::TrayExit:
            if (onScreen()) {
                clickExitInTheTraysMenu();
            } else {
                tray.onExit();
            }
            break;
        case Request::SystemRequest:
            markdown::config::config().closeMainWindow();
            break;
        }
    }

    void clickExitInTheTraysMenu() {
        QMenu* menu = tray.menu();
        support::chooseInTheTrayMenu(*tray.trayItem(), *menu, *menu->actions().last());
    }

    support::ScopedSettingsModule settings;
    support::TempTree tree;
    support::ProgramEngineWait engineWait;
    support::ProgramWindow program;
    MainWindow& window = program.window();
    markdown::window::TrayWindow tray{window.parentShell()};
};

// A handler that holds when the end is asked for.
enum class Holding {
    // The batch page's "&Convert" on three files, in a report's wait.
    Batch,
    // The study page's "&Convert" on an empty source: "Source is empty",
    // an error's wait of 2 s.
    StudyErrorReport,
    // "&Syntax    ", between its two documents (5 s).
    SyntaxPause,
};

struct HoldCase {
    const char* name;
    Holding holding;
    Request request;
};

void PrintTo(const HoldCase& c, std::ostream* out) {
    *out << c.name;
}

class EndWhileAHandlerHoldsTest : public EndingTest, public ::testing::TestWithParam<HoldCase> {};

TEST_P(EndWhileAHandlerHoldsTest, TheHandlerEndsPromptlyAndNothingNewOpens) {
    const HoldCase& c = GetParam();
    QPushButton* start = nullptr;
    switch (c.holding) {
    case Holding::Batch: {
        markdown::page::MarkdownPage* page = markdown::page::batchPage();
        ASSERT_NE(page, nullptr);
        support::typeABatch(*page, tree, 3);
        start = page->convertButton();
        break;
    }
    case Holding::StudyErrorReport: {
        window.showNode(*program.manager().find("Study"));
        auto* study = dynamic_cast<markdown::page::StudyPage*>(window.currentPage());
        ASSERT_NE(study, nullptr);
        start = study->convertButton();
        break;
    }
    case Holding::SyntaxPause:
        start = window.findChild<QPushButton*>("syntaxButton");
        break;
    }
    ASSERT_NE(start, nullptr);
    support::FakeOpener::instance().clear();

    QElapsedTimer sinceTheRequest;
    qint64 handlerTook = -1;
    bool visibleAfterShow = true;
    support::ProgramEngineWait::insideApplicationLoop([&] {
        QTimer::singleShot(300, &window, [&] {
            sinceTheRequest.start();
            ask(c.request);
            // The tray's Show while the program ends.
            tray.showWindow();
            visibleAfterShow = window.isVisible();
        });
        QTest::mouseClick(start, Qt::LeftButton);
        handlerTook = sinceTheRequest.isValid() ? sinceTheRequest.elapsed() : -1;
    });

    EXPECT_TRUE(window.isClosed());
    ASSERT_GE(handlerTook, 0) << "the handler ended before the request";
    EXPECT_LT(handlerTook, 500) << "a wait held the end";
    EXPECT_FALSE(visibleAfterShow) << "the tray brought the closed window back";
    EXPECT_TRUE(support::FakeOpener::instance().waitForCalls(1, 500).empty()) << "something was opened";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndWhileAHandlerHoldsTest,
    ::testing::Values(
        HoldCase{"EscapeDuringABatch", Holding::Batch, Request::Escape},
        HoldCase{"ExitFromTheTrayDuringABatch", Holding::Batch, Request::TrayExit},
        HoldCase{"TheSystemsRequestDuringABatch", Holding::Batch, Request::SystemRequest},
        HoldCase{"EscapeDuringAnErrorReport", Holding::StudyErrorReport, Request::Escape},
        HoldCase{"TheSystemsRequestDuringAnErrorReport", Holding::StudyErrorReport, Request::SystemRequest},
        HoldCase{"ExitFromTheTrayDuringTheSyntaxPause", Holding::SyntaxPause, Request::TrayExit},
        HoldCase{"TheSystemsRequestDuringTheSyntaxPause", Holding::SyntaxPause, Request::SystemRequest}),
    [](const ::testing::TestParamInfo<HoldCase>& row) { return std::string(row.param.name); });

// A dialog open over the window when the end is asked for.
enum class Dialog {
    // The folder chooser of the source directory's "Browse...".
    Chooser,
    // A question with OK and Cancel.
    MessageBox,
};

struct DialogCase {
    const char* name;
    Dialog dialog;
    Request request;
};

void PrintTo(const DialogCase& c, std::ostream* out) {
    *out << c.name;
}

class EndWithADialogOpenTest : public EndingTest, public ::testing::TestWithParam<DialogCase> {};

TEST_P(EndWithADialogOpenTest, TheDialogClosesAsItsCancelAndTheWindowCloses) {
    const DialogCase& c = GetParam();
    if (onScreen() && c.request != Request::TrayExit) {
        GTEST_SKIP() << "the on-screen run is for the tray's Exit";
    }
    markdown::page::MarkdownPage* page = markdown::page::batchPage();
    ASSERT_NE(page, nullptr);
    prefs::StringFieldEditor& source = support::stringEditor(*page, "sourceDirectory");
    source.setStringValue("/typed/source");

    bool opened = false;
    QElapsedTimer sinceTheRequest;
    qint64 dialogTook = -1;
    int answer = -1;
    // Shown and settled first.
    QTimer::singleShot(onScreen() ? 1000 : 300, &window, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        opened = qobject_cast<QDialog*>(modal) != nullptr && modal != &window && modal->isVisible();
        sinceTheRequest.start();
        ask(c.request);
    });
    // Should the dialog stay open, the test closes it, so as not to hang.
    QTimer::singleShot(8000, &window, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->done(QDialog::Accepted);
        }
    });
    if (c.dialog == Dialog::Chooser) {
        QPushButton* browse = window.findChild<QPushButton*>("sourceDirectoryBrowse");
        ASSERT_NE(browse, nullptr);
        browse->click();
    } else {
        QMessageBox box(QMessageBox::Question, "Pellora", "Go on?", QMessageBox::Ok | QMessageBox::Cancel,
                        &window);
        // As the program's choosers: modal to the window alone.
        box.setWindowModality(Qt::WindowModal);
        answer = box.exec();
    }
    dialogTook = sinceTheRequest.isValid() ? sinceTheRequest.elapsed() : -1;

    ASSERT_TRUE(opened) << "the dialog never opened";
    EXPECT_GE(dialogTook, 0);
    EXPECT_LT(dialogTook, 1000) << "the dialog kept the program running";
    EXPECT_TRUE(window.isClosed());
    if (c.dialog == Dialog::Chooser) {
        EXPECT_EQ(source.stringValue(), "/typed/source") << "the chooser gave a folder";
    } else {
        EXPECT_EQ(answer, QMessageBox::Cancel);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndWithADialogOpenTest,
    ::testing::Values(
        DialogCase{"ExitFromTheTrayWithTheFolderChooserOpen", Dialog::Chooser, Request::TrayExit},
        DialogCase{"TheSystemsRequestWithTheFolderChooserOpen", Dialog::Chooser, Request::SystemRequest},
        DialogCase{"ExitFromTheTrayWithAMessageBoxOpen", Dialog::MessageBox, Request::TrayExit},
        DialogCase{"TheSystemsRequestWithAMessageBoxOpen", Dialog::MessageBox, Request::SystemRequest}),
    [](const ::testing::TestParamInfo<DialogCase>& row) { return std::string(row.param.name); });

TEST(EndWithADialogOpenOnScreen, TheTraysExitClosesTheDialogAndTheWindow) {
    if (onScreen()) {
        GTEST_SKIP() << "this is the on-screen run itself";
    }
    support::expectPassingOnOwnScreen("Cases/EndWithADialogOpenTest.*", {{childVariable, "1"}});
}

} // namespace

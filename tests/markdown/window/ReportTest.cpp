/*
 * Tests of report, which puts a text on the page shown in the main window (as its message or as
 * its error line), logs it with its level, and then waits the given milliseconds while events keep
 * running. The fixture registers a bare page type, adds two nodes that use it, and opens a main
 * window on a hidden shell. The cases then check the pages, the window's labels and the log file.
 * The tests expect report's result to match the flag passed as its second argument.
 */
#include "markdown/window/Report.h"

#include "markdown/config/Config.h"
#include "markdown/window/MainWindow.h"
#include "prefs/PageFactory.h"
#include "prefs/PreferenceManager.h"
#include "prefs/PreferenceNode.h"
#include "prefs/PreferencePage.h"
#include "support/ScopedSettingsModule.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using markdown::window::MainWindow;
using markdown::window::report;

// A page with an empty body; it only needs to carry the message and error lines that report sets.
class ReportPage : public prefs::PreferencePage {
protected:
    QWidget* createContents(QWidget* parent) override { return new QWidget(parent); }
};

// Registered at static initialisation under the type id that SetUp's nodes name, so it exists
// before any test runs.
const prefs::PageRegistration<ReportPage> registration("test.util.ReportPage");

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Batch is added first; the cases expect reports to land on Batch before any select, so it
        // is the page shown at start.
        for (const char* id : {"Batch", "About"}) {
            manager.addToRoot(
                std::make_unique<prefs::PreferenceNode>(id, id, QIcon(), "test.util.ReportPage"));
        }
        // The window is a child of hiddenShell, so destroying the shell also deletes the window;
        // the QPointer then reads null.
        window = new MainWindow(hiddenShell.get(), manager);
        window->create();
        window->show();
    }

    prefs::PreferencePage& page(const char* id) const { return *manager.find(id)->page(); }
    void select(const char* id) { window->showNode(*manager.find(id)); }
    // The log's lines, without their time stamps.
    std::vector<std::string> logEntries() const {
        const std::string log = settings.read(markdown::config::logPath()).value_or("");
        std::vector<std::string> entries;
        // Group 1 keeps the text after the stamp: "2020-01-02 03:04:05,678 Info   markdown -
        // x\r\n" gives "Info   markdown - x". A line that does not end in \r\n is not matched.
        const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} ([^\r\n]*)\r\n)");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
             ++it) {
            entries.push_back((*it)[1]);
        }
        return entries;
    }

    support::ScopedSettingsModule settings;
    prefs::PreferenceManager manager;
    // Members are destroyed in reverse order, so the shell and the window on it go before manager
    // and settings.
    std::unique_ptr<QWidget> hiddenShell = std::make_unique<QWidget>();
    QPointer<MainWindow> window; // a child of the hidden shell
};

TEST_F(ReportTest, InformationAfterAnErrorClearsTheErrorLine) {
    EXPECT_FALSE(report("Source is empty", false, 0));
    EXPECT_TRUE(report("Saved to /out/a.html", true, 0));

    EXPECT_EQ(page("Batch").errorMessage(), "");
    EXPECT_EQ(page("Batch").message(), "Saved to /out/a.html");
    EXPECT_EQ(window->findChild<QLabel*>("pageMessage")->text(), "Saved to /out/a.html");
    EXPECT_FALSE(window->findChild<QLabel*>("pageMessage")->isHidden());
}

TEST_F(ReportTest, ErrorAfterInformationKeepsTheMessageBehindIt) {
    report("Saved to /out/a.html", true, 0);
    report("onConvert catch Exception disk full", false, 0);

    EXPECT_EQ(page("Batch").message(), "Saved to /out/a.html");
    EXPECT_EQ(page("Batch").errorMessage(), "onConvert catch Exception disk full");
    EXPECT_EQ(window->findChild<QLabel*>("pageError")->text(), "onConvert catch Exception disk full");
    EXPECT_TRUE(window->findChild<QLabel*>("pageMessage")->isHidden());
}

TEST_F(ReportTest, ReportsGoToThePageShownAndTheOtherKeepsItsLines) {
    report("Saved to /out/a.html", true, 0);
    select("About");
    report("Saved to /out/b.html", true, 0);
    report("Fond Nothing in /src", false, 0);

    EXPECT_EQ(page("Batch").message(), "Saved to /out/a.html");
    EXPECT_EQ(page("Batch").errorMessage(), "");
    EXPECT_EQ(page("About").message(), "Saved to /out/b.html");
    EXPECT_EQ(page("About").errorMessage(), "Fond Nothing in /src");
    select("Batch");
    EXPECT_EQ(window->findChild<QLabel*>("pageMessage")->text(), "Saved to /out/a.html");
}

TEST_F(ReportTest, LogHoldsTheTextsWordForWordWithTheirLevels) {
    // The braces and percent signs would be read as placeholders by a formatter; here they must
    // reach the log and the page unchanged.
    report("Saved to /out/{}/{0}%s%d.html", true, 0);
    report("Specified directory '/in/{x}' does not exists 100%", false, 0);

    EXPECT_EQ(logEntries(), (std::vector<std::string>{
                                "Info   markdown - Saved to /out/{}/{0}%s%d.html",
                                "Error  markdown - Specified directory '/in/{x}' does not exists 100%",
                            }));
    EXPECT_EQ(page("Batch").message(), "Saved to /out/{}/{0}%s%d.html");
}

struct NestedCase {
    const char* name;
    std::uint32_t outerMs; // an information
    int innerStartMs;
    // The test expects an error to wait twice this value, so innerMs 100 gives at least 200 ms.
    std::uint32_t innerMs; // an error: waits twice as long
};

void PrintTo(const NestedCase& c, std::ostream* out) {
    *out << c.name;
}

class NestedReportTest : public ReportTest, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(NestedReportTest, EachWaitEndsAtItsOwnTimeAndTheOuterNotBeforeTheInner) {
    const NestedCase& c = GetParam();
    std::vector<std::string> order;
    QElapsedTimer outerClock;
    qint64 innerEnd = 0;
    // The timer fires during the outer report's wait, because that wait runs the event loop. In
    // the second case the inner report starts near 20 ms and waits 300 ms, so it ends near 320 ms;
    // the outer report, asked for 100 ms, must not return before then.
    QTimer::singleShot(c.innerStartMs, [&] {
        QElapsedTimer innerClock;
        innerClock.start();
        report("inner", false, c.innerMs);
        EXPECT_GE(innerClock.elapsed(), 2 * c.innerMs);
        innerEnd = outerClock.elapsed();
        order.push_back("inner returned");
    });
    outerClock.start();
    report("outer", true, c.outerMs);
    order.push_back("outer returned");

    EXPECT_EQ(order, (std::vector<std::string>{"inner returned", "outer returned"}));
    EXPECT_GE(outerClock.elapsed(), static_cast<qint64>(c.outerMs));
    EXPECT_GE(outerClock.elapsed(), innerEnd);
}

INSTANTIATE_TEST_SUITE_P(Waits, NestedReportTest,
                         ::testing::Values(NestedCase{"InnerEndsWithinTheOuterWait", 600, 50, 100},
                                           NestedCase{"InnerOutlastsTheOuterWait", 100, 20, 150}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTest, WaitEndsWhenTheHiddenShellIsGone) {
    QElapsedTimer clock;
    clock.start();
    // Resetting the shell deletes the window partway through the 60-second wait; report is
    // expected to return early.
    QTimer::singleShot(50, [this] { hiddenShell.reset(); });
    EXPECT_TRUE(report("Saved to /out/a.html", true, 60000));
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_EQ(MainWindow::instance(), nullptr) << "went with its parent";
}

} // namespace

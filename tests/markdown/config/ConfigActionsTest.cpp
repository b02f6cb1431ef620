// The web-page and syntax-document actions, against a recording stand-in
// for xdg-open: no real browser or viewer is ever started.
#include "markdown/config/Config.h"
#include "markdown/window/MainWindow.h"
#include "prefs/PreferenceManager.h"
#include "support/FakeOpener.h"
#include "support/ScopedSettingsModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace config = markdown::config;
using Call = support::FakeOpener::Call;

// What the opener receives for a document.
std::string documentArgument(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded().toStdString();
}

class ConfigActionsTest : public ::testing::Test {
protected:
    // Clearing the shared opener keeps calls from an earlier test out of this test's expectations.
    // Removing both syntax documents lets each test create exactly the ones it wants.
    void SetUp() override {
        opener.clear();
        removeSyntaxDocuments();
        // Waits watch the main window's hidden shell.
        new markdown::window::MainWindow(hiddenShell.get(), manager);
    }
    // Runs even after a failed expectation, so a document left behind cannot reach the next test
    // in the shared program folder.
    void TearDown() override { removeSyntaxDocuments(); }

    static void removeSyntaxDocuments() {
        std::filesystem::remove(config::syntaxTxtPath());
        std::filesystem::remove(config::syntaxHtmlPath());
    }
    static void put(const std::string& path) { std::ofstream(path) << "# Syntax\n"; }

    support::FakeOpener& opener = support::FakeOpener::instance();
    // Members are built in declaration order, so the settings scope exists before the preference
    // manager is made and outlives it. The hidden shell is declared last and is destroyed first.
    support::ScopedSettingsModule settings;
    prefs::PreferenceManager manager;
    std::unique_ptr<QWidget> hiddenShell = std::make_unique<QWidget>();
};

struct SyntaxCase {
    const char* name;
    bool text;
    bool html;
};

void PrintTo(const SyntaxCase& c, std::ostream* out) {
    *out << c.name;
}

// The syntax documents lie in the program folder, which test programs
// running side by side share: these tests run only in a copy of this
// program in a folder of its own (ShowSyntaxInItsOwnProgramFolder).
constexpr const char* ownFolderVariable = "PELLORA_TEST_OWN_PROGRAM_FOLDER";

class ShowSyntaxTest : public ConfigActionsTest {
protected:
    void SetUp() override {
        // Skipping here returns before the base SetUp, so no window is made and no document in the
        // program folder is touched.
        if (std::getenv(ownFolderVariable) == nullptr) {
            GTEST_SKIP() << "runs in a program folder of its own";
        }
        ConfigActionsTest::SetUp();
    }
};

class ShowSyntaxCaseTest : public ShowSyntaxTest, public ::testing::WithParamInterface<SyntaxCase> {};

// The wait is ended early by the hidden shell going away; what happens
// before and after it is what counts here.
TEST_P(ShowSyntaxCaseTest, OpensTheTextAtOnceAndAfterTheWaitTheHtmlOrTheHowToPage) {
    const SyntaxCase& c = GetParam();
    if (c.text) {
        put(config::syntaxTxtPath());
    }
    if (c.html) {
        put(config::syntaxHtmlPath());
    }
    std::vector<Call> before;
    // A zero-delay timer fires only once an event loop runs, which here is inside showSyntax's
    // wait. The lambda therefore sees what was opened before the wait, then ends the wait by
    // destroying the shell.
    QTimer::singleShot(0, [&] {
        // Waits for the text document's call when one was put. With no text document the count
        // asked for is zero.
        before = opener.waitForCalls(c.text ? 1 : 0);
        // Nothing more arrives while the wait runs.
        before = opener.waitForCalls(before.size() + 1, 300);
        hiddenShell.reset();
    });
    config::config().showSyntax();

    std::vector<Call> expectedBefore;
    if (c.text) {
        expectedBefore.push_back({documentArgument(config::syntaxTxtPath())});
    }
    EXPECT_EQ(before, expectedBefore);
    std::vector<Call> expected = expectedBefore;
    // Both expects the text, then the HTML document. OnlyText expects the text, then the how-to
    // address. Neither expects only the how-to address.
    expected.push_back({c.html ? documentArgument(config::syntaxHtmlPath()) : config::howToUrl()});
    EXPECT_EQ(opener.waitForCalls(expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Documents, ShowSyntaxCaseTest,
                         ::testing::Values(SyntaxCase{"Both", true, true},
                                           SyntaxCase{"Neither", false, false},
                                           SyntaxCase{"OnlyHtml", false, true},
                                           SyntaxCase{"OnlyText", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShowSyntaxTest, WaitsFiveSecondsBetweenTheDocuments) {
    put(config::syntaxTxtPath());
    put(config::syntaxHtmlPath());
    QElapsedTimer clock;
    clock.start();
    config::config().showSyntax();
    // Nothing ends the wait early here, so showSyntax returns at least 5000 ms after the clock
    // started.
    EXPECT_GE(clock.elapsed(), 5000);
    EXPECT_EQ(opener.waitForCalls(2), (std::vector<Call>{{documentArgument(config::syntaxTxtPath())},
                                                         {documentArgument(config::syntaxHtmlPath())}}));
}

TEST_F(ConfigActionsTest, WebPagesOpenTheirAddressesUnchanged) {
    config::config().openHome();
    // Waiting for each call before the next action keeps the three calls in a fixed order.
    opener.waitForCalls(1);
    config::config().openHowTo();
    opener.waitForCalls(2);
    config::config().openUrl("https://www.quenby.example/find?q=a+b&lang=en#top");
    // The address, with its query and fragment, must reach the opener byte for byte, with nothing
    // re-encoded.
    EXPECT_EQ(opener.waitForCalls(3),
              (std::vector<Call>{{config::homeUrl()},
                                 {config::howToUrl()},
                                 {"https://www.quenby.example/find?q=a+b&lang=en#top"}}));
}

TEST(ShowSyntax, InItsOwnProgramFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath("markdown_tests");
    // A copy of this test program in a fresh temporary folder gives the syntax documents a program
    // folder that no parallel run shares.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ownFolderVariable, "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    // The filter matches the four Documents cases and WaitsFiveSecondsBetweenTheDocuments, five
    // tests in all. It does not match this test, whose name has no "Test." part, so the child
    // never starts another copy.
    child.start(copy, {"--gtest_filter=*ShowSyntax*Test.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = child.readAllStandardOutput().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output;
    // Checking the count catches a child whose tests were all skipped, which would still exit with
    // 0.
    EXPECT_NE(output.find("[  PASSED  ] 5 tests."), std::string::npos) << output;
}

} // namespace

/*
 * Tests the study page, where a source text typed in one box is converted to HTML in another with
 * Convert; Copy, Clear and Help copy the result, empty the source or load the syntax guide.
 * StudyPageTest builds the batch page and the study page on the same settings store, so that
 * switches ticked on the batch page but not applied govern the study page's conversion, and
 * committing the study page commits the batch page. Without a main window, reports go to the log.
 * StudyPageWindowTest shows the page in the program's window, where errors appear on the error
 * line and Convert waits disabled. With a ProgramEngineWait, tests check that events keep flowing
 * during a slow conversion, and that quitting or closing the window gives the conversion up and
 * kills the engine's process.
 */
#include "markdown/page/StudyPage.h"

#include "markdown/config/Config.h"
#include "markdown/config/ImageManager.h"
#include "markdown/convert/Convert.h"
#include "markdown/page/MarkdownPage.h"
#include "markdown/page/PageRegistry.h"
#include "markdown/page/SyntaxGuide.h"
#include "markdown/window/MainWindow.h"
#include "markdown/window/TrayWindow.h"
#include "prefs/BooleanFieldEditor.h"
#include "prefs/PageFactory.h"
#include "prefs/PreferenceNode.h"
#include "prefs/StringFieldEditor.h"
#include "support/LogEntries.h"
#include "support/EngineBody.h"
#include "support/EngineProcesses.h"
#include "support/ProgramEngineWait.h"
#include "support/ProgramWindow.h"
#include "support/ScopedSettingsModule.h"
#include "vorn/text/markdown/Markdown.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using markdown::page::MarkdownPage;
using markdown::page::StudyPage;
namespace config = markdown::config;
namespace engine = vorn::text::markdown;

// The batch page and the study page on the settings store without a main
// window: reports go to the log and do not wait.
class StudyPageTest : public ::testing::Test {
protected:
    // Both pages use the same store, which lets the study page see the batch page's size and
    // unapplied switches.
    void SetUp() override {
        batch = std::make_unique<MarkdownPage>();
        batch->setPreferenceStore(&config::config().getStore());
        batch->createControl();
        study = std::make_unique<StudyPage>();
        study->setPreferenceStore(&config::config().getStore());
        study->createControl();
    }
    void TearDown() override {
        // The pages are destroyed in the reverse order of their creation, while the settings
        // module still exists.
        study.reset();
        batch.reset();
    }

    // What the boxes hold, no-break spaces included (toPlainText() would
    // turn them into blanks).
    static std::string held(const QPlainTextEdit* box) {
        // toRawText keeps U+00A0 and marks line ends with U+2029; turning U+2029 back into '\n'
        // lets results compare with plain strings.
        return box->document()->toRawText().replace(QChar::ParagraphSeparator, '\n').toStdString();
    }
    std::string source() const { return held(study->sourceText()); }
    std::string result() const { return held(study->resultText()); }
    void setSource(const std::string& text) {
        study->sourceText()->setPlainText(QString::fromStdString(text));
    }
    void setResult(const std::string& text) {
        study->resultText()->setPlainText(QString::fromStdString(text));
    }
    // Finds a batch checkbox by preference key; an unknown key gives null, and a matching editor
    // that is not boolean makes the reference cast throw std::bad_cast.
    QCheckBox* batchBox(const std::string& key) const {
        for (prefs::FieldEditor* editor : batch->fieldEditors()) {
            if (editor->preferenceName() == key) {
                return dynamic_cast<prefs::BooleanFieldEditor&>(*editor).checkBox();
            }
        }
        return nullptr;
    }
    static std::string clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

    // Declared before the pages, so it is constructed before them and destroyed after them.
    support::ScopedSettingsModule settings;
    std::unique_ptr<MarkdownPage> batch;
    std::unique_ptr<StudyPage> study;
};

TEST_F(StudyPageTest, FourButtonsWithTheirBlanksAndNoDefaultsOrApply) {
    markdown::page::registerPages();
    EXPECT_TRUE(prefs::PageFactory::instance().contains("markdown.page.StudyPage.StudyPage"));
    QLayout* row = study->convertButton()->parentWidget()->layout();
    // The blanks and '&' mnemonics are part of each expected label. The loop also checks that each
    // button sits after the previous one in the row's layout.
    const std::pair<QPushButton*, const char*> buttons[] = {{study->convertButton(), "&Convert"},
                                                            {study->copyButton(), " C&opy "},
                                                            {study->clearButton(), " Cl&ear "},
                                                            {study->helpButton(), " &Help "}};
    int previous = -1;
    for (const auto& [button, label] : buttons) {
        EXPECT_EQ(button->text(), label);
        EXPECT_GT(row->indexOf(button), previous) << label;
        previous = row->indexOf(button);
    }
    // Icons are compared as 16-pixel images, since QIcon has no equality.
    EXPECT_EQ(study->convertButton()->icon().pixmap(16).toImage(),
              config::ImageManager::instance().get("soft16.png").pixmap(16).toImage());
    EXPECT_EQ(study->findChild<QPushButton*>("defaultsButton"), nullptr);
    EXPECT_EQ(study->findChild<QPushButton*>("applyButton"), nullptr);
    // A freshly built page starts with Copy enabled.
    EXPECT_TRUE(study->copyButton()->isEnabled());
}

TEST_F(StudyPageTest, TakesTheBatchPageSizeAndBothBoxesGrowWithThePage) {
    // Both size methods must match the batch page's preferred size.
    EXPECT_EQ(study->computeSize(), batch->doComputeSize());
    EXPECT_EQ(study->doComputeSize(), batch->doComputeSize());
    EXPECT_EQ(study->findChild<QLabel*>("sourceLabel")->text(), "Source:");
    EXPECT_EQ(study->findChild<QLabel*>("resultLabel")->text(), "Result:");
    EXPECT_FALSE(study->sourceText()->isReadOnly());
    EXPECT_FALSE(study->resultText()->isReadOnly());

    // Sizes are read only after showing the page and processing events, once the layout has placed
    // the boxes.
    study->resize(500, 400);
    study->show();
    QApplication::processEvents();
    const QSize sourceBefore = study->sourceText()->size();
    const QSize resultBefore = study->resultText()->size();
    study->resize(700, 700);
    QApplication::processEvents();
    EXPECT_GT(study->sourceText()->width(), sourceBefore.width());
    EXPECT_GT(study->sourceText()->height(), sourceBefore.height());
    EXPECT_GT(study->resultText()->width(), resultBefore.width());
    EXPECT_GT(study->resultText()->height(), resultBefore.height());
}

TEST_F(StudyPageTest, BlankSourceIsReportedAndChangesNeitherResultNorCopy) {
    // Running once with Copy on and once with it off shows that a blank source leaves Copy as it
    // was, instead of forcing it either way.
    for (const bool copyEnabled : {true, false}) {
        SCOPED_TRACE(copyEnabled ? "copy enabled" : "copy disabled");
        // Spaces, tabs and line ends only, so the text is empty after trimming.
        setSource(" \t\n \n\t ");
        setResult("<p>earlier</p>");
        study->copyButton()->setEnabled(copyEnabled);

        study->convertButton()->click();

        EXPECT_EQ(result(), "<p>earlier</p>");
        EXPECT_EQ(study->copyButton()->isEnabled(), copyEnabled);
        EXPECT_TRUE(study->convertButton()->isEnabled());
        // back() is the latest entry, so each pass checks its own report.
        EXPECT_EQ(support::logEntries().back(), "Error  markdown - Source is empty");
    }
}

TEST_F(StudyPageTest, SourceIsTrimmedSoAnIndentedFirstLineIsNoCodeBlock) {
    // Trimming removes the four leading spaces that would otherwise start a code block; the
    // expected HTML is converted from the trimmed text.
    setSource("    first line\n\nSecond *paragraph*.\n\n");
    study->copyButton()->setEnabled(false);

    study->convertButton()->click();

    EXPECT_EQ(result(), markdown::convert::convertDocument("first line\n\nSecond *paragraph*.", ""));
    EXPECT_EQ(result().find("<pre>"), std::string::npos);
    EXPECT_NE(result().find("<em>paragraph</em>"), std::string::npos);
    EXPECT_TRUE(study->copyButton()->isEnabled());
    // A successful conversion reports nothing.
    EXPECT_EQ(support::logEntries(), std::vector<std::string>{});
}

TEST_F(StudyPageTest, EmptyResultKeepsTheResultBoxAndDisablesCopy) {
    // A link definition alone makes an empty body.
    setSource("\n[home]: http://example.com/\n");
    // The test rests on this conversion being empty, so it is asserted first.
    ASSERT_EQ(markdown::convert::convertDocument("[home]: http://example.com/", ""), "");
    setResult("<p>earlier</p>");

    study->convertButton()->click();

    // An empty result leaves the earlier text in place but disables Copy.
    EXPECT_EQ(result(), "<p>earlier</p>");
    EXPECT_FALSE(study->copyButton()->isEnabled());
    EXPECT_EQ(support::logEntries(), std::vector<std::string>{});
}

using support::ProgramEngineWait;
// Shorthand for ProgramEngineWait::insideApplicationLoop, used where a quit or a window close must
// happen while the body runs.
constexpr auto insideApplicationLoop = [](auto body) { ProgramEngineWait::insideApplicationLoop(body); };

// The engine takes a while over a long run of brackets (under a second for
// 40 000; its time grows with the square of the length).
std::string slowSource(std::size_t brackets) {
    // For example, slowSource(40'000) gives a string of 40 000 '[' characters.
    return std::string(brackets, '[');
}

class StudyPageWhileTheEngineWorks : public StudyPageTest {
protected:
    // Each test of this fixture and its subclasses holds a ProgramEngineWait for its whole run.
    ProgramEngineWait engineWait;
};

// Texts that keep the engine busy for about a second: the window answers
// meanwhile, whatever their length.
struct SlowText {
    const char* name;
    std::string text;
};

// Lets googletest print a row by its name instead of its long text.
void PrintTo(const SlowText& row, std::ostream* out) {
    *out << row.name;
}

// repeated("ab", 3) gives "ababab"; a count of zero or less gives an empty string.
std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

class StudyPageWithASlowText : public StudyPageWhileTheEngineWorks,
                               public testing::WithParamInterface<SlowText> {};

TEST_P(StudyPageWithASlowText, EventsAreDispatchedDuringItsConversion) {
    const std::string& source = GetParam().text;
    setSource(source);
    bool fired = false;
    bool convertingWhenFired = false;
    // The timer belongs to the study page and fires 100 ms in. A disabled Convert at that moment
    // shows the conversion was still running while events were dispatched.
    QTimer::singleShot(100, study.get(), [&] {
        fired = true;
        convertingWhenFired = !study->convertButton()->isEnabled();
    });

    study->convertButton()->click();

    // fired is true once the click returns, so the click's wait processed the timer event.
    EXPECT_TRUE(fired);
    EXPECT_TRUE(convertingWhenFired);
    // Dispatching events during the wait leaves the result equal to a direct conversion.
    EXPECT_EQ(result(), markdown::convert::convertDocument(source, ""));
    EXPECT_TRUE(study->convertButton()->isEnabled());
    EXPECT_TRUE(support::logEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StudyPageWithASlowText,
    testing::Values(SlowText{"ALongRunOfBrackets", slowSource(40'000)},
                    // Under 4 KiB, yet its time grows with the cube of its length.
                    SlowText{"AShortRunOfUnclosedLinksWithATitle", repeated("[](\"x\"", 682)}),
    [](const testing::TestParamInfo<SlowText>& row) { return std::string(row.param.name); });

// The application quits (the program ends) while the engine works: the
// conversion is given up at once and reported, the result box keeps its
// text, and the engine's process is killed.
TEST_F(StudyPageWhileTheEngineWorks, QuittingGivesTheConversionUpWithoutWaitingForTheEngine) {
    // 60 000 brackets, more than the 40 000 that take under a second, so the engine is still
    // working when the quit fires 50 ms in.
    setSource(slowSource(60'000));
    setResult("<p>earlier</p>");
    study->copyButton()->setEnabled(false);
    std::size_t stillWorking = 0;
    insideApplicationLoop([&] {
        QTimer::singleShot(50, qApp, [] { QCoreApplication::quit(); });
        study->convertButton()->click();
        // Counted as soon as the click returns, inside the loop.
        stillWorking = support::engineProcesses();
    });

    EXPECT_EQ(stillWorking, 0u) << "the click returned once the engine's process was killed";
    EXPECT_EQ(result(), "<p>earlier</p>");
    EXPECT_FALSE(study->copyButton()->isEnabled());
    EXPECT_TRUE(study->convertButton()->isEnabled());
    EXPECT_EQ(support::logEntries(),
              std::vector<std::string>{
                  "Error  markdown - onConvert catch vorn.text.markdown.Markdown.Markdown gave up "
                  "waiting for the engine: the program is ending"});
}

TEST_F(StudyPageTest, CopyOfABlankResultLeavesTheClipboardAlone) {
    // The clipboard is seeded, so any write by Copy would show.
    QGuiApplication::clipboard()->setText("held before");
    // Both the empty string and a whitespace-only text count as blank.
    for (const char* blank : {"", " \n\t \n"}) {
        setResult(blank);
        study->copyButton()->click();
        EXPECT_EQ(clipboard(), "held before");
    }
    EXPECT_EQ(support::logEntries(), std::vector<std::string>{});
}

TEST_F(StudyPageTest, CopyTakesTheResultAsTheUserEditedItTrimmed) {
    setSource("Some *text*");
    study->convertButton()->click();
    EXPECT_EQ(result(), markdown::convert::convertDocument("Some *text*", ""));

    // The typed text replaces the whole result; Copy trims the two leading blanks and the trailing
    // line end, giving "<b>mine</b>".
    study->resultText()->selectAll();
    QTest::keyClicks(study->resultText(), "  <b>mine</b>");
    QTest::keyClick(study->resultText(), Qt::Key_Return);
    study->copyButton()->click();

    EXPECT_EQ(clipboard(), "<b>mine</b>");
    EXPECT_TRUE(study->copyButton()->isEnabled());
}

TEST_F(StudyPageTest, NoBreakSpacesReachTheEngineAndTheClipboardAsTyped) {
    // "10 km" held together by U+00A0, typed into the box.
    const std::string nbsp = "\xC2\xA0";
    study->sourceText()->setFocus();
    QTest::keyClicks(study->sourceText(), QString::fromUtf8("Run 10\u00A0km *today*"));
    QTest::keyClick(study->sourceText(), Qt::Key_Return, Qt::ShiftModifier); // a line break in the box
    QTest::keyClicks(study->sourceText(), QString::fromUtf8("and\u00A0rest"));

    study->convertButton()->click();

    const std::string expected =
        markdown::convert::convertDocument("Run 10" + nbsp + "km *today*\nand" + nbsp + "rest", "");
    // This checks that the engine itself keeps the no-break space, so an equal result shows the
    // box did not turn it into a blank.
    EXPECT_NE(expected.find("10" + nbsp + "km"), std::string::npos) << expected;
    EXPECT_EQ(result(), expected);

    study->copyButton()->click();
    // Copy hands over the result unchanged, no-break spaces included.
    EXPECT_EQ(clipboard(), expected);
}

TEST_F(StudyPageTest, ClearEmptiesTheSourceBoxOnly) {
    setSource("# Heading");
    setResult("<h1>Heading</h1>");
    study->copyButton()->setEnabled(false);

    // Clear leaves the result and the Copy state as they were.
    study->clearButton()->click();

    EXPECT_EQ(source(), "");
    EXPECT_EQ(result(), "<h1>Heading</h1>");
    EXPECT_FALSE(study->copyButton()->isEnabled());
}

TEST_F(StudyPageTest, HelpShowsTheEnginesBodyThenConvertRunsTheConversion) {
    study->copyButton()->setEnabled(false);

    study->helpButton()->click();

    // The box holds the guide with its line ends as the box keeps them.
    QString guide = QString::fromStdString(markdown::page::syntaxGuide());
    // The guide's CRLF line ends are held as '\n' in the box.
    guide.replace("\r\n", "\n");
    EXPECT_EQ(study->sourceText()->toPlainText(), guide);
    EXPECT_EQ(result(),
              support::engineBody(markdown::page::syntaxGuide(), config::config().flagMask()).value_or(""));
    // Help's body still shows the macro names unfilled.
    EXPECT_NE(result().find("%%date"), std::string::npos);
    // Help leaves Copy disabled.
    EXPECT_FALSE(study->copyButton()->isEnabled());

    study->convertButton()->click();

    // Convert trims the text in the box before converting, so its result can differ from Help's.
    EXPECT_EQ(result(), markdown::convert::convertDocument(guide.trimmed().toStdString(), ""));
    EXPECT_TRUE(study->copyButton()->isEnabled());
    EXPECT_EQ(support::logEntries(), std::vector<std::string>{});
}

TEST_F(StudyPageTest, SwitchChangedOnTheBatchPageWithoutApplyGovernsTheNextConversion) {
    // The first three lines start with "% ", which makes them header lines; with the stored
    // switches the title does not reach the body.
    setSource("% The Title\n% Ann\n% 2024\n\nBody text.");
    study->convertButton()->click();
    EXPECT_EQ(result().find("The Title"), std::string::npos);

    // The click turns mkdNoheader on only in the batch page's checkbox; the store still holds it
    // off.
    batchBox("mkdNoheader")->click(); // not applied
    EXPECT_FALSE(config::config().mkdNoheader());
    study->convertButton()->click();

    // After Convert the store holds the switch on, so a conversion commits the batch page's
    // unapplied change.
    EXPECT_TRUE(config::config().mkdNoheader());
    EXPECT_NE(result().find("The Title"), std::string::npos);
}

TEST_F(StudyPageTest, HelpReadsTheSwitchesAsCommittedWithoutCommitting) {
    // The click turns mkdToc off only in the checkbox; the store keeps it on.
    batchBox("mkdToc")->click(); // off, not applied

    study->helpButton()->click();

    // Help did not commit, so the switch stays on and the headers in its result still carry ids.
    EXPECT_TRUE(config::config().mkdToc());
    // Table-of-contents headers carry ids.
    EXPECT_NE(result().find("<h1 id="), std::string::npos);
}

TEST_F(StudyPageTest, CommitOfThisPageCommitsTheBatchPage) {
    // The batch page's second field editor is taken as the file-name filter; if it is not a string
    // editor, the cast throws std::bad_cast.
    auto& filter = dynamic_cast<prefs::StringFieldEditor&>(*batch->fieldEditors()[1]);
    filter.setStringValue("*.md|*.txt");
    // Committing the study page returns true and stores the filter typed on the batch page.
    EXPECT_TRUE(study->performOk());
    EXPECT_EQ(config::config().fileNameFilter(), "*.md|*.txt");
}

// The page as the program shows it, in the main window: reports wait.
class StudyPageWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.create();
        window.show();
        // The page is looked up by the same node name; the result is null if that node does not
        // hold a StudyPage, hence the check at the top of each test.
        window.showNode(*program.manager().find("Study"));
        study = dynamic_cast<StudyPage*>(program.manager().find("Study")->page());
    }

    support::ScopedSettingsModule settings;
    support::ProgramWindow program;
    // Declared after program, so program is built before the reference is bound.
    markdown::window::MainWindow& window = program.window();
    StudyPage* study = nullptr;
};

TEST_F(StudyPageWindowTest, ShowingTheWindowAgainSetsCopyFromTheResultBox) {
    ASSERT_NE(study, nullptr);
    // Inside the program window, the size still matches the batch page's.
    EXPECT_EQ(study->computeSize(), markdown::page::batchPage()->doComputeSize());
    // Setting the text leaves Copy enabled; Copy follows the result box only when the window shows
    // again.
    study->resultText()->setPlainText(" \n ");
    EXPECT_TRUE(study->copyButton()->isEnabled());
    window.hide();
    window.show();
    EXPECT_FALSE(study->copyButton()->isEnabled());

    study->resultText()->setPlainText("<p>x</p>");
    window.hide();
    window.show();
    EXPECT_TRUE(study->copyButton()->isEnabled());
}

TEST_F(StudyPageWindowTest, EmptySourceShowsOnTheErrorLineWhileConvertWaitsDisabled) {
    ASSERT_NE(study, nullptr);
    bool enabledDuringWait = true;
    QString errorDuringWait;
    // Fires 300 ms in, while the report of the empty source is waiting.
    QTimer::singleShot(300, [&] {
        enabledDuringWait = study->convertButton()->isEnabled();
        errorDuringWait = window.findChild<QLabel*>("pageError")->text();
    });

    study->convertButton()->click();

    EXPECT_FALSE(enabledDuringWait);
    EXPECT_EQ(errorDuringWait, "Source is empty");
    // Once the wait is over, Convert is enabled again.
    EXPECT_TRUE(study->convertButton()->isEnabled());
}

// As on the batch page: the focus that disabling "&Convert" handed on to
// " C&opy " comes back to it.
TEST_F(StudyPageWindowTest, FocusIsBackOnConvertAfterTheConversion) {
    ASSERT_NE(study, nullptr);
    study->sourceText()->setPlainText("*x*");
    // The window must be active for focus and key events to reach its buttons.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
    QPushButton* convert = study->convertButton();
    convert->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), convert);

    // Return on the focused button clicks it.
    QTest::keyClick(convert, Qt::Key_Return);

    EXPECT_NE(study->resultText()->toPlainText().indexOf("<em>x</em>"), -1) << "the Enter converted";
    EXPECT_EQ(QApplication::focusWidget(), convert);
}

// " C&opy ", focused, is disabled when the window shows again with an empty
// result: its focus must not pass to " Cl&ear ", where Enter would empty the
// source box.
TEST_F(StudyPageWindowTest, EnterAfterAFocusedCopyWasDisabledKeepsTheSource) {
    ASSERT_NE(study, nullptr);
    study->sourceText()->setPlainText("# Mine");
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
    // Copy gets focus the way Tab would give it before the window hides.
    study->copyButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(study->copyButton()->isEnabled());
    window.hide();
    window.show();
    ASSERT_FALSE(study->copyButton()->isEnabled());

    // The key is sent to the window, so it reaches whatever widget holds focus.
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);

    EXPECT_EQ(study->sourceText()->toPlainText().toStdString(), "# Mine");
    // The Return closed nothing either.
    EXPECT_FALSE(window.isClosed());
}

// "&Exit" of the tray menu while the engine works: the menu opens, the
// window closes, and the conversion is given up at once: the engine's
// process is killed, and the program can end.
class StudyPageExitTest : public StudyPageWindowTest {
protected:
    ProgramEngineWait engineWait;
    // Built on the window's parent shell; members are initialized after the base fixture, so the
    // window exists by then.
    markdown::window::TrayWindow tray{window.parentShell()};
};

TEST_F(StudyPageExitTest, ExitFromTheTrayDuringAConversionClosesTheWindowAtOnce) {
    ASSERT_NE(study, nullptr);
    study->sourceText()->setPlainText(QString::fromStdString(slowSource(60'000)));
    bool menuOpened = false;
    std::size_t workingAtTheEnd = 0;
    insideApplicationLoop([&] {
        // The zero-delay timer starts the conversion once openAndWait runs the window's loop; the
        // inner timer fires 100 ms later, while the engine works.
        QTimer::singleShot(0, study, [&] {
            QTimer::singleShot(100, study, [&] {
                tray.menu()->popup(QPoint(0, 0));
                menuOpened = tray.menu()->isVisible();
                tray.menu()->hide();
                // Index 3 is taken as the tray menu's "&Exit" item; changing the menu's order
                // changes which action this triggers.
                tray.menu()->actions()[3]->trigger();
            });
            study->convertButton()->click();
        });
        // Returns when the window closes, which happens only through the Exit action above.
        window.openAndWait();
        workingAtTheEnd = support::engineProcesses();
    });

    EXPECT_TRUE(menuOpened);
    EXPECT_TRUE(window.isClosed());
    EXPECT_EQ(workingAtTheEnd, 0u) << "the window closed and the engine's process was killed";
    EXPECT_EQ(support::logEntries(),
              std::vector<std::string>{
                  "Error  markdown - onConvert catch vorn.text.markdown.Markdown.Markdown gave up "
                  "waiting for the engine: the program is ending"});
}

// The window closed during an earlier wait (a report's, say): the next
// conversion is given up before the engine is waited for.
TEST_F(StudyPageExitTest, AConversionAskedForOnceTheWindowHasClosedIsGivenUp) {
    ASSERT_NE(study, nullptr);
    study->sourceText()->setPlainText("Some *text*");
    study->resultText()->setPlainText("<p>earlier</p>");
    insideApplicationLoop([&] {
        // The window is closed before the click, so the conversion is given up without waiting for
        // the engine, and the result keeps its earlier text.
        window.closeWindow();
        study->convertButton()->click();
    });

    EXPECT_EQ(study->resultText()->toPlainText(), "<p>earlier</p>");
    EXPECT_EQ(support::logEntries(),
              std::vector<std::string>{
                  "Error  markdown - onConvert catch vorn.text.markdown.Markdown.Markdown gave up "
                  "waiting for the engine: the program is ending"});
}

} // namespace

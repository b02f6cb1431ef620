/*
 * Tests the batch conversion page, MarkdownPage, in two settings. PageFixture builds a page alone
 * on the configuration's preference store, where reports only go to the log. Those tests check its
 * ten field editors and their grid, its button row and its validation messages. They also follow
 * onConvert: commit the editors, validate, convert every matching file, and log each result or
 * failure while Convert stays disabled. ScriptedPage replaces validate and convertAll to watch the
 * button and the exceptions along that path. MarkdownPageWindowTest shows the page in the main
 * window, where reports wait, to check the message line, where the focus ends up, and what closing
 * the window does during a batch.
 */
#include "markdown/page/MarkdownPage.h"

#include "markdown/config/Config.h"
#include "markdown/config/ImageManager.h"
#include "markdown/convert/Convert.h"
#include "markdown/page/PageRegistry.h"
#include "markdown/window/MainWindow.h"
#include "narv/core/Exception.h"
#include "prefs/BooleanFieldEditor.h"
#include "prefs/DirectoryFieldEditor.h"
#include "prefs/FileFieldEditor.h"
#include "prefs/PageFactory.h"
#include "prefs/StringFieldEditor.h"
#include "support/LogEntries.h"
#include "support/ProgramEngineWait.h"
#include "support/ProgramWindow.h"
#include "support/ScopedSettingsModule.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using markdown::page::batchPage;
using markdown::page::MarkdownPage;
namespace config = markdown::config;

// Replaces every occurrence of placeholder and resumes the search after the inserted value, so a
// value that contains the placeholder is not expanded again; for example "{root}/x" with "/tmp"
// gives "/tmp/x".
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

// A page on the settings store without a main window: reports go to the
// log and do not wait.
template <class Page> class PageFixture : public ::testing::Test {
protected:
    // The store is set before createControl, so the editors that createControl builds belong to
    // the same store the tests read and write.
    void SetUp() override {
        page = std::make_unique<Page>();
        page->setPreferenceStore(&store());
        page->createControl();
    }
    // Destroys the page while the settings module and the temporary tree still exist.
    void TearDown() override { page.reset(); }

    static prefs::PreferenceStore& store() { return config::config().getStore(); }

    // A linear search by preference name; it returns nullptr when no editor has that key.
    prefs::FieldEditor* editor(const std::string& key) const {
        for (prefs::FieldEditor* editor : page->fieldEditors()) {
            if (editor->preferenceName() == key) {
                return editor;
            }
        }
        return nullptr;
    }
    // Shows the text in the key's editor as if the user had typed it.
    void type(const std::string& key, const std::string& value) const {
        // The key must name a string editor, since the result of editor is dereferenced and cast
        // by reference, which throws std::bad_cast on a mismatch.
        dynamic_cast<prefs::StringFieldEditor&>(*editor(key)).setStringValue(QString::fromStdString(value));
    }
    QCheckBox* box(const std::string& key) const {
        return dynamic_cast<prefs::BooleanFieldEditor&>(*editor(key)).checkBox();
    }

    support::ScopedSettingsModule settings;
    support::TempTree tree;
    std::unique_ptr<Page> page;
};

using MarkdownPageTest = PageFixture<MarkdownPage>;

// The editor class that each row of the page is expected to use.
enum class Kind { Directory, String, File, Boolean };

struct EditorRow {
    const char* key;
    const char* label;
    Kind kind;
};

TEST_F(MarkdownPageTest, TenEditorsStandTopToBottomWithTheirLabels) {
    const EditorRow rows[] = {
        {"sourceDirectory", "Source Directory:", Kind::Directory},
        {"fileNameFilter", "File Name Filter:", Kind::String},
        {"timeModifiedFilter", "Time Modified Filter:", Kind::String},
        {"destinationDirectory", "Destination Directory:", Kind::Directory},
        {"templateFile", "Template File:", Kind::File},
        {"mkdNolinks", "do not allow “<a” or expand “[ ][ ]” into a link", Kind::Boolean},
        {"mkdNoimage", "do not allow “<img” or expand “![ ][ ]” into an IMG tag", Kind::Boolean},
        {"mkdNopants", "disable SmartyPants processing", Kind::Boolean},
        {"mkdToc",
         "Generate table-of-contents headers (each generated <h1>, <h2>, etc will include a id=\"name\" "
         "argument.)",
         Kind::Boolean},
        {"mkdNoheader", "do not process the document header, but treat it like regular text", Kind::Boolean},
    };
    const auto& editors = page->fieldEditors();
    ASSERT_EQ(editors.size(), std::size(rows));
    // The editors are laid out in the grid of the child named "fieldEditorParent", one row per
    // editor.
    auto* grid = qobject_cast<QGridLayout*>(page->findChild<QWidget*>("fieldEditorParent")->layout());
    ASSERT_NE(grid, nullptr);
    for (std::size_t i = 0; i < editors.size(); ++i) {
        const EditorRow& row = rows[i];
        SCOPED_TRACE(row.key);
        EXPECT_EQ(editors[i]->preferenceName(), row.key);
        // Column 0 of row i holds whatever widget the row shows first.
        QWidget* first = grid->itemAtPosition(static_cast<int>(i), 0)->widget();
        QString label;
        switch (row.kind) {
        case Kind::Directory:
            EXPECT_NE(dynamic_cast<prefs::DirectoryFieldEditor*>(editors[i]), nullptr);
            break;
        case Kind::String:
            // A plain text row must not be one of the editors with a button beside the field.
            EXPECT_EQ(dynamic_cast<prefs::StringButtonFieldEditor*>(editors[i]), nullptr);
            break;
        case Kind::File:
            EXPECT_NE(dynamic_cast<prefs::FileFieldEditor*>(editors[i]), nullptr);
            break;
        case Kind::Boolean:
            ASSERT_NE(dynamic_cast<prefs::BooleanFieldEditor*>(editors[i]), nullptr);
            // A boolean row starts with its check box, whose own text is the label.
            EXPECT_EQ(first, box(row.key));
            label = box(row.key)->text();
            break;
        }
        // Every other row starts with a separate label control.
        if (row.kind != Kind::Boolean) {
            auto& text = dynamic_cast<prefs::StringFieldEditor&>(*editors[i]);
            EXPECT_EQ(first, text.labelControl());
            label = text.labelControl()->text();
        }
        EXPECT_EQ(label.toStdString(), row.label);
    }
    // The quotation marks of two labels are U+201C and U+201D.
    EXPECT_NE(box("mkdNolinks")->text().toStdString().find("\xE2\x80\x9C<a\xE2\x80\x9D"), std::string::npos);
}

TEST_F(MarkdownPageTest, TemplateFileMustBeAnAbsolutePath) {
    type("templateFile", "templates/page.html");
    EXPECT_FALSE(page->isValid());
    type("templateFile", tree.path("page.html"));
    EXPECT_TRUE(page->isValid());
}

TEST_F(MarkdownPageTest, ConvertWithItsImageStandsBeforeRestoreDefaultsAndApply) {
    QPushButton* convert = page->convertButton();
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->text(), "&Convert");
    // The icons are compared as 16-pixel images rendered from each.
    EXPECT_EQ(convert->icon().pixmap(16).toImage(),
              config::ImageManager::instance().get("soft16.png").pixmap(16).toImage());
    QLayout* row = convert->parentWidget()->layout();
    const int at = row->indexOf(convert);
    // The button row reads Convert, then Restore Defaults, then Apply, one place apart.
    EXPECT_EQ(row->indexOf(page->findChild<QPushButton*>("defaultsButton")), at + 1);
    EXPECT_EQ(row->indexOf(page->findChild<QPushButton*>("applyButton")), at + 2);
    EXPECT_EQ(page->findChild<QPushButton*>("defaultsButton")->text(), "Restore &Defaults");
    EXPECT_EQ(page->findChild<QPushButton*>("applyButton")->text(), "&Apply");
}

TEST_F(MarkdownPageTest, IsTheBatchPageUntilDestroyed) {
    // batchPage returns the page built by the fixture while that page exists, and nullptr once it
    // is destroyed.
    EXPECT_EQ(batchPage(), page.get());
    markdown::page::registerPages();
    EXPECT_EQ(prefs::PageFactory::instance().contains("markdown.page.MarkdownPage.MarkdownPage"), true);
    page.reset();
    EXPECT_EQ(batchPage(), nullptr);
}

// The settings "{root}" stands for the test's folder, which holds:
//   src/a.md, only-hidden/.secret, only-hidden/.folder/, file.txt, dest/
struct CheckCase {
    const char* name;
    const char* source;
    const char* destination;
    const char* message; // empty: the checks pass
};

void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

class MarkdownPageCheckTest : public MarkdownPageTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(MarkdownPageCheckTest, ReportsTheFirstFailedCheckAsAnError) {
    const CheckCase& c = GetParam();
    // The tree also holds only-folders/sub, which is used by the case of a source that has
    // sub-folders only.
    tree.file("src/a.md", "# a");
    tree.file("only-hidden/.secret", "x");
    tree.folder("only-hidden/.folder");
    tree.folder("only-folders/sub");
    tree.file("file.txt", "x");
    tree.folder("dest");
    const std::string root = tree.root();
    // The settings go straight into the store, not into the editors, because validate is called
    // directly below without any press of Convert.
    store().setValue("sourceDirectory", replaced(c.source, "{root}", root));
    store().setValue("destinationDirectory", replaced(c.destination, "{root}", root));

    const bool passed = page->validate();

    const std::string message = replaced(c.message, "{root}", root);
    // An empty message means the checks must pass and nothing may be logged; otherwise exactly
    // that one error must be logged.
    EXPECT_EQ(passed, message.empty());
    if (message.empty()) {
        EXPECT_EQ(support::logEntries(), std::vector<std::string>{});
    } else {
        EXPECT_EQ(support::logEntries(), std::vector<std::string>{"Error  markdown - " + message});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, MarkdownPageCheckTest,
    ::testing::Values(
        CheckCase{"an empty source setting", "", "{root}/dest",
                  "Source Directory is required but not discoreved"},
        CheckCase{"a source path where nothing is", "{root}/missing", "",
                  "Specified directory '{root}/missing' does not exists"},
        CheckCase{"a source path with blanks around it, which is not trimmed", " {root}/src", "{root}/dest",
                  "Specified directory ' {root}/src' does not exists"},
        CheckCase{"a source folder with hidden entries only", "{root}/only-hidden", "{root}/dest",
                  "Empty source directory: {root}/only-hidden"},
        CheckCase{"a source setting that names a file", "{root}/file.txt", "{root}/dest",
                  "Empty source directory: {root}/file.txt"},
        CheckCase{"an empty destination setting", "{root}/src", "",
                  "Destination Directory is required but not discoreved"},
        CheckCase{"a destination path where nothing is", "{root}/src", "{root}/nowhere",
                  "Specified directory '{root}/nowhere' does not exists"},
        CheckCase{"a source folder and a destination folder", "{root}/src", "{root}/dest", ""},
        CheckCase{"a source folder that holds sub-folders only", "{root}/only-folders", "{root}/dest", ""},
        CheckCase{"a destination setting that names a file", "{root}/src", "{root}/file.txt", ""}),
    [](const auto& info) {
        // Builds a gtest name from the case's words: letters and digits are kept, and the first
        // one and each one after a space are capitalised.
        std::string name;
        for (const char* c = info.param.name; *c != '\0'; ++c) {
            if (std::isalnum(static_cast<unsigned char>(*c))) {
                // For example "a source folder that holds sub-folders only" becomes
                // "ASourceFolderThatHoldsSubfoldersOnly": the f after the hyphen stays lower case
                // because the character before it is not a space.
                name += name.empty() || c[-1] == ' ' ? static_cast<char>(std::toupper(*c)) : *c;
            }
        }
        return name;
    });

// Stands in for the checks or the batch, and notes what the button showed.
class ScriptedPage : public MarkdownPage {
public:
    // Records the call and the state of Convert at that moment, and throws when throwInValidate is
    // set; otherwise the checks pass.
    bool validate() override {
        calls.push_back("validate");
        enabledDuring.push_back(convertButton()->isEnabled());
        if (throwInValidate) {
            throw narv::core::IOException("checks broke");
        }
        return true;
    }
    // Every call throws an IOException, so onConvert always meets a failed batch.
    void convertAll() override {
        calls.push_back("convertAll");
        enabledDuring.push_back(convertButton()->isEnabled());
        throw narv::core::IOException("/out/a.html :: No space left on device");
    }

    bool throwInValidate = false;
    std::vector<std::string> calls;
    std::vector<bool> enabledDuring;
};

using ScriptedPageTest = PageFixture<ScriptedPage>;

TEST_F(ScriptedPageTest, ExceptionOfTheChecksLeavesTheHandlerWithConvertEnabledAgain) {
    page->throwInValidate = true;
    // An exception from validate leaves onConvert unlogged, yet Convert is enabled again
    // afterwards.
    EXPECT_THROW(page->onConvert(), narv::core::IOException);
    EXPECT_EQ(page->calls, std::vector<std::string>{"validate"});
    EXPECT_EQ(page->enabledDuring, std::vector<bool>{false});
    EXPECT_TRUE(page->convertButton()->isEnabled());
    EXPECT_EQ(support::logEntries(), std::vector<std::string>{});
}

TEST_F(ScriptedPageTest, FailureOfTheBatchIsReportedWithConvertDisabledUntilTheEnd) {
    // The click runs onConvert, which catches the batch's exception and logs it with the
    // "onConvert catch Exception" prefix; Convert stays disabled through validate and convertAll
    // alike.
    page->convertButton()->click();
    EXPECT_EQ(page->calls, (std::vector<std::string>{"validate", "convertAll"}));
    EXPECT_EQ(page->enabledDuring, (std::vector<bool>{false, false}));
    EXPECT_TRUE(page->convertButton()->isEnabled());
    EXPECT_EQ(support::logEntries(),
              std::vector<std::string>{
                  "Error  markdown - onConvert catch Exception /out/a.html :: No space left on device"});
}

TEST_F(MarkdownPageTest, ConvertCommitsTheTypedValuesAndWritesEveryMatchingFile) {
    const std::string a = tree.file("src/a.md", "# Alpha\n\nFirst *file*.\n");
    const std::string b = tree.file("src/deeper/b.md", "% Beta title\n% Ann\n% 2024\n\nSecond file.\n");
    tree.file("src/skipped.txt", "not matched");
    const std::string dest = tree.folder("dest");
    const std::string pattern = "<html><title>%%title</title>%%body</html>";
    const std::string templateFile = tree.file("page.html", pattern);
    // The values are only typed, never applied, so the config values checked below can only come
    // from the press committing the editors.
    type("sourceDirectory", tree.path("src"));
    type("fileNameFilter", "*.md");
    // The trailing slash in the destination is not doubled in the output paths logged below.
    type("destinationDirectory", dest + "/");
    type("templateFile", templateFile);

    page->convertButton()->click();

    // Nothing was applied before: the press committed the editors.
    EXPECT_EQ(config::config().sourceDirectory(), tree.path("src"));
    EXPECT_EQ(config::config().fileNameFilter(), "*.md");
    EXPECT_EQ(config::config().destinationDirectory(), dest + "/");
    EXPECT_EQ(config::config().templateFile(), templateFile);

    EXPECT_EQ(support::TempTree::read(dest + "/a.html"),
              markdown::convert::convertDocument(support::TempTree::read(a), pattern));
    // src/deeper/b.md is written flat as dest/b.html, and the title from its first "%" header line
    // fills the template's title.
    const std::string beta = support::TempTree::read(dest + "/b.html");
    EXPECT_EQ(beta, markdown::convert::convertDocument(support::TempTree::read(b), pattern));
    EXPECT_NE(beta.find("<title>Beta title</title>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dest + "/skipped.html"));
    const std::vector<std::string> entries = support::logEntries();
    // Comparing as a set accepts any order of the two reports, and the size check then rules out a
    // repeated entry.
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()),
              (std::set<std::string>{"Info   markdown - Saved to " + dest + "/a.html",
                                     "Info   markdown - Saved to " + dest + "/b.html"}));
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_TRUE(page->convertButton()->isEnabled());
}

TEST_F(MarkdownPageTest, NothingMatchingIsReportedAndNothingWritten) {
    // The only file is a text file in a sub-folder, so the "*.md" filter matches nothing.
    tree.file("src/sub/notes.txt", "x");
    const std::string dest = tree.folder("dest");
    type("sourceDirectory", tree.path("src"));
    type("fileNameFilter", "*.md");
    type("destinationDirectory", dest);

    page->convertButton()->click();

    EXPECT_EQ(support::logEntries(),
              std::vector<std::string>{"Error  markdown - Fond Nothing in " + tree.path("src")});
    EXPECT_TRUE(std::filesystem::is_empty(dest));
    EXPECT_TRUE(page->convertButton()->isEnabled());
}

TEST_F(MarkdownPageTest, TemplateThatIsAFolderEndsTheBatchBeforeAnyOutput) {
    tree.file("src/a.md", "# a");
    const std::string dest = tree.folder("dest");
    const std::string folder = tree.folder("templates");
    type("sourceDirectory", tree.path("src"));
    type("fileNameFilter", "*.md");
    type("destinationDirectory", dest);
    type("templateFile", folder);

    page->convertButton()->click();

    const std::vector<std::string> entries = support::logEntries();
    ASSERT_EQ(entries.size(), 1u);
    // rfind with position 0 returns 0 only when the entry starts with the given text, so only the
    // part before " :: " is checked.
    EXPECT_EQ(entries[0].rfind("Error  markdown - onConvert catch Exception " + folder + " :: ", 0), 0u)
        << entries[0];
    EXPECT_TRUE(std::filesystem::is_empty(dest));
    EXPECT_TRUE(page->convertButton()->isEnabled());
}

TEST_F(MarkdownPageTest, FailedCheckStillCommitsTheEditors) {
    type("sourceDirectory", tree.path("typed-but-missing"));
    // Clicking the box checks it, which the test reads back below as mkdNopants being true.
    box("mkdNopants")->click();

    page->convertButton()->click();

    EXPECT_EQ(config::config().sourceDirectory(), tree.path("typed-but-missing"));
    EXPECT_TRUE(config::config().mkdNopants());
    EXPECT_EQ(support::logEntries(),
              std::vector<std::string>{"Error  markdown - Specified directory '" +
                                       tree.path("typed-but-missing") + "' does not exists"});
}

// The page as the program shows it, in the main window: reports wait.
class MarkdownPageWindowTest : public ::testing::Test {
protected:
    // The batch page shown in the window, set to convert src/*.md into dest.
    MarkdownPage* showBatch(const std::string& dest) {
        // The settings go into the store before the window is created, so the page shows them from
        // the start.
        config::config().getStore().setValue("sourceDirectory", tree.path("src"));
        config::config().getStore().setValue("fileNameFilter", std::string("*.md"));
        config::config().getStore().setValue("destinationDirectory", dest);
        program.window().create();
        program.window().show();
        return batchPage();
    }

    support::ScopedSettingsModule settings;
    support::TempTree tree;
    support::ProgramWindow program;
};

TEST_F(MarkdownPageWindowTest, BatchShowsSavedToOnTheMessageLineWithConvertDisabledMeanwhile) {
    tree.file("src/only.md", "Text");
    const std::string dest = tree.folder("dest");
    MarkdownPage* page = showBatch(dest);
    markdown::window::MainWindow& window = program.window();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(window.currentPage(), page);

    bool enabledDuringWait = true;
    QString messageDuringWait;
    // The timer fires 300 ms in, while the page waits on its report, and samples the button and
    // the message at that moment.
    QTimer::singleShot(300, [&] {
        enabledDuringWait = page->convertButton()->isEnabled();
        messageDuringWait = page->message();
    });
    page->convertButton()->click();

    EXPECT_FALSE(enabledDuringWait);
    EXPECT_EQ(messageDuringWait.toStdString(), "Saved to " + dest + "/only.html");
    EXPECT_EQ(window.findChild<QLabel*>("pageMessage")->text().toStdString(),
              "Saved to " + dest + "/only.html");
    EXPECT_TRUE(page->convertButton()->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(dest + "/only.html"));
}

// Disabling the focused "&Convert" for the batch hands the focus on to
// "Restore &Defaults": were it left there, the next Enter would reset every
// field without a word.
TEST_F(MarkdownPageWindowTest, FocusIsBackOnConvertAfterTheBatchAndTheNextEnterKeepsTheFields) {
    tree.file("src/only.md", "Text");
    const std::string dest = tree.folder("dest");
    MarkdownPage* page = showBatch(dest);
    ASSERT_NE(page, nullptr);
    QApplication::setActiveWindow(&program.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window(), 5000));
    QPushButton* convert = page->convertButton();
    convert->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), convert);

    // The first Return runs the batch; the second one, from wherever the focus came back to, must
    // run it again rather than restore the defaults, so the source field keeps its value.
    QTest::keyClick(convert, Qt::Key_Return);

    ASSERT_TRUE(std::filesystem::exists(dest + "/only.html")) << "the Enter ran the batch";
    EXPECT_EQ(QApplication::focusWidget(), convert);
    auto* source = dynamic_cast<prefs::StringFieldEditor*>(page->fieldEditors().front());
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->preferenceName(), "sourceDirectory");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(source->stringValue().toStdString(), tree.path("src"));
    EXPECT_EQ(QApplication::focusWidget(), convert);
}

// "&Exit" during the report of the first file: the batch ends at the next
// file, whose conversion is given up, instead of running to its end.
TEST_F(MarkdownPageWindowTest, ClosingTheWindowDuringTheBatchEndsItAtTheNextFile) {
    // The engine wait lives for the whole test, so the closing window can make the conversion give
    // up waiting for the engine.
    const support::ProgramEngineWait engineWait;
    tree.file("src/a.md", "First");
    tree.file("src/b.md", "Second");
    const std::string dest = tree.folder("dest");
    MarkdownPage* page = showBatch(dest);
    ASSERT_NE(page, nullptr);

    support::ProgramEngineWait::insideApplicationLoop([&] {
        // Closing the window 300 ms in, during the first file's report, stops the batch when the
        // next file starts.
        QTimer::singleShot(300, [&] { program.window().closeWindow(); });
        page->convertButton()->click();
    });

    const std::vector<std::string> entries = support::logEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].rfind("Info   markdown - Saved to " + dest + "/", 0), 0u) << entries[0];
    // The file whose conversion was given up is named.
    EXPECT_EQ(entries[1].rfind("Error  markdown - onConvert catch Exception " + tree.path("src/"), 0), 0u)
        << entries[1];
    EXPECT_TRUE(entries[1].ends_with(".md :: vorn.text.markdown.Markdown.Markdown gave up waiting for the engine: "
                                     "the program is ending"))
        << entries[1];
    // Exactly one of the two outputs exists; the test accepts either file as the one that was
    // written.
    EXPECT_NE(std::filesystem::exists(dest + "/a.html"), std::filesystem::exists(dest + "/b.html"));
    EXPECT_TRUE(page->convertButton()->isEnabled());
}

} // namespace

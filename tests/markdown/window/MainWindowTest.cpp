/*
 * Tests the program's main window over a preference manager: the title bar, icons, page tree, lazy
 * page creation, the six-column button row, and a layout that holds under long messages and a
 * widened window. It also checks how OK, Cancel, the close box and closeMainWindow differ in what
 * they tell the pages, store and save. A namespace-level journal collects what the committing page
 * and the recording window were asked to do, and each MainWindowTest clears it in SetUp.
 * MainWindowTest builds its window as a child of a hidden shell, over either the program's four
 * nodes or one committing page. MainWindowKeyTest uses the whole program window and sends keys
 * through the window handle, after editing the batch page's filter without applying it. It then
 * checks which button fired, whether the window closed, and whether the settings file holds the
 * edit.
 */
#include "markdown/window/MainWindow.h"

#include "markdown/Program.h"
#include "markdown/config/Config.h"
#include "markdown/config/ImageManager.h"
#include "markdown/page/MarkdownPage.h"
#include "prefs/PageFactory.h"
#include "prefs/PreferenceManager.h"
#include "prefs/PreferenceNode.h"
#include "prefs/PreferencePage.h"
#include "prefs/PreferenceStore.h"
#include "prefs/StringFieldEditor.h"
#include "support/ProgramWindow.h"
#include "support/ScopedSettingsModule.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using markdown::window::MainWindow;
namespace config = markdown::config;

// What the pages and the window's buttons were asked to do.
std::vector<std::string> journal;

// Commits a source directory on OK, as the batch page's editors do.
class CommittingPage : public prefs::PreferencePage {
public:
    // Records the call, then stores a value other than the default. The settings file and the
    // isDefault check can then tell whether OK's commit was kept.
    bool performOk() override {
        journal.push_back("ok");
        preferenceStore()->setValue("sourceDirectory", std::string("/typed/source"));
        return true;
    }
    // Only records the call. A Cancel that stored anything would show in the isDefault and
    // settings-file checks.
    bool performCancel() override {
        journal.push_back("cancel");
        return true;
    }

protected:
    // A label is enough: the tests look only at the page's OK and Cancel calls, not at what it
    // shows.
    QWidget* createContents(QWidget* parent) override { return new QLabel("committing", parent); }
};

// The node added in openOverCommittingPage names this same string as its page class, so that node
// gets this page.
const prefs::PageRegistration<CommittingPage> registration("test.window.CommittingPage");

// Records the ids of the row's own buttons instead of opening anything.
class RecordingMainWindow : public MainWindow {
public:
    using MainWindow::MainWindow;

protected:
    // Home, How to and Syntax add "button <id>" to the journal instead of acting. OK, Cancel and
    // any other id go on to MainWindow's own handling, so closing and saving still take place.
    void buttonPressed(int id) override {
        if (id == HomeId || id == HowToId || id == SyntaxId) {
            journal.push_back("button " + std::to_string(id));
        } else {
            MainWindow::buttonPressed(id);
        }
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    // The journal is shared by every test in the file, so each test starts it empty.
    void SetUp() override { journal.clear(); }

    // The window over the program's own four nodes.
    void openOverProgramNodes() {
        // Fills this test's own manager before the window is built over it.
        markdown::addPageNodes(manager);
        open();
    }
    // The window over one page that commits on OK.
    void openOverCommittingPage() {
        // The single node's page is the registered CommittingPage, so OK and Cancel reach a page
        // that records and commits.
        manager.addToRoot(std::make_unique<prefs::PreferenceNode>("Markdown", "Markdown", QIcon(),
                                                                  "test.window.CommittingPage"));
        open();
        window->show();
    }
    void open() {
        // The window is parented to the hidden shell, so Qt deletes it with the fixture unless a
        // test deletes it first. Because window is a QPointer, it reads null after such a delete.
        window = new RecordingMainWindow(&hiddenShell, manager);
        // Uses the global config's store, the same one whose isDefault state and saved file the
        // tests check.
        window->setPreferenceStore(&config::config().getStore());
        window->create();
    }

    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(name); }
    // The tests treat an empty result as nothing having been saved.
    std::optional<std::string> settingsFile() const { return settings.read(config::configPath()); }

    support::ScopedSettingsModule settings;
    prefs::PreferenceManager manager;
    QWidget hiddenShell;
    QPointer<MainWindow> window; // a child of the hidden shell
};

TEST_F(MainWindowTest, TitleBarHasTitleMinimiseAndCloseBoxButNoMaximiseBox) {
    openOverProgramNodes();
    EXPECT_EQ(window->windowTitle().toStdString(), config::windowTitle());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) << "resizable";
}

TEST_F(MainWindowTest, WindowIconsHoldBothSizes) {
    openOverProgramNodes();
    const QList<QSize> sizes = window->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
}

TEST_F(MainWindowTest, IsTheProcessWideWindowUntilDestroyed) {
    openOverProgramNodes();
    EXPECT_EQ(MainWindow::instance(), window.data());
    EXPECT_EQ(window->parentShell(), &hiddenShell);
    // After the delete, instance() must give null, not the destroyed window.
    delete window.data();
    EXPECT_EQ(MainWindow::instance(), nullptr);
}

TEST_F(MainWindowTest, TreeShowsTheFourNodesInOrderWithTheirIcons) {
    openOverProgramNodes();
    const std::pair<const char*, const char*> expected[] = {{"Markdown", "news16.png"},
                                                            {"Study", "apply16.png"},
                                                            {"About", "about16.png"},
                                                            {"Products", "goDown16.png"}};
    auto* tree = window->findChild<QTreeWidget*>("pageTree");
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto& [label, icon] = expected[i];
        QTreeWidgetItem* item = tree->topLevelItem(i);
        EXPECT_EQ(item->text(0), label);
        // QIcon has no equality, so the icons are compared as rendered 16-pixel images against the
        // ImageManager's file.
        EXPECT_EQ(item->icon(0).pixmap(16).toImage(),
                  config::ImageManager::instance().get(icon).pixmap(16).toImage())
            << label;
    }
}

TEST_F(MainWindowTest, OpensOnMarkdownAndCreatesTheOtherPagesOnFirstSelection) {
    openOverProgramNodes();
    EXPECT_EQ(window->currentNode()->id(), "Markdown");
    // At opening only Markdown's page exists; the other three have none yet.
    for (const char* id : {"Study", "About", "Products"}) {
        EXPECT_EQ(manager.find(id)->page(), nullptr) << id;
    }
    prefs::PreferenceNode& about = *manager.find("About");
    window->showNode(about);
    // About gets a page only if the factory knows its class name. Either way, that page becomes
    // current and Study still has none, so selecting one node creates no other page.
    EXPECT_EQ(about.page() != nullptr, prefs::PageFactory::instance().contains(about.pageClassName()));
    EXPECT_EQ(window->currentPage(), about.page());
    EXPECT_EQ(manager.find("Study")->page(), nullptr);
}

TEST_F(MainWindowTest, ButtonRowHoldsSixColumnsInOrder) {
    openOverProgramNodes();
    auto* grid = qobject_cast<QGridLayout*>(window->findChild<QWidget*>("buttonBar")->layout());
    ASSERT_NE(grid, nullptr);
    // Three left buttons, a stretching filler, then OK and Cancel.
    ASSERT_EQ(grid->columnCount(), 6);
    const char* const names[] = {"homeButton",      "howToButton", "syntaxButton",
                                 "buttonBarFiller", "okButton",    "cancelButton"};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(grid->itemAtPosition(0, column)->widget()->objectName(), names[column]);
    }
    // The trailing spaces are part of the texts and are compared exactly.
    EXPECT_EQ(button("homeButton")->text(), "Home    ");
    EXPECT_EQ(button("howToButton")->text(), "How to   ");
    EXPECT_EQ(button("syntaxButton")->text(), "&Syntax    ");
    EXPECT_EQ(button("okButton")->text(), "OK");
    EXPECT_EQ(button("cancelButton")->text(), "Cancel");
    for (const char* name : {"homeButton", "howToButton", "syntaxButton"}) {
        EXPECT_FALSE(button(name)->icon().isNull()) << name;
    }
    // The field rows of MainWindowKeyTest expect Return in a text field to reach this default
    // button.
    EXPECT_TRUE(button("okButton")->isDefault());
}

TEST_F(MainWindowTest, WidenedWindowKeepsItsButtonsAtTheEdges) {
    openOverProgramNodes();
    window->show();
    // At 1400 pixels the filler takes the extra width. Home stays at the left margin, Cancel ends
    // at the right margin, and more than 400 pixels open between Syntax and OK.
    window->resize(1400, window->height());
    QApplication::processEvents();
    QWidget* row = window->findChild<QWidget*>("buttonBar");
    const int margin = row->layout()->contentsMargins().left();
    EXPECT_EQ(button("homeButton")->geometry().left(), margin);
    // QRect::right() is left + width - 1. With a 9-pixel margin in a 1000-pixel row, Cancel must
    // end at 990.
    EXPECT_EQ(button("cancelButton")->geometry().right(), row->width() - 1 - margin);
    EXPECT_GT(button("okButton")->geometry().left() - button("syntaxButton")->geometry().right(), 400);
}

TEST_F(MainWindowTest, LongLinesLeaveTheWindowsSizeAlone) {
    openOverProgramNodes();
    window->show();
    QApplication::processEvents();
    const QSize opened = window->size();
    // "/home/user/" is 11 characters, so the folder path is 255 characters, far wider than the
    // window.
    const QString folder = "/home/user/" + QString(244, 'x');
    const QString texts[] = {"Source Directory " + folder + " does not exist",
                             "Saved to " + folder + "/a.html",
                             "onConvert catch " + QString("vorn.text.markdown ").repeated(14)};
    for (const QString& text : texts) {
        window->setMessage(text);
        window->setErrorMessage(text);
        QApplication::processEvents();
        EXPECT_EQ(window->width(), opened.width()) << text.size();
        EXPECT_EQ(window->height(), opened.height()) << text.size();
        // Clearing the error after a long one must not resize the window either.
        window->setErrorMessage(QString());
        QApplication::processEvents();
        EXPECT_EQ(window->width(), opened.width()) << text.size();
        EXPECT_EQ(window->height(), opened.height()) << text.size();
    }
    auto* error = window->findChild<QLabel*>("pageError");
    window->setErrorMessage(texts[0]);
    QApplication::processEvents();
    EXPECT_EQ(error->text().toStdString(), texts[0].toStdString());
    // The label may show less than fits, but the tooltip must carry the whole text.
    EXPECT_EQ(error->toolTip().toStdString(), texts[0].toStdString()) << "the whole text";
    for (const char* name : {"homeButton", "okButton", "cancelButton"}) {
        // Maps each button into window coordinates; the button must lie fully inside the window's
        // rect.
        const QRect inWindow(button(name)->mapTo(window, QPoint()), button(name)->size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << name;
    }
    // A hide and show must not bring back a width grown from the long texts.
    window->hide();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->width(), opened.width());
}

TEST_F(MainWindowTest, AltSReachesSyntaxAndNothingElse) {
    openOverProgramNodes();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A mnemonic clicks its button after a short animation.
    QTest::keyClick(window, Qt::Key_H, Qt::AltModifier);
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([] { return !journal.empty(); }, 2000));
    // Waits 300 ms past the first entry, so a late second click from Alt+H would still reach the
    // journal.
    QTest::qWait(300);
    EXPECT_EQ(journal, std::vector<std::string>{"button 88"});
}

TEST_F(MainWindowTest, OkWritesTheSettingsFileAtOnce) {
    openOverCommittingPage();
    // There is no file before OK, so any file afterwards comes from OK.
    ASSERT_FALSE(settingsFile());
    button("okButton")->click();

    EXPECT_EQ(journal, std::vector<std::string>{"ok"});
    EXPECT_TRUE(window->isClosed());
    // Read right after click() returns, without waiting, and it must hold only the committed key.
    EXPECT_EQ(settingsFile(), "sourceDirectory=/typed/source\n");
}

TEST_F(MainWindowTest, CancelAndTheCloseBoxStoreAndSaveNothing) {
    // Runs both ways to close. Each pass opens its own window and deletes it at the end of the
    // pass.
    for (const bool closeBox : {false, true}) {
        journal.clear();
        openOverCommittingPage();
        if (closeBox) {
            window->close();
        } else {
            button("cancelButton")->click();
        }
        EXPECT_EQ(journal, std::vector<std::string>{"cancel"}) << closeBox;
        EXPECT_TRUE(window->isClosed());
        EXPECT_FALSE(settingsFile());
        // The store itself stays at its default, not just the file.
        EXPECT_TRUE(config::config().getStore().isDefault("sourceDirectory"));
        delete window.data();
    }
}

TEST_F(MainWindowTest, CloseMainWindowNeitherAsksNorTellsThePages) {
    openOverCommittingPage();
    // The system's way to end: neither performOk nor performCancel is called and nothing is saved,
    // yet the window closes and hides.
    config::config().closeMainWindow();
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(settingsFile());
}

TEST_F(MainWindowTest, MessagesGoToTheCurrentPage) {
    openOverCommittingPage();
    // Set through the window and read back from the current page. The braces pass through as plain
    // text, also into the pageError label.
    window->setMessage("working");
    window->setErrorMessage("failed {}");
    EXPECT_EQ(window->currentPage()->message(), "working");
    EXPECT_EQ(window->currentPage()->errorMessage(), "failed {}");
    EXPECT_EQ(window->findChild<QLabel*>("pageError")->text(), "failed {}");
}

// A key pressed on the focus of the program's window, after the user
// edited the batch page's file-name filter without applying it.
struct KeyCase {
    const char* name;
    // A push button's name, reached with Tab from the page tree, or "field":
    // the edited filter.
    const char* focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* pressed; // the button the key pressed, or "" for none
    // False where the key closes the window: OK, Cancel and every Escape.
    bool windowOpenAfter;
    bool editSaved; // the settings file holds the edited filter
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

// Uses the whole program window with its real batch page, not RecordingMainWindow.
class MainWindowKeyTest : public ::testing::TestWithParam<KeyCase> {
protected:
    support::ScopedSettingsModule settings;
    support::ProgramWindow program;
    MainWindow& window = program.window();
};

TEST_P(MainWindowKeyTest, PressesTheFocusedButtonElseOk) {
    const KeyCase& c = GetParam();
    window.create();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
    ASSERT_NE(markdown::page::batchPage(), nullptr);
    // Index 1 is taken to be the filter. The next ASSERT checks its preference name, so a
    // reordered page fails there instead of editing the wrong field.
    auto* text = dynamic_cast<prefs::StringFieldEditor*>(markdown::page::batchPage()->fieldEditors()[1]);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->preferenceName(), "fileNameFilter");
    // Typed but not applied: only the rows that press OK expect it in the settings file.
    text->setStringValue("*.md|*.txt");
    std::vector<std::string> pressed;
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        // Each click adds its button's name, so the test can check that only one button, or none,
        // fired.
        QObject::connect(button, &QPushButton::clicked, button,
                         [&pressed, button] { pressed.push_back(button->objectName().toStdString()); });
    }
    // Keys as the keyboard sends them: to the window, which hands them to
    // its focus.
    const auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    };
    const std::string focus = c.focus;
    if (focus == "field") {
        // The field's text control takes the focus; the ASSERT below expects it to be named
        // "fileNameFilter".
        text->textControl()->setFocus(Qt::MouseFocusReason);
    } else {
        // The window's buttons follow the page tree in the tab order.
        window.findChild<QWidget*>("pageTree")->setFocus(Qt::MouseFocusReason);
        // At most five Tabs from the tree: Home, How to, Syntax, OK, then Cancel as the fifth. If
        // a focus is never reached, the ASSERT below catches it.
        for (int tab = 0; tab < 5 && window.focusWidget()->objectName().toStdString() != focus; ++tab) {
            press(Qt::Key_Tab, Qt::NoModifier);
        }
    }
    ASSERT_EQ(window.focusWidget()->objectName().toStdString(), focus == "field" ? "fileNameFilter" : focus);

    press(c.key, c.modifiers);

    // Exactly the row's button, or no click at all for Escape.
    EXPECT_EQ(pressed, std::string(c.pressed).empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{c.pressed});
    EXPECT_EQ(!window.isClosed(), c.windowOpenAfter);
    const std::optional<std::string> saved = settings.read(config::configPath());
    // With no settings file, value_or gives an empty string, the find fails, and the result
    // matches editSaved being false.
    EXPECT_EQ(saved.value_or("").find("fileNameFilter=*.md|*.txt") != std::string::npos, c.editSaved)
        << saved.value_or("(no settings file)");
    if (c.windowOpenAfter) {
        // Where the window stays open, the unapplied edit is still in the field.
        EXPECT_EQ(text->stringValue(), "*.md|*.txt");
    }
}

constexpr auto keypad = Qt::KeypadModifier;
constexpr auto none = Qt::NoModifier;

// In these rows Escape closes the window with no click and saves nothing. Return and keypad Enter
// in the field press OK. A focused button takes Return, keypad Enter and Space for itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowKeyTest,
    ::testing::Values(
        KeyCase{"EnterOnAFocusedCancelPressesCancelAndTheEditIsNotSaved", "cancelButton", Qt::Key_Return,
                none, "cancelButton", false, false},
        KeyCase{"KeypadEnterOnAFocusedCancelPressesCancel", "cancelButton", Qt::Key_Enter, keypad,
                "cancelButton", false, false},
        KeyCase{"SpaceOnAFocusedCancelPressesCancel", "cancelButton", Qt::Key_Space, none, "cancelButton",
                false, false},
        KeyCase{"EscapeOnAFocusedCancelCancelsTheWindow", "cancelButton", Qt::Key_Escape, none, "", false,
                false},
        KeyCase{"EnterOnAFocusedHomePressesHomeAndTheWindowStaysOpen", "homeButton", Qt::Key_Return, none,
                "homeButton", true, false},
        KeyCase{"KeypadEnterOnAFocusedHomePressesHome", "homeButton", Qt::Key_Enter, keypad, "homeButton",
                true, false},
        KeyCase{"SpaceOnAFocusedHomePressesHome", "homeButton", Qt::Key_Space, none, "homeButton", true,
                false},
        KeyCase{"EscapeOnAFocusedHomeCancelsTheWindow", "homeButton", Qt::Key_Escape, none, "", false, false},
        KeyCase{"EnterOnAFocusedHowToPressesHowTo", "howToButton", Qt::Key_Return, none, "howToButton", true,
                false},
        KeyCase{"EnterOnAFocusedSyntaxPressesSyntax", "syntaxButton", Qt::Key_Return, none, "syntaxButton",
                true, false},
        KeyCase{"EnterOnAFocusedOkPressesOkAndSavesTheEdit", "okButton", Qt::Key_Return, none, "okButton",
                false, true},
        KeyCase{"EnterInATextFieldPressesOkTheDefaultButton", "field", Qt::Key_Return, none, "okButton",
                false, true},
        KeyCase{"KeypadEnterInATextFieldPressesOk", "field", Qt::Key_Enter, keypad, "okButton", false, true},
        KeyCase{"EscapeInATextFieldCancelsTheWindow", "field", Qt::Key_Escape, none, "", false, false}),
    [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

} // namespace

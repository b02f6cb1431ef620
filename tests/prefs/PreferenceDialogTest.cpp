/*
 * Tests PreferenceDialog over a PreferenceManager with four nodes: three name page classes
 * registered through PageRegistration, and one names a class nothing registers. JournalPage, its
 * subclasses and JournalDialog write to the shared journal, so tests compare the order of page
 * creation, OK and Cancel answers and store saves. A page is created only when its node is first
 * shown. OK asks every created page in tree order and saves once, but only when every page accepts
 * and something changed. Cancel and the close box tell the created pages, while closeWindow tells
 * none.
 */
#include "prefs/PreferenceDialog.h"

#include "prefs/PageFactory.h"
#include "prefs/PreferenceManager.h"
#include "prefs/PreferencePage.h"
#include "prefs/PreferenceStore.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the test pages and the dialog did, in order.
std::vector<std::string> journal;

// A page that records its creation and answers, and stores its own key on OK.
class JournalPage : public prefs::PreferencePage {
public:
    // Logging creation makes it visible when the dialog builds each page.
    explicit JournalPage(std::string name) : name_(std::move(name)) { journal.push_back("create " + name_); }

    // The key is written before the answer is given, so a page that refuses has still changed the
    // store. preferenceStore may be null, in which case nothing is written.
    bool performOk() override {
        journal.push_back("ok " + name_);
        if (auto* store = preferenceStore()) {
            store->setValue(name_, std::string("accepted"));
        }
        return acceptOk;
    }
    bool performCancel() override {
        journal.push_back("cancel " + name_);
        return true;
    }

    bool acceptOk = true;

protected:
    // The label shows the page's name, so the page on screen can be identified.
    QWidget* createContents(QWidget* parent) override {
        return new QLabel(QString::fromStdString(name_), parent);
    }

private:
    std::string name_;
};

struct FirstPage : JournalPage {
    FirstPage() : JournalPage("first") {}
};
struct SecondPage : JournalPage {
    SecondPage() : JournalPage("second") {}
};
struct ThirdPage : JournalPage {
    ThirdPage() : JournalPage("third") {}
};

// Built at namespace scope, so the three classes are in PageFactory before any test runs. SetUp
// names a class by "test." + node name + "Page", so the Missing node asks for a class nothing
// registers.
const prefs::PageRegistration<FirstPage> firstRegistration("test.FirstPage");
const prefs::PageRegistration<SecondPage> secondRegistration("test.SecondPage");
const prefs::PageRegistration<ThirdPage> thirdRegistration("test.ThirdPage");

class JournalDialog : public prefs::PreferenceDialog {
public:
    using prefs::PreferenceDialog::PreferenceDialog;

protected:
    // Logs every save before doing the real one, so tests can count saves and see where they fall
    // among the page answers.
    void saveStore(prefs::PreferenceStore& store) override {
        journal.push_back("save");
        prefs::PreferenceDialog::saveStore(store);
    }
};

class PreferenceDialogTest : public ::testing::Test {
protected:
    // journal is global, so it is cleared before the dialog is built. create() also builds the
    // first page, which logs "create first".
    void SetUp() override {
        journal.clear();
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<prefs::PreferenceStore>(settingsPath());
        for (const char* name : {"First", "Second", "Missing", "Third"}) {
            manager.addToRoot(std::make_unique<prefs::PreferenceNode>(name, name, QIcon(),
                                                                      std::string("test.") + name + "Page"));
        }
        dialog = std::make_unique<JournalDialog>(nullptr, manager);
        dialog->setPreferenceStore(store.get());
        dialog->create();
    }

    std::string settingsPath() const { return folder.filePath("settings.config").toStdString(); }
    bool settingsWritten() const { return std::filesystem::exists(settingsPath()); }
    // Null until the node's page has been created; every page class these nodes name derives from
    // JournalPage.
    JournalPage* page(const char* id) const { return static_cast<JournalPage*>(manager.find(id)->page()); }
    QString shown(const char* name) const { return dialog->findChild<QLabel*>(name)->text(); }
    bool visible(const char* name) const { return !dialog->findChild<QLabel*>(name)->isHidden(); }
    void select(const char* id) { dialog->showNode(*manager.find(id)); }
    void press(const char* button) { dialog->findChild<QPushButton*>(button)->click(); }

    QTemporaryDir folder;
    std::unique_ptr<prefs::PreferenceStore> store;
    prefs::PreferenceManager manager;
    std::unique_ptr<JournalDialog> dialog;
};

// Nodes appear in the order they were added, including the one without a page.
TEST_F(PreferenceDialogTest, TreeShowsTheNodesInTheOrderTheyWereAdded) {
    auto* tree = dialog->findChild<QTreeWidget*>("pageTree");
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    QStringList labels;
    for (int i = 0; i < 4; ++i) {
        labels << tree->topLevelItem(i)->text(0);
    }
    EXPECT_EQ(labels, QStringList({"First", "Second", "Missing", "Third"}));
}

// Showing Second a second time does not create its page again.
TEST_F(PreferenceDialogTest, OnlyTheFirstPageExistsUntilAnotherNodeIsShown) {
    EXPECT_EQ(journal, std::vector<std::string>{"create first"});
    EXPECT_EQ(dialog->currentPage(), page("First"));
    EXPECT_EQ(page("Second"), nullptr);

    select("Second");
    select("First");
    select("Second");
    EXPECT_EQ(journal, (std::vector<std::string>{"create first", "create second"}));
    EXPECT_EQ(dialog->currentPage(), page("Second"));
    EXPECT_EQ(shown("pageTitle"), "Second");
}

TEST_F(PreferenceDialogTest, ChoosingANodeInTheTreeCreatesItsPage) {
    auto* tree = dialog->findChild<QTreeWidget*>("pageTree");
    tree->setCurrentItem(tree->topLevelItem(3));
    EXPECT_NE(page("Third"), nullptr);
    EXPECT_EQ(dialog->currentPage(), page("Third"));
}

// With no page, currentPage is null and the page area shows emptyPage, while the title still takes
// the node's label.
TEST_F(PreferenceDialogTest, NodeWithoutAPageClassShowsAnEmptyPage) {
    select("Missing");
    EXPECT_EQ(dialog->currentPage(), nullptr);
    EXPECT_EQ(dialog->findChild<QStackedWidget*>("pageArea")->currentWidget()->objectName(), "emptyPage");
    EXPECT_EQ(shown("pageTitle"), "Missing");
}

TEST_F(PreferenceDialogTest, PageAreaIsAtLeast400By400) {
    const QSize size = dialog->findChild<QStackedWidget*>("pageArea")->minimumSize();
    EXPECT_GE(size.width(), 400);
    EXPECT_GE(size.height(), 400);
}

// The error label holds the string unchanged. An error hides the message line, and clearing the
// error shows the earlier message again.
TEST_F(PreferenceDialogTest, ErrorShowsInPlaceOfTheMessageWhileSet) {
    page("First")->setMessage("working");
    EXPECT_EQ(shown("pageMessage"), "working");
    EXPECT_TRUE(visible("pageMessage"));
    EXPECT_FALSE(visible("pageError"));

    page("First")->setErrorMessage("broken {0} <b>%s</b>");
    EXPECT_EQ(shown("pageError"), "broken {0} <b>%s</b>");
    EXPECT_TRUE(visible("pageError"));
    EXPECT_FALSE(visible("pageMessage"));

    page("First")->setErrorMessage(QString());
    EXPECT_EQ(shown("pageMessage"), "working");
    EXPECT_TRUE(visible("pageMessage"));
    EXPECT_FALSE(visible("pageError"));
}

// Whether any pixel of the line's rendering is clearly red.
bool drawnInRed(QWidget* line) {
    // grab renders the widget as it is drawn now; a pixel counts as red with red above 120 and
    // both green and blue below 60.
    const QImage image = line->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 120 && c.green() < 60 && c.blue() < 60) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(PreferenceDialogTest, ErrorLineIsDrawnInRedAndTheMessageLineIsNot) {
    page("First")->setMessage("working and working");
    auto* message = dialog->findChild<QLabel*>("pageMessage");
    EXPECT_FALSE(drawnInRed(message));

    page("First")->setErrorMessage("broken and broken");
    EXPECT_TRUE(drawnInRed(dialog->findChild<QLabel*>("pageError")));
}

// Lines set on a page that is not current do not reach the dialog's labels; they show once that
// page is selected again.
TEST_F(PreferenceDialogTest, PageThatIsNotCurrentKeepsItsLinesForLater) {
    page("First")->setMessage("first's message");
    select("Second");
    page("First")->setErrorMessage("first's error");
    EXPECT_EQ(shown("pageMessage"), "");
    EXPECT_FALSE(visible("pageError"));

    select("First");
    EXPECT_EQ(shown("pageError"), "first's error");
    EXPECT_EQ(page("First")->message(), "first's message");
}

// Pages were created in the order first, third, second, yet OK asks them in tree order and saves
// once. Reading the file back shows the save reached disk.
TEST_F(PreferenceDialogTest, OkAsksEveryCreatedPageInTreeOrderThenSavesOnce) {
    select("Third");
    select("Second");
    journal.clear();
    press("okButton");

    EXPECT_EQ(journal, (std::vector<std::string>{"ok first", "ok second", "ok third", "save"}));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->isClosed());
    prefs::PreferenceStore reread(settingsPath());
    reread.load();
    EXPECT_EQ(reread.getString("second"), "accepted");
}

// The store already holds the value OK will write, and the file is removed, so a file appearing
// would mean a needless save. The journal holds no save either.
TEST_F(PreferenceDialogTest, OkWithNothingChangedSavesNothing) {
    page("First")->acceptOk = true;
    store->setValue("first", std::string("accepted"));
    store->save();
    std::filesystem::remove(settingsPath());
    journal.clear();

    press("okButton");
    EXPECT_EQ(journal, std::vector<std::string>{"ok first"});
    EXPECT_FALSE(settingsWritten());
}

// The refused OK leaves the dialog open and visible with OK still enabled, and nothing is written.
TEST_F(PreferenceDialogTest, PageRefusingOkKeepsTheDialogOpenAndUnsaved) {
    dialog->show();
    select("Second");
    page("Second")->acceptOk = false;
    journal.clear();
    press("okButton");

    EXPECT_EQ(journal, (std::vector<std::string>{"ok first", "ok second"}));
    EXPECT_FALSE(dialog->isClosed());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->button(prefs::PreferenceDialog::OkId)->isEnabled());
    EXPECT_FALSE(settingsWritten());
}

// OK is disabled while the pages are asked; the focus it had must not pass
// to Cancel, where the next Enter would throw the edits away.
TEST_F(PreferenceDialogTest, EnterOnOkThatAPageRefusesLeavesTheNextEnterOnOk) {
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 5000));
    page("First")->acceptOk = false;
    QPushButton* ok = dialog->button(prefs::PreferenceDialog::OkId);
    ok->setFocus(Qt::TabFocusReason);
    journal.clear();

    // Both presses of Return must reach OK, which is why the journal holds "ok first" twice.
    for (int enter = 0; enter < 2; ++enter) {
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    }

    EXPECT_EQ(journal, (std::vector<std::string>{"ok first", "ok first"}));
    EXPECT_EQ(dialog->focusWidget(), ok);
    EXPECT_FALSE(dialog->isClosed());
}

// Cancel tells the created pages in tree order, writes no file and leaves no changes pending in
// the store.
TEST_F(PreferenceDialogTest, CancelTellsThePagesAndStoresNothing) {
    dialog->show();
    select("Second");
    journal.clear();
    press("cancelButton");

    EXPECT_EQ(journal, (std::vector<std::string>{"cancel first", "cancel second"}));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(dialog->isClosed());
    EXPECT_FALSE(settingsWritten());
    EXPECT_FALSE(store->needsSaving());
}

// close() from the close box goes the same way as Cancel.
TEST_F(PreferenceDialogTest, CloseBoxDoesWhatCancelDoes) {
    dialog->show();
    journal.clear();
    dialog->close();

    EXPECT_EQ(journal, std::vector<std::string>{"cancel first"});
    EXPECT_TRUE(dialog->isClosed());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(settingsWritten());
}

// closeWindow skips the pages altogether, yet the dialog still ends up closed.
TEST_F(PreferenceDialogTest, DirectCloseNeitherAsksNorTellsThePages) {
    dialog->show();
    journal.clear();
    dialog->closeWindow();

    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(dialog->isClosed());
    EXPECT_FALSE(settingsWritten());
}

// Both timers fire inside openAndWait's own event loop. Hiding the dialog does not end the wait;
// only the close that OK causes does, and its result is returned.
TEST_F(PreferenceDialogTest, OpenAndWaitOutlastsHidingAndEndsWithTheClose) {
    QTimer::singleShot(0, [this] {
        dialog->hide();
        journal.push_back("hidden");
        QTimer::singleShot(20, [this] {
            journal.push_back("shown again");
            dialog->show();
            press("okButton");
        });
    });
    journal.clear();
    const int result = dialog->openAndWait();

    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(journal, (std::vector<std::string>{"hidden", "shown again", "ok first", "save"}));
}

// A created page that is not current still keeps OK disabled while it is invalid.
TEST_F(PreferenceDialogTest, OkStaysDisabledWhileACreatedPageIsInvalid) {
    select("Second");
    select("First");
    page("Second")->setValid(false);
    EXPECT_FALSE(dialog->button(prefs::PreferenceDialog::OkId)->isEnabled());
    page("Second")->setValid(true);
    EXPECT_TRUE(dialog->button(prefs::PreferenceDialog::OkId)->isEnabled());
}

// An unregistered name is neither contained nor creatable; create gives null instead of failing.
TEST(PageFactory, UnknownClassNameGivesNoPage) {
    EXPECT_FALSE(prefs::PageFactory::instance().contains("test.Nowhere"));
    EXPECT_EQ(prefs::PageFactory::instance().create("test.Nowhere"), nullptr);
}

} // namespace

/*
 * Tests FieldEditorPreferencePage through EditorsPage, which adds five editors, each tied to a
 * store key. SetUp gives every key but strict a default, stores values for folder and strict, and
 * only then builds the controls, so the editors load from the store as they are created. Edits
 * stay in the widgets until performOk or the Apply button writes them, and Restore Defaults only
 * changes what is shown. The template editor accepts an absolute path or nothing, and its state
 * drives isValid, the error message and whether Apply is enabled.
 */
#include "prefs/FieldEditorPreferencePage.h"

#include "prefs/BooleanFieldEditor.h"
#include "prefs/DirectoryFieldEditor.h"
#include "prefs/FileFieldEditor.h"
#include "prefs/PreferenceStore.h"
#include "prefs/StringFieldEditor.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class EditorsPage : public prefs::FieldEditorPreferencePage {
protected:
    // Each editor's key also serves as the object name the tests look its widgets up by, for
    // example text("folder").
    void createFieldEditors() override {
        addField(new prefs::DirectoryFieldEditor("folder", "Folder:", getFieldEditorParent()));
        addField(new prefs::StringFieldEditor("filter", "Filter:", getFieldEditorParent()));
        addField(new prefs::FileFieldEditor("template", "Template:", true, getFieldEditorParent()));
        addField(new prefs::BooleanFieldEditor("toc", "Table of contents", getFieldEditorParent()));
        addField(new prefs::BooleanFieldEditor("strict", "Strict", getFieldEditorParent()));
    }
};

class FieldEditorPreferencePageTest : public ::testing::Test {
protected:
    // The store must be attached before createControl, or the editors would have nothing to load.
    // folder is stored with spaces around it to show that nothing trims it, and strict has a
    // stored value but no default.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<prefs::PreferenceStore>(folder.filePath("s.config").toStdString());
        store->setDefault("folder", std::string("/default/folder"));
        store->setDefault("filter", std::string("*.md"));
        store->setDefault("template", std::string("/default/page.html"));
        store->setDefault("toc", true);
        store->setValue("folder", std::string(" /stored/folder "));
        store->setValue("strict", true);
        page.setPreferenceStore(store.get());
        page.createControl();
    }

    // Both look up by object name and return null if no such child exists.
    QLineEdit* text(const char* name) const { return page.findChild<QLineEdit*>(name); }
    QCheckBox* box(const char* name) const { return page.findChild<QCheckBox*>(name); }
    // Types over the box's text as a user would.
    void type(const char* name, const QString& value) {
        // selectAll first, so the key clicks replace the whole text instead of being inserted into
        // it.
        text(name)->selectAll();
        QTest::keyClicks(text(name), value);
    }

    QTemporaryDir folder;
    std::unique_ptr<prefs::PreferenceStore> store;
    EditorsPage page;
};

// folder shows its stored value with the spaces kept; filter and template have only defaults, and
// toc is checked by its default.
TEST_F(FieldEditorPreferencePageTest, EditorsShowTheStoredValuesElseTheDefaults) {
    EXPECT_EQ(text("folder")->text(), " /stored/folder ");
    EXPECT_EQ(text("filter")->text(), "*.md");
    EXPECT_EQ(text("template")->text(), "/default/page.html");
    EXPECT_TRUE(box("toc")->isChecked());
    EXPECT_TRUE(box("strict")->isChecked());
    EXPECT_TRUE(page.isValid());
}

// Each browse button is named after its key plus Browse, and each label after its key plus Label.
TEST_F(FieldEditorPreferencePageTest, EveryInteractiveControlHasAName) {
    for (const char* name : {"folderBrowse", "templateBrowse"}) {
        EXPECT_NE(page.findChild<QPushButton*>(name), nullptr) << name;
    }
    for (const char* name : {"defaultsButton", "applyButton"}) {
        EXPECT_NE(page.findChild<QPushButton*>(name), nullptr) << name;
    }
    EXPECT_EQ(page.findChild<QLabel*>("filterLabel")->text(), "Filter:");
}

// Typing and clicking leave the store unchanged until performOk writes what every editor shows.
// folder was never edited and keeps its spaces.
TEST_F(FieldEditorPreferencePageTest, OkStoresWhatTheEditorsShow) {
    type("filter", "*.txt");
    box("toc")->click();
    box("strict")->click();
    EXPECT_EQ(store->getString("filter"), "*.md") << "nothing stored before OK";

    EXPECT_TRUE(page.performOk());
    EXPECT_EQ(store->getString("filter"), "*.txt");
    EXPECT_FALSE(store->getBoolean("toc"));
    EXPECT_FALSE(store->getBoolean("strict"));
    EXPECT_EQ(store->getString("folder"), " /stored/folder ") << "stored untrimmed";
}

// Restore Defaults shows strict unchecked because it has no default, but the store is not yet at
// its defaults. Apply then writes them, so isDefault holds for both keys.
TEST_F(FieldEditorPreferencePageTest, RestoreDefaultsShowsDefaultsWithoutStoringThem) {
    page.findChild<QPushButton*>("defaultsButton")->click();
    EXPECT_EQ(text("folder")->text(), "/default/folder");
    EXPECT_FALSE(box("strict")->isChecked());
    EXPECT_FALSE(store->isDefault("folder")) << "not stored yet";

    page.findChild<QPushButton*>("applyButton")->click();
    EXPECT_TRUE(store->isDefault("folder"));
    EXPECT_TRUE(store->isDefault("strict"));
    EXPECT_EQ(store->getString("folder"), "/default/folder");
}

// A value typed after Restore Defaults replaces the pending default.
TEST_F(FieldEditorPreferencePageTest, TypingAfterRestoreDefaultsStoresTheTypedValue) {
    page.performDefaults();
    type("folder", "/typed");
    page.performOk();
    EXPECT_EQ(store->getString("folder"), "/typed");
}

// An invalid template replaces the page's own error with the editor's message and disables Apply.
// Fixing the path clears the message to empty, including the error the page had set itself.
TEST_F(FieldEditorPreferencePageTest, RelativeTemplatePathMakesThePageInvalid) {
    page.setErrorMessage("Source is empty");
    type("template", "templates/page.html");
    EXPECT_FALSE(page.isValid());
    EXPECT_EQ(page.errorMessage(), "Value must be an absolute path.");
    EXPECT_FALSE(page.findChild<QPushButton*>("applyButton")->isEnabled());

    type("template", "/abs/page.html");
    EXPECT_TRUE(page.isValid());
    EXPECT_EQ(page.errorMessage(), "");
    EXPECT_TRUE(page.findChild<QPushButton*>("applyButton")->isEnabled());
}

// Unlike the previous test, an edit that never makes an editor invalid leaves the page's own error
// in place.
TEST_F(FieldEditorPreferencePageTest, EditingKeepsAnErrorThePageSetItself) {
    page.setErrorMessage("Source is empty");
    type("filter", "*.txt");
    EXPECT_EQ(page.errorMessage(), "Source is empty");
}

// Typing and then deleting shows that an empty template path counts as valid.
TEST_F(FieldEditorPreferencePageTest, EmptyTemplatePathIsAllowed) {
    type("template", "relative");
    text("template")->selectAll();
    QTest::keyClick(text("template"), Qt::Key_Backspace);
    EXPECT_EQ(text("template")->text(), "");
    EXPECT_TRUE(page.isValid());
}

} // namespace

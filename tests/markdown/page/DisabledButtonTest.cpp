/*
 * Checks the DisabledButton guard, which disables a push button while it lives and, when that
 * button had the focus, parks the focus on a FocusHolder child of the window rather than letting
 * it pass to the next button. The first tests drive the guard directly in a bare window and in a
 * dialog, and check where the focus and Tab go during the guard's life and after it ends. The key
 * tests build the program's main window, start a batch or study conversion, and press a key from a
 * timer while the handler still keeps its button disabled. They then check that no other button
 * was pressed, nothing typed was lost, and Escape still closes the window.
 */
#include "markdown/page/DisabledButton.h"

#include "markdown/convert/Convert.h"
#include "markdown/page/MarkdownPage.h"
#include "markdown/page/StudyPage.h"
#include "markdown/window/MainWindow.h"
#include "markdown/window/TrayWindow.h"
#include "prefs/FocusHolder.h"
#include "prefs/StringFieldEditor.h"
#include "support/ProgramEngineWait.h"
#include "support/ProgramWindow.h"
#include "support/ScopedSettingsModule.h"
#include "support/TempTree.h"
#include "support/TypedBatch.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using markdown::page::DisabledButton;
using prefs::FocusHolder;

// A window with a text field, the button and the button after it, in that
// focus order, as a page's field and its button row.
class DisabledButtonTest : public ::testing::Test {
protected:
    // Qt's default tab chain follows the order in which children are created, so creating field,
    // button and next in that order makes them neighbours for Tab; the Tab test depends on this.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* row = new QHBoxLayout(window.get());
        field = new QLineEdit(window.get());
        button = new QPushButton(QStringLiteral("&Convert"), window.get());
        next = new QPushButton(QStringLiteral("Restore &Defaults"), window.get());
        row->addWidget(field);
        row->addWidget(button);
        row->addWidget(next);
        window->show();
    }

    QWidget* focused() const { return window->focusWidget(); }
    // The guard adds the FocusHolder as a child of the window; this returns nullptr while there is
    // none.
    QWidget* holder() const { return window->findChild<FocusHolder*>(); }

    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    // A QPointer, because one case deletes the button inside the guard's scope: the pointer then
    // reads null, and the test checks that before touching the button again.
    QPointer<QPushButton> button;
    QPushButton* next = nullptr;
};

// What happens between the moment the guard disables the button and the guard's destruction.
enum class Meanwhile { Nothing, UserFocusesTheField, ButtonIsDestroyed };

struct FocusCase {
    const char* name;
    bool buttonFocusedBefore; // otherwise the field has the focus
    Meanwhile meanwhile;
    const char* focusedAfter; // "button", "holder" or "field"
};

// Lets gtest print the case's name in its messages instead of the raw bytes of the struct.
void PrintTo(const FocusCase& c, std::ostream* out) {
    *out << c.name;
}

class DisabledButtonFocusTest : public DisabledButtonTest, public ::testing::WithParamInterface<FocusCase> {
protected:
    // Maps the expected-focus string of a case to a widget; any string other than "button" or
    // "holder" gives the field.
    QWidget* named(const std::string& name) const {
        if (name == "button") {
            return button;
        }
        if (name == "holder") {
            return holder();
        }
        return field;
    }
};

TEST_P(DisabledButtonFocusTest, FocusWaitsOutOfReachOfTheNextButtonAndComesBack) {
    const FocusCase& c = GetParam();
    (c.buttonFocusedBefore ? static_cast<QWidget*>(button) : field)->setFocus();
    {
        // The inner block limits the guard's life, so the button is re-enabled and the focus
        // restored before the checks that follow the block.
        const DisabledButton disabled(button);
        EXPECT_FALSE(button->isEnabled());
        // Checked in every case, whether or not the button had the focus when it was disabled.
        EXPECT_NE(focused(), next) << "the focus was handed to the next button";
        if (c.buttonFocusedBefore) {
            EXPECT_NE(holder(), nullptr);
            EXPECT_EQ(focused(), holder());
        }
        switch (c.meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::UserFocusesTheField:
            field->setFocus();
            break;
        case Meanwhile::ButtonIsDestroyed:
            // The button goes away while the guard still refers to it; the last case expects the
            // guard's destructor to leave the focus on the holder.
            delete button;
            break;
        }
    }
    // After the button is deleted the QPointer is null, so the enabled state is checked only for a
    // button that still exists.
    if (button) {
        EXPECT_TRUE(button->isEnabled());
    }
    // For example, in the user-moved case the field was focused inside the block, so the guard
    // must not take the focus back to the button.
    EXPECT_EQ(focused(), named(c.focusedAfter));
}

TEST_F(DisabledButtonTest, TabFromTheWaitingFocusGoesOnFromTheButtonsPlace) {
    // The window is made active so that key clicks sent through its window handle reach its focus
    // widget; the wait gives up after 5000 ms.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 5000));
    button->setFocus();
    const DisabledButton disabled(button);
    // Tab from the holder lands on the next button, and Backtab from there skips the disabled
    // button and reaches the field, so the holder sits where the button stood in the tab chain.
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(focused(), next);
    QTest::keyClick(window->windowHandle(), Qt::Key_Backtab);
    EXPECT_EQ(focused(), field) << "the disabled button is passed over";
}

// A dialog shown again moves a focus it finds on a widget that takes none
// to its default button, where the next Enter would close it: the holder
// takes the focus back instead, and Enter there presses nothing.
TEST(FocusHolderInADialog, ADialogShownAgainLeavesTheFocusWithTheHolder) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QWidget(&dialog);
    auto* rowLayout = new QHBoxLayout(row);
    auto* convert = new QPushButton(QStringLiteral("&Convert"), row);
    auto* next = new QPushButton(QStringLiteral(" C&opy "), row);
    rowLayout->addWidget(convert);
    rowLayout->addWidget(next);
    layout->addWidget(row);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    layout->addWidget(ok);
    // Receives the text of every clicked button; the test expects it to stay empty.
    std::vector<std::string> pressed;
    for (QPushButton* button : {convert, next, ok}) {
        QObject::connect(button, &QPushButton::clicked, button,
                         [&pressed, button] { pressed.push_back(button->text().toStdString()); });
    }
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 5000));
    // The focus is given to the button with a Tab reason, as keyboard navigation would give it.
    convert->setFocus(Qt::TabFocusReason);
    const DisabledButton disabled(convert);
    ASSERT_EQ(dialog.focusWidget(), dialog.findChild<FocusHolder*>());

    // Hiding and showing the dialog again is the step that would move a focus found on a widget
    // that takes none to the default OK button.
    dialog.hide();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 5000));
    // Return goes to the dialog's window, and so to its focus, which must still be the holder.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);

    EXPECT_EQ(dialog.focusWidget(), dialog.findChild<FocusHolder*>());
    EXPECT_EQ(pressed, std::vector<std::string>{});
    EXPECT_TRUE(dialog.isVisible());
}

// The name generator takes each case's name, which is why those names are written as single
// CamelCase identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisabledButtonFocusTest,
    ::testing::Values(FocusCase{"TheFocusedButtonHasTheFocusBackAtTheEnd", true, Meanwhile::Nothing,
                                "button"},
                      FocusCase{"AFocusThatTheUserMovedMeanwhileStaysWhereTheUserPutIt", true,
                                Meanwhile::UserFocusesTheField, "field"},
                      FocusCase{"AButtonWithoutTheFocusDoesNotTakeIt", false, Meanwhile::Nothing, "field"},
                      FocusCase{"AButtonDestroyedMeanwhileLeavesTheFocusWaitingWhereNoKeyPressesAnything",
                                true, Meanwhile::ButtonIsDestroyed, "holder"}),
    [](const ::testing::TestParamInfo<FocusCase>& row) { return std::string(row.param.name); });

// A key pressed in the program's window while a page's button is disabled
// for its handler.
enum class Scene {
    // The batch page's "&Convert" clicked with the mouse on five files.
    Batch,
    // The study page's "&Convert" pressed with Enter on a slow text.
    StudyConversion,
    // The same once the window was hidden and shown from the tray with an
    // empty result, which disables " C&opy ".
    StudyConversionWithCopyDisabled,
    // The same, the window hidden and shown from the tray during the
    // conversion, just before the key.
    StudyConversionWithTheWindowHiddenAndShown,
};

struct KeyCase {
    const char* name;
    Scene scene;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool windowOpenAfter; // false: the key cancelled the window, as Escape does anywhere
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs the real program window with a temporary settings module, a temporary folder tree and a
// wait on the conversion engine; a timer presses the row's key while the handler is still running.
class KeyWhileAButtonIsDisabledTest : public ::testing::TestWithParam<KeyCase> {
protected:
    // The window must be active for key clicks sent to its window handle to reach its focus
    // widget.
    void SetUp() override {
        window.create();
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
    }

    // Notes every push button's press from now on.
    void recordPresses() {
        // Connects only the buttons that exist at this call; the object name is recorded, so the
        // expectations list names such as "convertButton".
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            QObject::connect(button, &QPushButton::clicked, button,
                             [this, button] { pressed.push_back(button->objectName().toStdString()); });
        }
    }
    // The key as the keyboard sends it: to the window, which hands it to
    // its focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }
    // The key of the row, during the handler; notes what it met.
    void pressTheKey() {
        const KeyCase& c = GetParam();
        if (c.scene == Scene::StudyConversionWithTheWindowHiddenAndShown) {
            tray.toggleWindow();
            // Records whether the tray really hid the window, so that scene can later prove the
            // hide happened.
            hiddenMeanwhile = !window.isVisible();
            tray.showWindow();
        }
        // Kept only for the failure messages; it is empty when the window has no focus widget.
        focusAtTheKey =
            window.focusWidget() != nullptr ? window.focusWidget()->objectName().toStdString() : "";
        press(c.key, c.modifiers);
    }

    std::vector<std::string> pressed;
    std::string focusAtTheKey;
    bool hiddenMeanwhile = false;
    // Members are built in declaration order: window binds to program's window, so program must be
    // declared before it, and tray is built last from that window's parent shell.
    support::ScopedSettingsModule settings;
    support::TempTree tree;
    support::ProgramEngineWait engineWait;
    support::ProgramWindow program;
    markdown::window::MainWindow& window = program.window();
    markdown::window::TrayWindow tray{window.parentShell()};
};

TEST_P(KeyWhileAButtonIsDisabledTest, PressesNoButtonAndLosesNothingTyped) {
    const KeyCase& c = GetParam();
    if (c.scene == Scene::Batch) {
        // Five source files keep the batch running long enough for the timer to fire during it.
        for (const char* name : {"1", "2", "3", "4", "5"}) {
            tree.file(std::string("src/") + name + ".md", std::string("# File ") + name);
        }
        const std::string dest = tree.folder("dest");
        markdown::page::MarkdownPage* page = markdown::page::batchPage();
        ASSERT_NE(page, nullptr);
        // The user's folders and filter, typed and not applied.
        const std::pair<const char*, std::string> typed[] = {{"sourceDirectory", tree.path("src")},
                                                             {"fileNameFilter", "*.md"},
                                                             {"destinationDirectory", dest}};
        for (const auto& [key, value] : typed) {
            support::stringEditor(*page, key).setStringValue(QString::fromStdString(value));
        }
        // Presses are recorded only after the fields are typed, so the only press expected is the
        // mouse click on Convert.
        recordPresses();
        bool convertingAtTheKey = false;
        support::ProgramEngineWait::insideApplicationLoop([&] {
            // During the wait of the second file's report.
            QTimer::singleShot(1500, page, [&] {
                // Sampled just before the key, so the test can tell that the key arrived while the
                // handler still kept Convert disabled.
                convertingAtTheKey = !page->convertButton()->isEnabled();
                pressTheKey();
            });
            // The timer is scheduled before the click, because the click only returns once the
            // batch handler ends.
            QTest::mouseClick(page->convertButton(), Qt::LeftButton);
        });

        EXPECT_TRUE(convertingAtTheKey);
        EXPECT_EQ(pressed, std::vector<std::string>{"convertButton"})
            << "focus at the key: " << focusAtTheKey;
        EXPECT_EQ(!window.isClosed(), c.windowOpenAfter);
        if (!c.windowOpenAfter) {
            // Escape closed the window without applying the typed fields, so the settings file was
            // never written and read gives no value.
            EXPECT_FALSE(settings.read(markdown::config::configPath())) << "the window saved nothing";
            return;
        }
        for (const char* name : {"1", "2", "3", "4", "5"}) {
            EXPECT_TRUE(std::filesystem::exists(dest + "/" + name + ".html")) << name;
        }
        for (const auto& [key, value] : typed) {
            EXPECT_EQ(support::stringEditor(*page, key).stringValue().toStdString(), value) << key;
        }
        // OK applies and saves the typed fields; each must then appear in the saved text as a
        // "key=value" line followed by a newline.
        window.button(markdown::window::MainWindow::OkId)->click();
        const std::string saved = settings.read(markdown::config::configPath()).value_or("");
        for (const auto& [key, value] : typed) {
            EXPECT_NE(saved.find(key + ("=" + value) + "\n"), std::string::npos) << saved;
        }
        return;
    }

    window.showNode(*program.manager().find("Study"));
    auto* study = dynamic_cast<markdown::page::StudyPage*>(window.currentPage());
    ASSERT_NE(study, nullptr);
    // Takes the engine a while (see StudyPageTest).
    const QString source(40'000, '[');
    study->sourceText()->setPlainText(source);
    // Hiding and showing the window from the tray while the result is still empty leaves " C&opy "
    // disabled, which this scene needs.
    if (c.scene == Scene::StudyConversionWithCopyDisabled) {
        tray.toggleWindow();
        tray.showWindow();
        ASSERT_FALSE(study->copyButton()->isEnabled());
    }
    QPushButton* convert = study->convertButton();
    // Convert gets the focus as Tab would give it, so the Return below presses it from the
    // keyboard.
    convert->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(window.focusWidget(), convert);
    recordPresses();
    bool convertingAtTheKey = false;
    support::ProgramEngineWait::insideApplicationLoop([&] {
        // 100 ms after the Return the conversion of the long source is still running, which
        // convertingAtTheKey confirms.
        QTimer::singleShot(100, study, [&] {
            convertingAtTheKey = !convert->isEnabled();
            pressTheKey();
        });
        press(Qt::Key_Return);
    });

    EXPECT_TRUE(convertingAtTheKey);
    if (c.scene == Scene::StudyConversionWithTheWindowHiddenAndShown) {
        EXPECT_TRUE(hiddenMeanwhile);
    }
    EXPECT_EQ(pressed, std::vector<std::string>{"convertButton"}) << "focus at the key: " << focusAtTheKey;
    // Keys such as Space or Enter must not have reached the source box, so its text is still the
    // 40 000 characters that were set.
    EXPECT_TRUE(study->sourceText()->toPlainText() == source)
        << "the source box holds " << study->sourceText()->toPlainText().size() << " characters";
    EXPECT_EQ(!window.isClosed(), c.windowOpenAfter);
    // When the window stayed open, the conversion ran to its end with an empty template, and the
    // focus came back to Convert.
    if (c.windowOpenAfter && !window.isClosed()) {
        EXPECT_TRUE(study->resultText()->toPlainText().toStdString() ==
                    markdown::convert::convertDocument(source.toStdString(), ""));
        EXPECT_EQ(window.focusWidget(), convert);
    }
}

// Short names that keep the table of cases below readable.
constexpr auto keypad = Qt::KeypadModifier;
constexpr auto none = Qt::NoModifier;

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyWhileAButtonIsDisabledTest,
    ::testing::Values(
        KeyCase{"EnterDuringABatchStartedWithTheMouseKeepsTheFieldsAndTheSettings", Scene::Batch,
                Qt::Key_Return, none, true},
        KeyCase{"KeypadEnterDuringABatchKeepsTheFieldsAndTheSettings", Scene::Batch, Qt::Key_Enter, keypad,
                true},
        KeyCase{"SpaceDuringABatchKeepsTheFieldsAndTheSettings", Scene::Batch, Qt::Key_Space, none, true},
        KeyCase{"EscapeDuringABatchCancelsTheWindowAsAnywhere", Scene::Batch, Qt::Key_Escape, none, false},
        KeyCase{"EnterDuringAStudyConversionKeepsTheSource", Scene::StudyConversion, Qt::Key_Return, none,
                true},
        KeyCase{"EnterDuringAStudyConversionWithCopyDisabledKeepsTheSource",
                Scene::StudyConversionWithCopyDisabled, Qt::Key_Return, none, true},
        KeyCase{"KeypadEnterDuringAStudyConversionWithCopyDisabledKeepsTheSource",
                Scene::StudyConversionWithCopyDisabled, Qt::Key_Enter, keypad, true},
        KeyCase{"SpaceDuringAStudyConversionWithCopyDisabledKeepsTheSource",
                Scene::StudyConversionWithCopyDisabled, Qt::Key_Space, none, true},
        KeyCase{"EnterAfterTheWindowWasHiddenAndShownFromTheTrayDuringAStudyConversionKeepsTheSource",
                Scene::StudyConversionWithTheWindowHiddenAndShown, Qt::Key_Return, none, true},
        KeyCase{"EscapeDuringAStudyConversionCancelsTheWindowAsAnywhere", Scene::StudyConversion,
                Qt::Key_Escape, none, false}),
    [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

} // namespace

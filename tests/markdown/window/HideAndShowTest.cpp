// The program's window hidden and shown again from the tray, then a key:
// the focus is where it was before the window hid, and the key presses
// only the button that had it (or nothing, where it waited for a disabled
// one), on each page, idle, during a batch and during a conversion.
//
// The platform moves the focus when the tray's menu closes over the hidden
// window: HideAndShowOnScreen runs the table again in children on X
// displays of their own, where the menu of a real notification area is
// clicked with xdotool.
#include "markdown/page/MarkdownPage.h"
#include "markdown/page/StudyPage.h"
#include "markdown/window/MainWindow.h"
#include "markdown/window/TrayWindow.h"
#include "prefs/FocusHolder.h"
#include "prefs/PreferenceManager.h"
#include "prefs/PreferenceNode.h"
#include "prefs/StringFieldEditor.h"
#include "support/OnScreenRun.h"
#include "support/ProgramEngineWait.h"
#include "support/ProgramWindow.h"
#include "support/ScopedSettingsModule.h"
#include "support/ScreenClicks.h"
#include "support/TempTree.h"
#include "support/TypedBatch.h"

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using markdown::window::MainWindow;

const char* const childVariable = "PELLORA_HIDE_SHOW_SCREEN_CHILD";

// The run on the X display with a notification area.
bool onScreen() {
    return qEnvironmentVariableIsSet(childVariable);
}

enum class State {
    Idle,
    // The batch page's "&Convert" clicked with the mouse on three files.
    Batch,
    // The study page's "&Convert" pressed with Enter on a slow text.
    Conversion,
};

// The on-screen run of one state runs that state's rows only.
const char* const stateVariable = "PELLORA_HIDE_SHOW_STATE";

const char* stateName(State state) {
    switch (state) {
    case State::Idle:
        return "Idle";
    case State::Batch:
        return "Batch";
    case State::Conversion:
        return "Conversion";
    }
    return "";
}

struct HideShowCase {
    const char* name;
    const char* page; // shown when the window hides
    State state;
    // The control with the focus: a push button's name, or "pageTree".
    const char* focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* pressed; // the button the key pressed, or "" for none
};

void PrintTo(const HideShowCase& c, std::ostream* out) {
    *out << c.name;
}

class HideAndShowTest : public ::testing::TestWithParam<HideShowCase> {
protected:
    void SetUp() override {
        if (onScreen() && qEnvironmentVariable(stateVariable) != stateName(GetParam().state)) {
            GTEST_SKIP() << "another state's run";
        }
        if (onScreen()) {
            ASSERT_TRUE(support::waitForTheIconInTheTray(*tray.trayItem()))
                << "no notification area on this display, or the icon never reached it";
        }
        window.create();
        window.show();
        // On a display, once the window is there, as a click would.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
    }

    QWidget* control(const std::string& name) const {
        return name == "pageTree" ? window.findChild<QWidget*>("pageTree")
                                  : static_cast<QWidget*>(visibleButton(name));
    }
    // The button of that name on the page shown, or of the window's row.
    QPushButton* visibleButton(const std::string& name) const {
        for (QPushButton* button : window.findChildren<QPushButton*>(QString::fromStdString(name))) {
            if (button->isVisibleTo(&window)) {
                return button;
            }
        }
        throw std::logic_error("no button " + name);
    }
    // The page of the row, chosen in the tree as the user does.
    void choosePage(const std::string& page) {
        auto* tree = window.findChild<QTreeWidget*>("pageTree");
        const auto items = tree->findItems(QString::fromStdString(page), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        tree->setCurrentItem(items.front());
        ASSERT_EQ(window.currentNode()->label(), page);
    }
    // Page and focus of the row, unless the state already gave them.
    void focusTheRowsControl() {
        const HideShowCase& c = GetParam();
        if (window.currentNode()->label() != c.page) {
            choosePage(c.page);
        }
        QWidget* focus = control(c.focus);
        if (prefs::FocusHolder::standsFor(window.focusWidget()) != focus) {
            focus->setFocus(Qt::TabFocusReason);
        }
    }
    void recordPresses() {
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            QObject::connect(button, &QPushButton::clicked, button,
                             [this, button] { pressed.push_back(button->objectName().toStdString()); });
        }
    }
    static std::string nameOf(const QWidget* widget) {
        return widget != nullptr ? widget->objectName().toStdString() : "(none)";
    }
    // The item chosen in the tray's menu as a click does it: the item acts,
    // then the menu closes, and the platform settles.
    void chooseFromTheTrayMenu(QAction* item) {
        QMenu* menu = tray.menu();
        if (onScreen()) {
            ASSERT_NO_FATAL_FAILURE(support::chooseInTheTrayMenu(*tray.trayItem(), *menu, *item));
            ASSERT_TRUE(support::waitFor([menu] { return !menu->isVisible(); }));
        } else {
            menu->popup(QPoint(0, 0));
            item->trigger();
            menu->hide();
        }
        QTest::qWait(200);
    }
    // Hide and Show from the tray, then the row's key; notes the focus
    // before and after.
    void hideShowAndPress() {
        const HideShowCase& c = GetParam();
        focusTheRowsControl();
        focusBefore = nameOf(prefs::FocusHolder::standsFor(window.focusWidget()));
        busyAtTheKey = busy();
        chooseFromTheTrayMenu(tray.showItem());
        hidden = !window.isVisible();
        chooseFromTheTrayMenu(tray.showItem());
        focusAfter = nameOf(prefs::FocusHolder::standsFor(window.focusWidget()));
        QTest::keyClick(window.windowHandle(), c.key, c.modifiers);
    }
    bool busy() {
        const HideShowCase& c = GetParam();
        if (c.state == State::Batch) {
            return !markdown::page::batchPage()->convertButton()->isEnabled();
        }
        if (c.state == State::Conversion) {
            return !study()->convertButton()->isEnabled();
        }
        return true;
    }
    markdown::page::StudyPage* study() {
        prefs::PreferenceNode* node = program.manager().find("Study");
        return node != nullptr ? dynamic_cast<markdown::page::StudyPage*>(node->page()) : nullptr;
    }

    std::vector<std::string> pressed;
    std::string focusBefore;
    std::string focusAfter;
    bool hidden = false;
    bool busyAtTheKey = false;
    support::ScopedSettingsModule settings;
    support::TempTree tree;
    support::ProgramEngineWait engineWait;
    support::ProgramWindow program;
    MainWindow& window = program.window();
    markdown::window::TrayWindow tray{window.parentShell()};
};

TEST_P(HideAndShowTest, TheFocusComesBackAndTheKeyPressesOnlyWhatWasFocused) {
    const HideShowCase& c = GetParam();
    const QString source = c.state == State::Conversion ? QString(50'000, '[') : QStringLiteral("# Kept");
    switch (c.state) {
    case State::Idle: {
        if (std::string(c.focus) == "copyButton") {
            // Converted and copied: " C&opy " took the focus with the click.
            choosePage("Study");
            study()->sourceText()->setPlainText(source);
            QTest::mouseClick(study()->convertButton(), Qt::LeftButton);
            QTest::mouseClick(study()->copyButton(), Qt::LeftButton);
        }
        recordPresses();
        hideShowAndPress();
        break;
    }
    case State::Batch: {
        markdown::page::MarkdownPage* page = markdown::page::batchPage();
        ASSERT_NE(page, nullptr);
        support::typeABatch(*page, tree, 3);
        recordPresses();
        support::ProgramEngineWait::insideApplicationLoop([&] {
            // During the first file's report.
            QTimer::singleShot(300, page, [this] { hideShowAndPress(); });
            QTest::mouseClick(page->convertButton(), Qt::LeftButton);
        });
        break;
    }
    case State::Conversion: {
        choosePage("Study");
        study()->sourceText()->setPlainText(source);
        study()->convertButton()->setFocus(Qt::TabFocusReason);
        recordPresses();
        support::ProgramEngineWait::insideApplicationLoop([&] {
            QTimer::singleShot(100, &window, [this] { hideShowAndPress(); });
            QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        });
        break;
    }
    }

    EXPECT_TRUE(hidden);
    EXPECT_TRUE(busyAtTheKey) << "the batch or the conversion had ended before the key";
    EXPECT_EQ(focusBefore, c.focus);
    EXPECT_EQ(focusAfter, focusBefore);
    std::vector<std::string> expected;
    if (c.state == State::Batch) {
        expected.emplace_back("convertButton");
    }
    if (c.state == State::Conversion) {
        expected.emplace_back("convertButton");
    }
    if (*c.pressed != '\0') {
        expected.emplace_back(c.pressed);
    }
    // (A handler's own press is noted once the handler has ended.)
    std::sort(pressed.begin(), pressed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pressed, expected);
    if (markdown::page::StudyPage* page = study()) {
        EXPECT_TRUE(page->sourceText()->toPlainText() == source) << "the source box was emptied";
    }
    EXPECT_EQ(window.currentNode()->label(), c.page);
}

constexpr auto keypad = Qt::KeypadModifier;
constexpr auto none = Qt::NoModifier;

INSTANTIATE_TEST_SUITE_P(
    Cases, HideAndShowTest,
    ::testing::Values(HideShowCase{"ReturnOnOkPressesOk", "Markdown", State::Idle, "okButton", Qt::Key_Return,
                                   none, "okButton"},
                      HideShowCase{"KeypadEnterOnOkPressesOk", "Markdown", State::Idle, "okButton",
                                   Qt::Key_Enter, keypad, "okButton"},
                      HideShowCase{"SpaceOnOkPressesOk", "Markdown", State::Idle, "okButton", Qt::Key_Space,
                                   none, "okButton"},
                      HideShowCase{"ReturnOnCopyAfterACopyCopiesAgainAndKeepsTheSource", "Study", State::Idle,
                                   "copyButton", Qt::Key_Return, none, "copyButton"},
                      HideShowCase{"KeypadEnterOnCopyCopiesAgain", "Study", State::Idle, "copyButton",
                                   Qt::Key_Enter, keypad, "copyButton"},
                      HideShowCase{"SpaceOnCopyCopiesAgain", "Study", State::Idle, "copyButton",
                                   Qt::Key_Space, none, "copyButton"},
                      HideShowCase{"ReturnOnHomeOfTheProductsPagePressesHome", "Products", State::Idle,
                                   "homeButton", Qt::Key_Return, none, "homeButton"},
                      HideShowCase{"ReturnOnThePageTreeOpensThePageAndPressesNothing", "About", State::Idle,
                                   "pageTree", Qt::Key_Return, none, ""},
                      HideShowCase{"ReturnDuringABatchStartedWithTheMousePressesNothing", "Markdown",
                                   State::Batch, "convertButton", Qt::Key_Return, none, ""},
                      HideShowCase{"KeypadEnterDuringABatchPressesNothing", "Markdown", State::Batch,
                                   "convertButton", Qt::Key_Enter, keypad, ""},
                      HideShowCase{"SpaceDuringABatchPressesNothing", "Markdown", State::Batch,
                                   "convertButton", Qt::Key_Space, none, ""},
                      HideShowCase{"ReturnOnThePageTreeDuringABatchPressesNothing", "About", State::Batch,
                                   "pageTree", Qt::Key_Return, none, ""},
                      HideShowCase{"ReturnOnHomeOfTheProductsPageDuringABatchPressesHome", "Products",
                                   State::Batch, "homeButton", Qt::Key_Return, none, "homeButton"},
                      HideShowCase{"ReturnDuringAConversionPressesNothing", "Study", State::Conversion,
                                   "convertButton", Qt::Key_Return, none, ""},
                      HideShowCase{"KeypadEnterDuringAConversionPressesNothing", "Study", State::Conversion,
                                   "convertButton", Qt::Key_Enter, keypad, ""},
                      HideShowCase{"SpaceDuringAConversionPressesNothing", "Study", State::Conversion,
                                   "convertButton", Qt::Key_Space, none, ""},
                      HideShowCase{"ReturnOnHomeOfTheAboutPageDuringAConversionPressesHome", "About",
                                   State::Conversion, "homeButton", Qt::Key_Return, none, "homeButton"}),
    [](const ::testing::TestParamInfo<HideShowCase>& row) { return std::string(row.param.name); });

// The table above in the real window on an X display of its own, its tray
// menu clicked in a real notification area; one run for each state.
class HideAndShowOnScreen : public ::testing::TestWithParam<State> {};

TEST_P(HideAndShowOnScreen, TheFocusComesBackInTheRealWindow) {
    if (onScreen()) {
        GTEST_SKIP() << "this is the on-screen run itself";
    }
    support::expectPassingOnOwnScreen("Cases/HideAndShowTest.*",
                                      {{childVariable, "1"}, {stateVariable, stateName(GetParam())}});
}

INSTANTIATE_TEST_SUITE_P(States, HideAndShowOnScreen,
                         ::testing::Values(State::Idle, State::Batch, State::Conversion),
                         [](const ::testing::TestParamInfo<State>& row) {
                             return std::string(stateName(row.param));
                         });

} // namespace

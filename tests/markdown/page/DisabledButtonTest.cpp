#include "markdown/page/DisabledButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace {

using markdown::page::DisabledButton;

// A window with a text field, the button and the button after it, in that
// focus order, as a page's field and its button row.
class DisabledButtonTest : public ::testing::Test {
protected:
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

    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    QPointer<QPushButton> button;
    QPushButton* next = nullptr;
};

enum class Meanwhile { Nothing, UserFocusesTheField, ButtonIsDestroyed };

struct FocusCase {
    const char* name;
    bool buttonFocusedBefore; // otherwise the field has the focus
    Meanwhile meanwhile;
    const char* focusedAfter; // "button", "next" or "field"
};

void PrintTo(const FocusCase& c, std::ostream* out) {
    *out << c.name;
}

class DisabledButtonFocusTest : public DisabledButtonTest, public ::testing::WithParamInterface<FocusCase> {
protected:
    QWidget* named(const std::string& name) const {
        if (name == "button") {
            return button;
        }
        if (name == "next") {
            return next;
        }
        return field;
    }
};

TEST_P(DisabledButtonFocusTest, FocusHandedOnByTheDisablingComesBack) {
    const FocusCase& c = GetParam();
    (c.buttonFocusedBefore ? static_cast<QWidget*>(button) : field)->setFocus();
    {
        const DisabledButton disabled(button);
        if (c.buttonFocusedBefore) {
            EXPECT_EQ(focused(), next) << "the disabling handed the focus on";
        }
        switch (c.meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::UserFocusesTheField:
            field->setFocus();
            break;
        case Meanwhile::ButtonIsDestroyed:
            delete button;
            break;
        }
    }
    EXPECT_EQ(focused(), named(c.focusedAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisabledButtonFocusTest,
    ::testing::Values(FocusCase{"TheFocusedButtonHasTheFocusBackAtTheEnd", true, Meanwhile::Nothing,
                                "button"},
                      FocusCase{"AFocusThatTheUserMovedMeanwhileStaysWhereTheUserPutIt", true,
                                Meanwhile::UserFocusesTheField, "field"},
                      FocusCase{"AButtonWithoutTheFocusDoesNotTakeIt", false, Meanwhile::Nothing, "field"},
                      FocusCase{"AButtonDestroyedMeanwhileLeavesTheFocusWhereItWasHanded", true,
                                Meanwhile::ButtonIsDestroyed, "next"}),
    [](const ::testing::TestParamInfo<FocusCase>& row) { return std::string(row.param.name); });

} // namespace

// Keeps a push button disabled for the length of a handler: disabled when
// made, enabled again when the scope is left, however it is left. A button
// destroyed meanwhile is left alone.
//
// A focused button keeps its focus out of reach of the next control (on the
// batch page "Restore &Defaults", where an Enter during the batch would
// reset every field) and has it back at the end, unless it was moved
// elsewhere meanwhile (prefs::FocusHolder).
#pragma once

#include "prefs/FocusHolder.h"

#include <QPointer>
#include <QPushButton>

namespace markdown::page {

class DisabledButton {
public:
    explicit DisabledButton(QPushButton* button) : button_(button) {
        if (button_) {
            prefs::FocusHolder::setEnabled(button_, false);
        }
    }
    ~DisabledButton() {
        if (button_) {
            prefs::FocusHolder::setEnabled(button_, true);
        }
    }
    DisabledButton(const DisabledButton&) = delete;
    DisabledButton& operator=(const DisabledButton&) = delete;

private:
    QPointer<QPushButton> button_;
};

} // namespace markdown::page

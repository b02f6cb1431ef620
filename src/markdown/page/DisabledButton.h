// Keeps a push button disabled for the length of a handler: disabled when
// made, enabled again when the scope is left, however it is left. A button
// destroyed meanwhile is left alone.
//
// Disabling the focused button hands the focus on to the next control (on
// the batch page "Restore &Defaults", where the next Enter would reset every
// field), so the focus comes back to the button with it, unless it was moved
// elsewhere meanwhile.
#pragma once

#include <QPointer>
#include <QPushButton>

namespace markdown::page {

class DisabledButton {
public:
    explicit DisabledButton(QPushButton* button) : button_(button) {
        if (button_) {
            // The window's focus widget, which is kept while the window is
            // not the active one.
            const bool focused = button_->window()->focusWidget() == button_;
            button_->setEnabled(false);
            if (focused) {
                handedTo_ = button_->window()->focusWidget();
                focusHandedOn_ = true;
            }
        }
    }
    ~DisabledButton() {
        if (button_) {
            button_->setEnabled(true);
            if (focusHandedOn_ && button_->window()->focusWidget() == handedTo_) {
                button_->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    DisabledButton(const DisabledButton&) = delete;
    DisabledButton& operator=(const DisabledButton&) = delete;

private:
    QPointer<QPushButton> button_;
    // Where the disabling put the focus (nothing: no control took it).
    QPointer<QWidget> handedTo_;
    bool focusHandedOn_ = false;
};

} // namespace markdown::page

// Keeps a push button disabled for the length of a handler: disabled when
// made, enabled again when the scope is left, however it is left. A button
// destroyed meanwhile is left alone.
#pragma once

#include <QPointer>
#include <QPushButton>

namespace markdown::page {

class DisabledButton {
public:
    explicit DisabledButton(QPushButton* button) : button_(button) {
        if (button_) {
            button_->setEnabled(false);
        }
    }
    ~DisabledButton() {
        if (button_) {
            button_->setEnabled(true);
        }
    }
    DisabledButton(const DisabledButton&) = delete;
    DisabledButton& operator=(const DisabledButton&) = delete;

private:
    QPointer<QPushButton> button_;
};

} // namespace markdown::page

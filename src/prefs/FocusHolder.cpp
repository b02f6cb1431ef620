#include "prefs/FocusHolder.h"

#include <QKeyEvent>
#include <QPushButton>

namespace prefs {

FocusHolder::FocusHolder(QWidget* row) : QWidget(row) {
    setObjectName("focusHolder");
    // Not a tab stop, and no room for a click, yet a window shown again
    // gives the focus back here: a dialog moves a focus it finds on a
    // widget without any focus policy to its default button (OK), where
    // the next Enter would close it.
    setFocusPolicy(Qt::ClickFocus);
    setGeometry(0, 0, 0, 0);
    // Shown with the row, or at once when the row already shows.
    show();
}

FocusHolder* FocusHolder::of(const QPushButton* button) {
    const QWidget* row = button->parentWidget();
    return row != nullptr ? row->findChild<FocusHolder*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void FocusHolder::setEnabled(QPushButton* button, bool enabled) {
    QWidget* row = button->parentWidget();
    // The window's focus widget, which is kept while the window is not the
    // active one.
    if (!enabled && row != nullptr && button->window()->focusWidget() == button) {
        holdFor(button);
    }
    button->setEnabled(enabled);
    FocusHolder* holder = enabled ? of(button) : nullptr;
    if (holder != nullptr && holder->heldFor_ == button) {
        holder->heldFor_ = nullptr;
        if (button->window()->focusWidget() == holder) {
            button->setFocus(Qt::OtherFocusReason);
        }
    }
}

void FocusHolder::holdFor(QPushButton* button) {
    QWidget* row = button->parentWidget();
    if (row == nullptr) {
        return;
    }
    FocusHolder* holder = of(button);
    if (holder == nullptr) {
        holder = new FocusHolder(row);
    }
    holder->heldFor_ = button;
    // Tab and Backtab go on from the button's place.
    QWidget::setTabOrder(button, holder);
    holder->setFocus(Qt::OtherFocusReason);
}

QWidget* FocusHolder::standsFor(QWidget* focus) {
    if (auto* holder = qobject_cast<FocusHolder*>(focus); holder != nullptr && holder->heldFor_ != nullptr) {
        return holder->heldFor_;
    }
    return focus;
}

void FocusHolder::giveFocus(QWidget* widget) {
    auto* button = qobject_cast<QPushButton*>(widget);
    if (button != nullptr && !button->isEnabled()) {
        holdFor(button);
    } else {
        widget->setFocus(Qt::OtherFocusReason);
    }
}

void FocusHolder::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Taken, so that it reaches no default button either.
        event->accept();
        break;
    default:
        QWidget::keyPressEvent(event);
        break;
    }
}

} // namespace prefs

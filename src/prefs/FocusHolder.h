// Where the focus of a push button waits while the button is disabled.
//
// Qt hands the focus of a button it disables on to the next control in the
// tab order: after the batch page's "&Convert" that is "Restore &Defaults",
// after the study page's "&Convert" " C&opy " or " Cl&ear ", after OK
// Cancel. The next Enter would then reset every field, empty the source box
// or throw the edits away. setEnabled() puts that focus here instead: an
// empty widget of the button's row where Enter and keypad Enter press
// nothing, not even the default button (Space does nothing, Escape and Tab
// work as anywhere), and gives the focus back to the button when the
// button is enabled again, unless the user moved it meanwhile.
#pragma once

#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QPushButton;

namespace prefs {

class FocusHolder : public QWidget {
    Q_OBJECT

public:
    // Enables or disables the button as QWidget::setEnabled() does, keeping
    // its focus as told above.
    static void setEnabled(QPushButton* button, bool enabled);

    // The control a focus stands for: the button whose focus a holder
    // keeps, else the widget itself (null stays null).
    static QWidget* standsFor(QWidget* focus);
    // Gives the widget the focus of its window, shown or not; a disabled
    // button's waits in the holder of its row, as after setEnabled().
    static void giveFocus(QWidget* widget);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit FocusHolder(QWidget* row);
    // The holder of the button's row; null while none was needed.
    static FocusHolder* of(const QPushButton* button);
    // Takes the button's focus.
    static void holdFor(QPushButton* button);

    // The button whose focus is held here.
    QPointer<QPushButton> heldFor_;
};

} // namespace prefs

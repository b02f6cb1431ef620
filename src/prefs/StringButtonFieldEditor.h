// A text field editor with a "Browse..." button at its right, for values
// the user may pick from a dialog.
#pragma once

#include "prefs/StringFieldEditor.h"

class QPushButton;

namespace prefs {

class StringButtonFieldEditor : public StringFieldEditor {
    Q_OBJECT

public:
    // The button is named after the preference followed by "Browse".
    StringButtonFieldEditor(std::string preferenceName, const QString& labelText, QWidget* parent);

    QPushButton* changeControl() const noexcept { return button_; }

    int numberOfControls() const override { return 3; }
    void fillIntoGrid(QGridLayout& grid, int row, int numColumns) override;

protected:
    // Asks the user for a new value; a null text when the user cancelled.
    virtual QString changePressed() = 0;
    // The path chosen in a file chooser (of folders, or of existing files)
    // that starts at the value; a null text when cancelled. The chooser is
    // modal to this window alone, so that the tray's menu still answers
    // (its Exit closes the chooser as its Cancel).
    QString chooseFromDialog(bool folders) const;

private:
    QPushButton* button_;
};

} // namespace prefs

// A field editor of a text value: a label and a one-line text box.
#pragma once

#include "prefs/FieldEditor.h"

class QLineEdit;

namespace prefs {

class StringFieldEditor : public FieldEditor {
    Q_OBJECT

public:
    // The text box is named after the preference, the label after the
    // preference followed by "Label".
    StringFieldEditor(std::string preferenceName, const QString& labelText, QWidget* parent);

    QString stringValue() const;
    // Shows the text as if the user had typed it.
    void setStringValue(const QString& value);

    QLineEdit* textControl() const noexcept { return text_; }
    QLabel* labelControl() const noexcept { return label_; }

    int numberOfControls() const override { return 2; }
    void fillIntoGrid(QGridLayout& grid, int row, int numColumns) override;

protected:
    void doLoad() override;
    void doLoadDefault() override;
    void doStore() override;

private:
    QLabel* label_;
    QLineEdit* text_;
};

} // namespace prefs

// A field editor of a switch: a check box whose text is the label.
#pragma once

#include "prefs/FieldEditor.h"

class QCheckBox;

namespace prefs {

class BooleanFieldEditor : public FieldEditor {
    Q_OBJECT

public:
    // The check box is named after the preference.
    BooleanFieldEditor(std::string preferenceName, const QString& labelText, QWidget* parent);

    bool booleanValue() const;
    QCheckBox* checkBox() const noexcept { return checkBox_; }

    int numberOfControls() const override { return 1; }
    void fillIntoGrid(QGridLayout& grid, int row, int numColumns) override;

protected:
    void doLoad() override;
    void doLoadDefault() override;
    void doStore() override;

private:
    QCheckBox* checkBox_;
};

} // namespace prefs

/*
 * Edits one boolean preference with a check box. doLoad and doLoadDefault copy the store's value
 * into the box, and doStore writes the box's state back.
 */
#include "prefs/BooleanFieldEditor.h"

#include "prefs/PreferenceStore.h"

#include <QCheckBox>
#include <QGridLayout>

namespace prefs {

BooleanFieldEditor::BooleanFieldEditor(std::string preferenceName, const QString& labelText, QWidget* parent)
    : FieldEditor(std::move(preferenceName), labelText, parent), checkBox_(new QCheckBox(labelText, parent)) {
    checkBox_->setObjectName(QString::fromStdString(this->preferenceName()));
    // clicked, unlike toggled, comes from the user only.
    connect(checkBox_, &QCheckBox::clicked, this, [this] { userChangedValue(); });
    // toggled also fires on the setChecked calls in doLoad and doLoadDefault, so valueChanged
    // follows loads as well as clicks.
    connect(checkBox_, &QCheckBox::toggled, this, [this] { emit valueChanged(); });
}

bool BooleanFieldEditor::booleanValue() const {
    return checkBox_->isChecked();
}

void BooleanFieldEditor::fillIntoGrid(QGridLayout& grid, int row, int numColumns) {
    // Spans at least one column, even when numColumns is zero or negative.
    grid.addWidget(checkBox_, row, 0, 1, std::max(1, numColumns));
}

void BooleanFieldEditor::doLoad() {
    checkBox_->setChecked(preferenceStore()->getBoolean(preferenceName()));
}

void BooleanFieldEditor::doLoadDefault() {
    checkBox_->setChecked(preferenceStore()->getDefaultBoolean(preferenceName()));
}

void BooleanFieldEditor::doStore() {
    preferenceStore()->setValue(preferenceName(), checkBox_->isChecked());
}

} // namespace prefs

/*
 * Binds a preference to a labelled line edit: loads fill the field from the store, storing writes
 * the text back, and the edit's signals feed the field editor.
 */
#include "prefs/StringFieldEditor.h"

#include "prefs/PreferenceStore.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace prefs {

StringFieldEditor::StringFieldEditor(std::string preferenceName, const QString& labelText, QWidget* parent)
    : FieldEditor(std::move(preferenceName), labelText, parent), label_(createLabel(parent)),
      text_(new QLineEdit(parent)) {
    text_->setObjectName(QString::fromStdString(this->preferenceName()));
    label_->setBuddy(text_);
    // textEdited fires only on typing, while textChanged also follows setText() from loads.
    connect(text_, &QLineEdit::textEdited, this, [this] { userChangedValue(); });
    connect(text_, &QLineEdit::textChanged, this, [this] { emit valueChanged(); });
}

QString StringFieldEditor::stringValue() const {
    return text_->text();
}

void StringFieldEditor::setStringValue(const QString& value) {
    text_->setText(value);
    // Calls userChangedValue() itself, unlike doLoad(), which calls setText() alone.
    userChangedValue();
}

void StringFieldEditor::fillIntoGrid(QGridLayout& grid, int row, int numColumns) {
    grid.addWidget(label_, row, 0);
    grid.addWidget(text_, row, 1, 1, std::max(1, numColumns - 1));
}

void StringFieldEditor::doLoad() {
    text_->setText(QString::fromStdString(preferenceStore()->getString(preferenceName())));
}

void StringFieldEditor::doLoadDefault() {
    text_->setText(QString::fromStdString(preferenceStore()->getDefaultString(preferenceName())));
}

void StringFieldEditor::doStore() {
    // setValue() removes the key when the text equals its default.
    preferenceStore()->setValue(preferenceName(), text_->text().toStdString());
}

} // namespace prefs

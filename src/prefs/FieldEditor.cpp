/*
 * Implements the load, default and store steps shared by every field editor, and each step does
 * nothing until a preference store is set. Subclasses supply the doLoad(), doLoadDefault() and
 * doStore() bodies.
 */
#include "prefs/FieldEditor.h"

#include "prefs/PreferenceStore.h"

#include <QLabel>

namespace prefs {

FieldEditor::FieldEditor(std::string preferenceName, const QString& labelText, QWidget* parent)
    : QObject(parent), preferenceName_(std::move(preferenceName)), labelText_(labelText) {}

FieldEditor::~FieldEditor() = default;

void FieldEditor::load() {
    if (store_ == nullptr) {
        return;
    }
    // Showing the stored value clears the default flag, so a later store() writes the shown value
    // instead of resetting the key.
    presentsDefault_ = false;
    doLoad();
}

void FieldEditor::loadDefault() {
    if (store_ == nullptr) {
        return;
    }
    presentsDefault_ = true;
    doLoadDefault();
}

void FieldEditor::store() {
    if (store_ == nullptr) {
        return;
    }
    // After loadDefault() with no user edit since, the key is reset rather than written, so it
    // keeps following the store's default.
    if (presentsDefault_) {
        store_->setToDefault(preferenceName_);
    } else {
        doStore();
    }
}

QLabel* FieldEditor::createLabel(QWidget* parent) const {
    auto* label = new QLabel(labelText_, parent);
    // A preference named "font" gets a label named "fontLabel".
    label->setObjectName(QString::fromStdString(preferenceName_ + "Label"));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace prefs

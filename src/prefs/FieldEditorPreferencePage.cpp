/*
 * Builds a page from field editors in one grid and keeps the page's validity and error line in
 * step with them. createContents() runs the subclass's createFieldEditors(), sizes the grid to the
 * editor with the most controls, then loads every editor from the page's store and re-checks the
 * state on each value change. performOk() and performDefaults() pass OK and Restore Defaults on to
 * every editor in the order they were added.
 */
#include "prefs/FieldEditorPreferencePage.h"

#include "prefs/FieldEditor.h"

#include <QGridLayout>
#include <algorithm>

namespace prefs {

FieldEditorPreferencePage::FieldEditorPreferencePage(QString title) : PreferencePage(std::move(title)) {}

QWidget* FieldEditorPreferencePage::createContents(QWidget* parent) {
    fieldEditorParent_ = new QWidget(parent);
    fieldEditorParent_->setObjectName("fieldEditorParent");
    auto* grid = new QGridLayout(fieldEditorParent_);
    grid->setContentsMargins(0, 0, 0, 0);
    createFieldEditors();

    // Example: editors taking 1 and 3 controls give 3 columns, and the one-control editor is
    // spread over all three.
    int columns = 1;
    for (FieldEditor* editor : editors_) {
        columns = std::max(columns, editor->numberOfControls());
    }
    int row = 0;
    for (FieldEditor* editor : editors_) {
        editor->fillIntoGrid(*grid, row++, columns);
    }
    // The text boxes take the spare width; the editors stay at the top.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);

    for (FieldEditor* editor : editors_) {
        // The store is set before load(), since load() does nothing while an editor has no store.
        editor->setPreferenceStore(preferenceStore());
        editor->load();
        connect(editor, &FieldEditor::valueChanged, this, [this] { checkState(); });
    }
    // Checked once after loading, so a value already invalid in the store marks the page invalid
    // before any edit.
    checkState();
    return fieldEditorParent_;
}

void FieldEditorPreferencePage::addField(FieldEditor* editor) {
    editors_.push_back(editor);
}

bool FieldEditorPreferencePage::performOk() {
    for (FieldEditor* editor : editors_) {
        editor->store();
    }
    return true;
}

void FieldEditorPreferencePage::performDefaults() {
    for (FieldEditor* editor : editors_) {
        editor->loadDefault();
    }
    PreferencePage::performDefaults();
}

void FieldEditorPreferencePage::checkState() {
    // Holds the first invalid editor's message; it stays empty when every editor is valid.
    QString error;
    for (FieldEditor* editor : editors_) {
        if (!editor->isValid()) {
            error = editor->errorMessage();
            break;
        }
    }
    setValid(std::all_of(editors_.begin(), editors_.end(), [](FieldEditor* e) { return e->isValid(); }));
    // Touch the error line only for the editors' own message, so that a
    // message the page set for another reason stays.
    if (error != editorError_) {
        if (!error.isEmpty()) {
            setErrorMessage(error);
        } else if (errorMessage() == editorError_) {
            setErrorMessage(QString());
        }
        editorError_ = error;
    }
}

} // namespace prefs

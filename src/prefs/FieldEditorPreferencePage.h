// A preference page made of field editors laid out in one grid: labels,
// text boxes and browse buttons line up in columns. The editors load from
// the page's store when the page is built; OK and "&Apply" store them,
// "Restore &Defaults" shows the store's defaults without storing them.
#pragma once

#include "prefs/PreferencePage.h"

#include <vector>

namespace prefs {

class FieldEditor;

class FieldEditorPreferencePage : public PreferencePage {
    Q_OBJECT

public:
    explicit FieldEditorPreferencePage(QString title = {});

    // Stores every editor's value; true.
    bool performOk() override;
    // Every editor shows its default.
    void performDefaults() override;

    const std::vector<FieldEditor*>& fieldEditors() const noexcept { return editors_; }

protected:
    // Creates the editors on getFieldEditorParent() and adds each with addField().
    virtual void createFieldEditors() = 0;
    void addField(FieldEditor* editor);
    // The parent of every editor's controls; exists while createFieldEditors() runs.
    QWidget* getFieldEditorParent() const noexcept { return fieldEditorParent_; }

    QWidget* createContents(QWidget* parent) override;

private:
    // The page is valid while every editor is; the first invalid editor's
    // message shows on the error line.
    void checkState();

    QWidget* fieldEditorParent_ = nullptr;
    std::vector<FieldEditor*> editors_;
    QString editorError_;
};

} // namespace prefs

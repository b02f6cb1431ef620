// An editor of one value of a PreferenceStore: a label and the controls
// that show the value. It loads the value from the store, shows the
// store's default, and stores what it shows. A FieldEditorPreferencePage
// places the controls of its editors in the rows of one grid.
#pragma once

#include <QObject>
#include <QString>
#include <string>

class QGridLayout;
class QLabel;
class QWidget;

namespace prefs {

class PreferenceStore;

class FieldEditor : public QObject {
    Q_OBJECT

public:
    // Subclasses create their controls at once, as children of parent.
    FieldEditor(std::string preferenceName, const QString& labelText, QWidget* parent);
    ~FieldEditor() override;

    const std::string& preferenceName() const noexcept { return preferenceName_; }

    PreferenceStore* preferenceStore() const noexcept { return store_; }
    void setPreferenceStore(PreferenceStore* store) { store_ = store; }

    // Shows the store's value.
    void load();
    // Shows the store's default; store() then resets the key to it.
    void loadDefault();
    // Writes what the editor shows into the store.
    void store();
    bool presentsDefaultValue() const noexcept { return presentsDefault_; }

    // Whether the value shown is acceptable, and why not.
    virtual bool isValid() const { return true; }
    virtual QString errorMessage() const { return {}; }

    // How many grid columns the editor's controls take.
    virtual int numberOfControls() const = 0;
    // Places the controls in the grid's row, spread over numColumns columns.
    virtual void fillIntoGrid(QGridLayout& grid, int row, int numColumns) = 0;

signals:
    // The value shown changed, by the user or by the program.
    void valueChanged();

protected:
    virtual void doLoad() = 0;
    virtual void doLoadDefault() = 0;
    virtual void doStore() = 0;

    // Called by subclasses when the user edits the value: it no longer
    // presents the default.
    void userChangedValue() { presentsDefault_ = false; }

    const QString& labelText() const noexcept { return labelText_; }
    // A label with the label text, named after the preference.
    QLabel* createLabel(QWidget* parent) const;

private:
    std::string preferenceName_;
    QString labelText_;
    PreferenceStore* store_ = nullptr;
    bool presentsDefault_ = false;
};

} // namespace prefs

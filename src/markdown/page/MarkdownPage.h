// The "Markdown" page: the batch conversion. Its field editors edit the
// source and destination directories, the two filters, the template file and
// five engine switches; "&Convert" commits them and turns every matching
// source file into "<name>.html" in the destination directory.
//
// The one page of the process is published through batchPage(): the other
// pages take their size from it, and the "Study" page commits its editors
// before each of its conversions.
#pragma once

#include "prefs/FieldEditorPreferencePage.h"

#include <QSize>
#include <cstdint>

class QPushButton;

namespace prefs {
class BooleanFieldEditor;
class DirectoryFieldEditor;
class FileFieldEditor;
class StringFieldEditor;
} // namespace prefs

namespace markdown::page {

class MarkdownPage : public prefs::FieldEditorPreferencePage {
    Q_OBJECT

public:
    // Becomes the process-wide batchPage().
    MarkdownPage();
    ~MarkdownPage() override;

    // The page's preferred size, which the other pages take as theirs.
    QSize doComputeSize() const override;
    // Every editor writes its value into the settings store; true.
    bool performOk() override;

    // The checks of the source and destination directories as the settings
    // store holds them; the first failure is reported as an error and gives
    // false.
    virtual bool validate();
    // The batch over the settings store's values. Raises the first failure.
    virtual void convertAll();
    // "&Convert": commits the editors, then validate() and convertAll() with
    // the button disabled. A failure of the batch is reported; an exception
    // of the checks leaves the handler, the button enabled again.
    void onConvert();

    QPushButton* convertButton() const noexcept { return convertButton_; }

protected:
    void contributeButtons(QWidget* buttonRow) override;
    void createFieldEditors() override;

private:
    // The member that holds the check box of the switch's bit.
    prefs::BooleanFieldEditor*& switchEditor(std::uint32_t bit);

    prefs::DirectoryFieldEditor* sourceDirectoryEditor_ = nullptr;
    prefs::StringFieldEditor* fileNameFilterEditor_ = nullptr;
    prefs::StringFieldEditor* timeModifiedFilterEditor_ = nullptr;
    prefs::DirectoryFieldEditor* destinationDirectoryEditor_ = nullptr;
    prefs::FileFieldEditor* templateFileEditor_ = nullptr;
    prefs::BooleanFieldEditor* mkdNolinksEditor_ = nullptr;
    prefs::BooleanFieldEditor* mkdNoimageEditor_ = nullptr;
    prefs::BooleanFieldEditor* mkdNopantsEditor_ = nullptr;
    prefs::BooleanFieldEditor* mkdTocEditor_ = nullptr;
    prefs::BooleanFieldEditor* mkdNoheaderEditor_ = nullptr;
    QPushButton* convertButton_ = nullptr;
};

// The process-wide batch page: the one made last, until it is destroyed;
// null before and after.
MarkdownPage* batchPage() noexcept;

} // namespace markdown::page

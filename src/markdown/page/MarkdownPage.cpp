/*
 * Builds the batch page: field editors for the directories, the filters, the template file and
 * each engine switch that has a label, plus a Convert button. Convert commits the editors to the
 * settings store, runs the directory checks on the stored values, then runs a convert::Batch that
 * reports to the main window. Each page that is constructed records itself in a file-level
 * pointer, which batchPage() returns. The destructor clears that pointer only while it still names
 * this page. Each failed check is reported as an error through window::report.
 */
#include "markdown/page/MarkdownPage.h"

#include "markdown/config/Config.h"
#include "markdown/config/ImageManager.h"
#include "markdown/convert/Batch.h"
#include "markdown/page/DisabledButton.h"
#include "markdown/window/Report.h"
#include "narv/core/Exception.h"
#include "narv/sys/DirectoryListing.h"
#include "prefs/BooleanFieldEditor.h"
#include "prefs/DirectoryFieldEditor.h"
#include "prefs/FileFieldEditor.h"
#include "prefs/StringFieldEditor.h"
#include "vorn/text/markdown/EngineSwitches.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace markdown::page {

namespace {

// Set by every constructor and cleared by the destructor only when it still names that page, so
// destroying an older page leaves a newer one published.
MarkdownPage* theBatchPage = nullptr;

// Sends text as an error with the shared duration and returns report's own result, which
// validate() passes on as its result.
bool reportError(const std::string& text) {
    return window::report(text, false, convert::reportMilliseconds);
}

// A file or a folder at the path, links followed.
bool existsAt(const std::string& path) {
    // The error_code overload keeps the check from throwing: a path whose status cannot be read
    // counts as absent, and the error is discarded.
    std::error_code unknown;
    return std::filesystem::exists(path, unknown);
}

// Whether the folder lists at least one entry that is neither hidden nor a
// system entry. A file, or a folder that cannot be listed, has none.
bool hasVisibleEntry(const std::string& path) {
    // The answer is whether the listing yields a first entry; an IOException while listing counts
    // as no entry.
    narv::sys::DirectoryListing listing(path);
    narv::sys::ListedEntry entry;
    try {
        return listing.next(entry);
    } catch (const narv::core::IOException&) {
        return false;
    }
}

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// Each new page takes over batchPage(), even while an earlier one still exists.
MarkdownPage::MarkdownPage() {
    theBatchPage = this;
}

MarkdownPage::~MarkdownPage() {
    // Nothing may reach a page that is gone.
    if (theBatchPage == this) {
        theBatchPage = nullptr;
    }
}

MarkdownPage* batchPage() noexcept {
    return theBatchPage;
}

// Editors are made in display order, each under the parent that getFieldEditorParent gives; the
// first argument names the setting it edits.
void MarkdownPage::createFieldEditors() {
    QWidget* parent = getFieldEditorParent();
    sourceDirectoryEditor_ =
        new prefs::DirectoryFieldEditor("sourceDirectory", text("Source Directory:"), parent);
    addField(sourceDirectoryEditor_);
    fileNameFilterEditor_ = new prefs::StringFieldEditor("fileNameFilter", text("File Name Filter:"), parent);
    addField(fileNameFilterEditor_);
    timeModifiedFilterEditor_ =
        new prefs::StringFieldEditor("timeModifiedFilter", text("Time Modified Filter:"), parent);
    addField(timeModifiedFilterEditor_);
    destinationDirectoryEditor_ =
        new prefs::DirectoryFieldEditor("destinationDirectory", text("Destination Directory:"), parent);
    addField(destinationDirectoryEditor_);
    templateFileEditor_ = new prefs::FileFieldEditor("templateFile", text("Template File:"), true, parent);
    addField(templateFileEditor_);
    // Only switches with a label get a check box. switchEditor throws logic_error for a labelled
    // switch whose bit has no member, so adding a labelled row to engineSwitches also needs a new
    // case and member.
    for (const auto& row : vorn::text::markdown::engineSwitches) {
        if (!row.label.empty()) {
            // Returned by reference, so the new editor is stored straight into the matching
            // member.
            prefs::BooleanFieldEditor*& editor = switchEditor(row.bit);
            editor = new prefs::BooleanFieldEditor(
                std::string(row.key),
                QString::fromUtf8(row.label.data(), static_cast<qsizetype>(row.label.size())), parent);
            addField(editor);
        }
    }
}

// Maps the five bits that have check boxes to their members; any other bit is treated as a
// programming error.
prefs::BooleanFieldEditor*& MarkdownPage::switchEditor(std::uint32_t bit) {
    using namespace vorn::text::markdown;
    switch (bit) {
    case flagNolinks:
        return mkdNolinksEditor_;
    case flagNoimage:
        return mkdNoimageEditor_;
    case flagNopants:
        return mkdNopantsEditor_;
    case flagToc:
        return mkdTocEditor_;
    case flagNoheader:
        return mkdNoheaderEditor_;
    default:
        throw std::logic_error("the batch page has no check box for this switch");
    }
}

void MarkdownPage::contributeButtons(QWidget* buttonRow) {
    convertButton_ = new QPushButton(QStringLiteral("&Convert"), buttonRow);
    convertButton_->setObjectName("convertButton");
    convertButton_->setIcon(config::ImageManager::instance().get("soft16.png"));
    // The click runs onConvert on this page, and the connection ends when the page is destroyed.
    connect(convertButton_, &QPushButton::clicked, this, [this] { onConvert(); });
    // "Restore &Defaults" and "&Apply" follow to its right.
    buttonRow->layout()->addWidget(convertButton_);
}

// Forwards to the base. StudyPage and AboutPage take this value as their own size through
// batchPage().
QSize MarkdownPage::doComputeSize() const {
    return prefs::FieldEditorPreferencePage::doComputeSize();
}

// Forwards to the base; StudyPage calls it through batchPage() before each of its own conversions.
bool MarkdownPage::performOk() {
    return prefs::FieldEditorPreferencePage::performOk();
}

// Checks run in order and stop at the first failure: source set, source exists, source lists an
// entry, destination set, destination exists. The destination is not checked for entries.
bool MarkdownPage::validate() {
    const config::Config& settings = config::config();
    const std::string source = settings.sourceDirectory();
    if (source.empty()) {
        return reportError("Source Directory is required but not discoreved");
    }
    if (!existsAt(source)) {
        return reportError("Specified directory '" + source + "' does not exists");
    }
    if (!hasVisibleEntry(source)) {
        return reportError("Empty source directory: " + source);
    }
    const std::string destination = settings.destinationDirectory();
    if (destination.empty()) {
        return reportError("Destination Directory is required but not discoreved");
    }
    if (!existsAt(destination)) {
        return reportError("Specified directory '" + destination + "' does not exists");
    }
    return true;
}

// The batch gathers its own inputs and reports through window::report; its exceptions pass to the
// caller.
void MarkdownPage::convertAll() {
    convert::Batch batch(&window::report);
    batch.convertAll();
}

void MarkdownPage::onConvert() {
    // Committing first makes validate() and the batch see the values now in the editors.
    performOk();
    // Created after the commit and kept until the handler ends, so the button is enabled again
    // even when validate() throws.
    const DisabledButton disabled(convertButton_);
    // Only the batch is caught: a failing check leaves the handler.
    if (!validate()) {
        return;
    }
    // The prefix comes before the exception's message in the error report.
    convert::runReporting([this] { convertAll(); }, "onConvert catch Exception ", &window::report);
}

} // namespace markdown::page

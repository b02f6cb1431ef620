#include "markdown/page/MarkdownPage.h"

#include "markdown/Util.h"
#include "markdown/config/Config.h"
#include "markdown/config/ImageManager.h"
#include "markdown/convert/Batch.h"
#include "markdown/page/DisabledButton.h"
#include "narv/core/Exception.h"
#include "narv/sys/DirectoryListing.h"
#include "prefs/BooleanFieldEditor.h"
#include "prefs/DirectoryFieldEditor.h"
#include "prefs/FileFieldEditor.h"
#include "prefs/StringFieldEditor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace markdown::page {

namespace {

MarkdownPage* theBatchPage = nullptr;

// Every status report of this page holds its handler this long (twice for
// an error).
constexpr std::uint32_t reportMilliseconds = 1000;

bool reportError(const std::string& text) {
    return report(text, false, reportMilliseconds);
}

// A file or a folder at the path, links followed.
bool existsAt(const std::string& path) {
    std::error_code unknown;
    return std::filesystem::exists(path, unknown);
}

// Whether the folder lists at least one entry that is neither hidden nor a
// system entry. A file, or a folder that cannot be listed, has none.
bool hasVisibleEntry(const std::string& path) {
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
    // The quotation marks of these two labels are U+201C and U+201D.
    mkdNolinksEditor_ = new prefs::BooleanFieldEditor(
        "mkdNolinks",
        text("do not allow \xE2\x80\x9C<a\xE2\x80\x9D or expand \xE2\x80\x9C[ ][ ]\xE2\x80\x9D into a link"),
        parent);
    addField(mkdNolinksEditor_);
    mkdNoimageEditor_ =
        new prefs::BooleanFieldEditor("mkdNoimage",
                                      text("do not allow \xE2\x80\x9C<img\xE2\x80\x9D or expand "
                                           "\xE2\x80\x9C![ ][ ]\xE2\x80\x9D into an IMG tag"),
                                      parent);
    addField(mkdNoimageEditor_);
    mkdNopantsEditor_ =
        new prefs::BooleanFieldEditor("mkdNopants", text("disable SmartyPants processing"), parent);
    addField(mkdNopantsEditor_);
    mkdTocEditor_ = new prefs::BooleanFieldEditor(
        "mkdToc",
        text("Generate table-of-contents headers (each generated <h1>, <h2>, etc will include a id=\"name\" "
             "argument.)"),
        parent);
    addField(mkdTocEditor_);
    mkdNoheaderEditor_ = new prefs::BooleanFieldEditor(
        "mkdNoheader", text("do not process the document header, but treat it like regular text"), parent);
    addField(mkdNoheaderEditor_);
}

void MarkdownPage::contributeButtons(QWidget* buttonRow) {
    convertButton_ = new QPushButton(QStringLiteral("&Convert"), buttonRow);
    convertButton_->setObjectName("convertButton");
    convertButton_->setIcon(config::ImageManager::instance().get("soft16.png"));
    connect(convertButton_, &QPushButton::clicked, this, [this] { onConvert(); });
    // "Restore &Defaults" and "&Apply" follow to its right.
    buttonRow->layout()->addWidget(convertButton_);
}

QSize MarkdownPage::doComputeSize() const {
    return prefs::FieldEditorPreferencePage::doComputeSize();
}

bool MarkdownPage::performOk() {
    return prefs::FieldEditorPreferencePage::performOk();
}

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

void MarkdownPage::convertAll() {
    convert::Batch batch(&markdown::report);
    batch.convertAll();
}

void MarkdownPage::onConvert() {
    performOk();
    const DisabledButton disabled(convertButton_);
    // Only the batch is caught: a failing check leaves the handler.
    if (!validate()) {
        return;
    }
    try {
        convertAll();
    } catch (const std::exception& e) {
        reportError(std::string("onConvert catch Exception ") + e.what());
    } catch (...) {
        reportError("onConvert catch Exception unknown exception");
    }
}

} // namespace markdown::page

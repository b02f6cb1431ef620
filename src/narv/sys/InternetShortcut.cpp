/*
 * Builds the text of a ".url" file and writes it out. shortcutText appends each field through
 * appendLine, which refuses a value holding CR or LF before adding anything. save skips an
 * existing target unless overwrite is set, then writes the text with writeFileAtomically.
 */
#include "narv/sys/InternetShortcut.h"

#include "narv/core/Exception.h"
#include "narv/sys/AtomicWrite.h"
#include "narv/sys/SpecialPath.h"

#include <filesystem>
#include <system_error>

namespace narv::sys {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const std::string& utf8) {
    // The bytes are read as UTF-8 through u8string rather than in the platform's narrow encoding,
    // so non-ASCII names map correctly.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

void appendLine(std::string& text, const char* key, const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos) {
        throw narv::core::IllegalArgumentException(std::string("Internet shortcut: the value of ") + key +
                                                   " holds a line break");
    }
    text += key;
    text += '=';
    text += value;
    text += "\r\n";
}

} // namespace

// Both constructors start here, so iconFile is always filled from systemFolder().
InternetShortcut::InternetShortcut() : iconFile(systemFolder() + separator + "url.dll") {}

InternetShortcut::InternetShortcut(std::string url) : InternetShortcut() {
    this->url = std::move(url);
}

std::unique_ptr<InternetShortcut> InternetShortcut::create(std::string url) {
    return std::make_unique<InternetShortcut>(std::move(url));
}

std::string InternetShortcut::shortcutText() const {
    std::string text = "[DEFAULT]\r\n";
    appendLine(text, "BASEURL", baseUrl);
    text += "[InternetShortcut]\r\n";
    appendLine(text, "URL", url);
    appendLine(text, "WorkingDirectory", workingDirectory);
    appendLine(text, "ShowCommand", showCommand);
    appendLine(text, "IconFile", iconFile);
    appendLine(text, "IconIndex", iconIndex);
    appendLine(text, "Modified", modified);
    appendLine(text, "HotKey", hotKey);
    // Every appendLine ends with CR LF, so at least two characters are always there to remove.
    text.resize(text.size() - 2); // no line end after the last line
    return text;
}

void InternetShortcut::save(const std::string& path, bool overwrite) {
    const std::string target = path + ".url";
    const fs::path file = toPath(target);
    std::error_code error;
    // When the existence check itself fails, error is set and false is returned, so the save goes
    // on and writes.
    if (!overwrite && fs::exists(file, error)) {
        return;
    }
    writeFileAtomically(target, shortcutText());
}

} // namespace narv::sys

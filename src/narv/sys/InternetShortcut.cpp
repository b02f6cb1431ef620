#include "narv/sys/InternetShortcut.h"

#include "narv/core/Exception.h"
#include "narv/sys/SpecialPath.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace narv::sys {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const std::string& utf8) {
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

[[noreturn]] void fail(const std::string& target, const std::string& reason) {
    throw narv::core::IOException(target + " :: " + reason);
}

// The streams leave the reason of a failed open or write in errno, when at all.
std::string streamFailure(int code) {
    return code == 0 ? std::string("the file cannot be written") : std::generic_category().message(code);
}

fs::path temporaryBeside(const fs::path& file) {
    std::random_device random;
    for (;;) {
        fs::path temporary = file;
        temporary += "." + std::to_string(random()) + ".tmp";
        std::error_code error;
        if (!fs::exists(temporary, error)) {
            return temporary;
        }
    }
}

} // namespace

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
    text.resize(text.size() - 2); // no line end after the last line
    return text;
}

void InternetShortcut::save(const std::string& path, bool overwrite) {
    const std::string target = path + ".url";
    const fs::path file = toPath(target);
    std::error_code error;
    if (!overwrite && fs::exists(file, error)) {
        return;
    }
    const std::string text = shortcutText();

    const fs::path temporary = temporaryBeside(file);
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            fail(target, streamFailure(errno));
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            const int written = errno;
            fs::remove(temporary, error);
            fail(target, streamFailure(written));
        }
    }
    fs::rename(temporary, file, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        fail(target, error.message());
    }
}

} // namespace narv::sys

#include "markdown/config/Config.h"

#include "narv/sys/SpecialPath.h"
#include "narv/text/Trim.h"

#include <cstdio>
#include <exception>

namespace markdown::config {

namespace {

// The settings keys; they are also the names of the getters.
constexpr const char* keySourceDirectory = "sourceDirectory";
constexpr const char* keyFileNameFilter = "fileNameFilter";
constexpr const char* keyTimeModifiedFilter = "timeModifiedFilter";
constexpr const char* keyDestinationDirectory = "destinationDirectory";
constexpr const char* keyTemplateFile = "templateFile";

std::string trimmed(const std::string& text) { return std::string(narv::text::trim(text)); }

// Standard output, not the log: "config. load catch <message>" + CRLF.
void tell(const char* what, const std::string& message) {
    const std::string line = std::string("config. ") + what + " catch " + message + "\r\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

std::string programFolderWithoutSeparator() {
    std::string folder = narv::sys::programFolder();
    if (!folder.empty()) {
        folder.pop_back();
    }
    return folder;
}

} // namespace

Config::Config() : store_(configPath()) {
    load();
}

void Config::load() {
    try {
        store_.load();
    } catch (...) {
        tell("load", messageOf(std::current_exception()));
    }
    setDefaults();
}

void Config::save() {
    try {
        store_.save();
    } catch (...) {
        tell("save", messageOf(std::current_exception()));
    }
}

void Config::setDefaults() {
    store_.setDefault(keySourceDirectory, defaultSourceDirectory());
    store_.setDefault(keyFileNameFilter, defaultFileNameFilter());
    store_.setDefault(keyTimeModifiedFilter, defaultTimeModifiedFilter());
    store_.setDefault(keyDestinationDirectory, defaultDestinationDirectory());
    store_.setDefault(keyTemplateFile, defaultTemplateFile());
    store_.setDefault("mkdToc", true);
}

std::string Config::defaultSourceDirectory() const {
    return programFolderWithoutSeparator();
}
std::string Config::defaultFileNameFilter() const {
    return "*syntax.txt";
}
std::string Config::defaultTimeModifiedFilter() const {
    return "all";
}
std::string Config::defaultDestinationDirectory() const {
    return programFolderWithoutSeparator();
}

std::string Config::defaultTemplateFile() const {
    return narv::sys::programFolder() + "templates" + narv::sys::separator + "default.html";
}

std::string Config::sourceDirectory() const {
    return store_.getString(keySourceDirectory);
}
std::string Config::fileNameFilter() const {
    return trimmed(store_.getString(keyFileNameFilter));
}
std::string Config::timeModifiedFilter() const {
    return trimmed(store_.getString(keyTimeModifiedFilter));
}
std::string Config::destinationDirectory() const {
    return store_.getString(keyDestinationDirectory);
}
std::string Config::templateFile() const {
    return trimmed(store_.getString(keyTemplateFile));
}

bool Config::mkdNolinks() const {
    return store_.getBoolean("mkdNolinks");
}
bool Config::mkdNoimage() const {
    return store_.getBoolean("mkdNoimage");
}
bool Config::mkdNohtml() const {
    return store_.getBoolean("mkdNohtml");
}
bool Config::mkdNopants() const {
    return store_.getBoolean("mkdNopants");
}
bool Config::mkdTagtext() const {
    return store_.getBoolean("mkdTagtext");
}
bool Config::mkdNoExt() const {
    return store_.getBoolean("mkdNoExt");
}
bool Config::mkdCdata() const {
    return store_.getBoolean("mkdCdata");
}
bool Config::mkdStrict() const {
    return store_.getBoolean("mkdStrict");
}
bool Config::mkdToc() const {
    return store_.getBoolean("mkdToc");
}
bool Config::mkdNoheader() const {
    return store_.getBoolean("mkdNoheader");
}
bool Config::mkdTabstop() const {
    return store_.getBoolean("mkdTabstop");
}

std::uint32_t Config::flagMask() const {
    std::uint32_t flags = 0;
    flags |= mkdNolinks() ? mkdNolinksBit : 0;
    flags |= mkdNoimage() ? mkdNoimageBit : 0;
    flags |= mkdNohtml() ? mkdNohtmlBit : 0;
    flags |= mkdNopants() ? mkdNopantsBit : 0;
    flags |= mkdTagtext() ? mkdTagtextBit : 0;
    flags |= mkdNoExt() ? mkdNoExtBit : 0;
    flags |= mkdCdata() ? mkdCdataBit : 0;
    flags |= mkdStrict() ? mkdStrictBit : 0;
    flags |= mkdToc() ? mkdTocBit : 0;
    flags |= mkdNoheader() ? mkdNoheaderBit : 0;
    flags |= mkdTabstop() ? mkdTabstopBit : 0;
    return flags;
}

std::string dataFolder() {
    constexpr char s = narv::sys::separator;
    return narv::sys::appDataFolder() + s + "Quenby" + s + "Pellora-Markdown" + s;
}

std::string configPath() {
    return dataFolder() + "Markdown.config";
}
std::string logPath() {
    return dataFolder() + "log.txt";
}

std::string syntaxTxtPath() {
    return narv::sys::programFolder() + "syntax.txt";
}
std::string syntaxHtmlPath() {
    return narv::sys::programFolder() + "syntax.html";
}

} // namespace markdown::config

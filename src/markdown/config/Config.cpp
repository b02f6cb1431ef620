/*
 * Binds the settings store to configPath, loads it, and registers defaults after every load so
 * that keys with no stored value still read sensibly. Load and save catch every failure; both
 * print it to standard output, and save also logs it and returns false. Getters read the store at
 * every call and trim only the filter and template texts. The switch getters and flagMask go
 * through the engine's switch table, so each setting's key and bit come from one place. The path
 * helpers rebuild their paths from the system folders at each call.
 */
#include "markdown/config/Config.h"

#include "narv/sys/SpecialPath.h"
#include "narv/text/Trim.h"

#include <cstdio>
#include <exception>
#include <spdlog/logger.h>

namespace markdown::config {

namespace {

// The settings keys; they are also the names of the getters.
constexpr const char* keySourceDirectory = "sourceDirectory";
constexpr const char* keyFileNameFilter = "fileNameFilter";
constexpr const char* keyTimeModifiedFilter = "timeModifiedFilter";
constexpr const char* keyDestinationDirectory = "destinationDirectory";
constexpr const char* keyTemplateFile = "templateFile";

// Whether the switch of the bit reads on.
bool isOn(const prefs::PreferenceStore& store, std::uint32_t bit) {
    // engineSwitch(bit) finds the table row for the bit, and the setting is read under that row's
    // key.
    return store.getBoolean(std::string(vorn::text::markdown::engineSwitch(bit).key));
}

std::string trimmed(const std::string& text) { return std::string(narv::text::trim(text)); }

// Standard output, not the log: "config. load catch <message>" + CRLF.
void tell(const char* what, const std::string& message) {
    // Ends in CRLF on every platform. It is written raw with fwrite and flushed, so the line
    // appears even if the process ends right after.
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
        // An exception not derived from std::exception still gives a printable message.
        return "unknown exception";
    }
}

std::string programFolderWithoutSeparator() {
    std::string folder = narv::sys::programFolder();
    // The guard keeps an empty folder empty rather than calling pop_back on an empty string;
    // "/opt/pellora/" becomes "/opt/pellora".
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
    // Runs even when loading failed, so the getters still give the defaults.
    setDefaults();
}

bool Config::save() {
    try {
        store_.save();
        return true;
    } catch (...) {
        const std::string message = messageOf(std::current_exception());
        tell("save", message);
        // The values of this run are lost: the log keeps that too.
        logger().error(std::string("config. save catch ") + message);
        // This false reaches closeSettingsModule and turns a zero exit code into 1.
        return false;
    }
}

void Config::setDefaults() {
    store_.setDefault(keySourceDirectory, defaultSourceDirectory());
    store_.setDefault(keyFileNameFilter, defaultFileNameFilter());
    store_.setDefault(keyTimeModifiedFilter, defaultTimeModifiedFilter());
    store_.setDefault(keyDestinationDirectory, defaultDestinationDirectory());
    store_.setDefault(keyTemplateFile, defaultTemplateFile());
    // Only switches whose row has defaultOn get a registered default, which is true; no default is
    // set here for the others.
    for (const auto& row : vorn::text::markdown::engineSwitches) {
        if (row.defaultOn) {
            store_.setDefault(std::string(row.key), true);
        }
    }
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
    // programFolder already ends in a separator, so only the one after "templates" is added.
    return narv::sys::programFolder() + "templates" + narv::sys::separator + "default.html";
}

std::string Config::sourceDirectory() const {
    return store_.getString(keySourceDirectory);
}
std::string Config::fileNameFilter() const {
    // The filter, time and template texts are trimmed; the two directories are returned exactly as
    // stored.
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
    return isOn(store_, mkdNolinksBit);
}
bool Config::mkdNoimage() const {
    return isOn(store_, mkdNoimageBit);
}
bool Config::mkdNohtml() const {
    return isOn(store_, mkdNohtmlBit);
}
bool Config::mkdNopants() const {
    return isOn(store_, mkdNopantsBit);
}
bool Config::mkdTagtext() const {
    return isOn(store_, mkdTagtextBit);
}
bool Config::mkdNoExt() const {
    return isOn(store_, mkdNoExtBit);
}
bool Config::mkdCdata() const {
    return isOn(store_, mkdCdataBit);
}
bool Config::mkdStrict() const {
    return isOn(store_, mkdStrictBit);
}
bool Config::mkdToc() const {
    return isOn(store_, mkdTocBit);
}
bool Config::mkdNoheader() const {
    return isOn(store_, mkdNoheaderBit);
}
bool Config::mkdTabstop() const {
    return isOn(store_, mkdTabstopBit);
}

std::uint32_t Config::flagMask() const {
    std::uint32_t flags = 0;
    // Ors in the bit of each row whose key reads on; with only mkdToc and mkdStrict on, the result
    // is flagToc | flagStrict.
    for (const auto& row : vorn::text::markdown::engineSwitches) {
        flags |= store_.getBoolean(std::string(row.key)) ? row.bit : 0;
    }
    return flags;
}

std::string dataFolder() {
    constexpr char s = narv::sys::separator;
    // The folder is rebuilt from appDataFolder at each call, and the result ends in a separator so
    // that file names can be appended directly.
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

// The settings module: the process-wide settings store over
// "Markdown.config", the log "log.txt" with the logger "markdown", the
// product texts, and the actions that take the user to web pages and to the
// syntax documents.
#pragma once

#include "prefs/PreferenceStore.h"
#include "vorn/text/markdown/EngineSwitches.h"

#include <cstdint>
#include <memory>
#include <string>

namespace spdlog {
class logger;
}

namespace markdown::config {

// The engine flag word's bits under the names of the settings.
inline constexpr std::uint32_t mkdNolinksBit = vorn::text::markdown::flagNolinks;
inline constexpr std::uint32_t mkdNoimageBit = vorn::text::markdown::flagNoimage;
inline constexpr std::uint32_t mkdNopantsBit = vorn::text::markdown::flagNopants;
inline constexpr std::uint32_t mkdNohtmlBit = vorn::text::markdown::flagNohtml;
inline constexpr std::uint32_t mkdStrictBit = vorn::text::markdown::flagStrict;
inline constexpr std::uint32_t mkdTagtextBit = vorn::text::markdown::flagTagtext;
inline constexpr std::uint32_t mkdNoExtBit = vorn::text::markdown::flagNoExt;
inline constexpr std::uint32_t mkdCdataBit = vorn::text::markdown::flagCdata;
inline constexpr std::uint32_t mkdNoheaderBit = vorn::text::markdown::flagNoheader;
inline constexpr std::uint32_t mkdTabstopBit = vorn::text::markdown::flagTabstop;
inline constexpr std::uint32_t mkdTocBit = vorn::text::markdown::flagToc;

class Config {
public:
    // A store on configPath(), then load().
    Config();
    virtual ~Config() = default;
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    prefs::PreferenceStore& getStore() { return store_; }

    // Loads the settings file ("config. load catch ..." on standard output
    // when that fails), then registers the defaults either way.
    void load();
    // Saves the settings file; on failure "config. save catch ..." goes to
    // standard output and, as an error, to the log, and the result is false.
    bool save();
    void setDefaults();

    std::string defaultSourceDirectory() const;
    std::string defaultFileNameFilter() const;
    std::string defaultTimeModifiedFilter() const;
    std::string defaultDestinationDirectory() const;
    std::string defaultTemplateFile() const;

    // Read at every call; nothing is cached.
    std::string sourceDirectory() const;      // as stored
    std::string fileNameFilter() const;       // trimmed
    std::string timeModifiedFilter() const;   // trimmed
    std::string destinationDirectory() const; // as stored
    std::string templateFile() const;         // trimmed
    bool mkdNolinks() const;
    bool mkdNoimage() const;
    bool mkdNohtml() const;
    bool mkdNopants() const;
    bool mkdTagtext() const;
    bool mkdNoExt() const;
    bool mkdCdata() const;
    bool mkdStrict() const;
    bool mkdToc() const;
    bool mkdNoheader() const;
    bool mkdTabstop() const;
    // The engine flag word of the switches that read on.
    std::uint32_t flagMask() const;

    // Closes the main window without committing (as the tray's "&Exit").
    void closeMainWindow();
    // Web pages and syntax documents; none reports a failed opening.
    void openHome();
    void openHowTo();
    void showSyntax();
    void openUrl(const std::string& url);

private:
    prefs::PreferenceStore store_;
};

// The process-wide store; exists from initSettingsModule to process end.
// Raises narv::core::Exception when the module has not been started.
Config& config();
// The logger "markdown" at level Info, writing into log.txt between the
// module's start and end (entries are dropped outside that time). Pass the
// message as a std::string: it is then logged word for word, "{}" and all.
spdlog::logger& logger();

// Paths, recomputed at every call. dataFolder ends with a separator.
std::string dataFolder();
std::string configPath();
std::string logPath();

// Module start and end; run by the program's start-up and exit only. The
// end saves the settings file and gives false when that failed.
void initSettingsModule();
bool closeSettingsModule();

// Product texts, unscrambled at every call.
std::string productName();
std::string productVersion();
std::string homeUrl();
std::string howToUrl();
std::string makerName();
std::string generatorText(); // productName, a blank, productVersion
std::string windowTitle();   // productName, " By ", makerName

// The syntax documents in the program folder.
std::string syntaxTxtPath();
std::string syntaxHtmlPath();

} // namespace markdown::config

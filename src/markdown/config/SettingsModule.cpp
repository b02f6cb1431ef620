// The settings module's state: the process-wide settings store, the logger
// "markdown" and its appender on log.txt, and the module start and end.
#include "markdown/config/Config.h"
#include "markdown/config/LogFileSink.h"
#include "narv/core/Exception.h"
#include "narv/sys/FileError.h"
#include "narv/sys/LogFile.h"

#include <cstdint>
#include <filesystem>
#include <spdlog/logger.h>
#include <system_error>

namespace markdown::config {

namespace {

namespace fs = std::filesystem;

// In bytes. A log larger than this at start is deleted rather than appended to.
constexpr std::uintmax_t maximumLogSize = 512000;

std::unique_ptr<Config> theConfig;
std::shared_ptr<spdlog::logger> theLogger;
std::shared_ptr<LogFileSink> logAppender;

// Builds the path from a u8string so the bytes are read as UTF-8 and not in the platform's narrow
// encoding.
fs::path asPath(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

void deleteOversizedLog() {
    const std::string path = logPath();
    std::error_code error;
    const std::uintmax_t size = fs::file_size(asPath(path), error);
    // An error, such as a missing log, skips the deletion.
    if (!error && size > maximumLogSize) {
        narv::sys::LogFile::removeUnlessInUse(path);
    }
}

void createDataFolder() {
    const std::string folder = dataFolder();
    std::error_code error;
    fs::create_directories(asPath(folder), error);
    // A file already standing in the folder's place becomes a not_a_directory error and is thrown
    // like any failure to create it.
    if (!error && !fs::is_directory(asPath(folder), error)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        narv::sys::throwFileError(folder, error.value());
    }
}

} // namespace

Config& config() {
    if (!theConfig) {
        throw narv::core::Exception("the settings module has not been started");
    }
    return *theConfig;
}

spdlog::logger& logger() {
    // Created on first use, even before the module starts; until a sink is attached, its entries
    // go nowhere.
    if (!theLogger) {
        theLogger = std::make_shared<spdlog::logger>("markdown");
        theLogger->set_level(spdlog::level::info);
    }
    return *theLogger;
}

void initSettingsModule() {
    // Done before the appender opens log.txt.
    deleteOversizedLog();
    theConfig = std::make_unique<Config>();
    createDataFolder();
    logAppender = std::make_shared<LogFileSink>(logPath());
    spdlog::logger& log = logger();
    log.set_level(spdlog::level::info);
    // Clearing first keeps a second start from leaving the earlier appender attached.
    log.sinks().clear();
    log.sinks().push_back(logAppender);
}

bool closeSettingsModule() {
    // With no config there is nothing to save, which counts as success. The log is closed even
    // when saving fails.
    const bool saved = !theConfig || theConfig->save();
    if (logAppender) {
        logAppender->close();
        logger().sinks().clear();
        logAppender.reset();
    }
    return saved;
}

} // namespace markdown::config

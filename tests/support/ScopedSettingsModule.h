// The settings module started on a data folder of the test's own (through
// XDG_DATA_HOME) and ended, which saves the settings file, when the scope
// ends. The previous XDG_DATA_HOME comes back afterwards.
#pragma once

#include "markdown/config/Config.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace support {

class ScopedSettingsModule {
public:
    ScopedSettingsModule() {
        if (const char* previous = std::getenv("XDG_DATA_HOME")) {
            previous_ = previous;
        }
        setenv("XDG_DATA_HOME", home_.path().toLocal8Bit().constData(), 1);
        markdown::config::initSettingsModule();
    }
    ~ScopedSettingsModule() {
        markdown::config::closeSettingsModule();
        if (previous_) {
            setenv("XDG_DATA_HOME", previous_->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }
    ScopedSettingsModule(const ScopedSettingsModule&) = delete;
    ScopedSettingsModule& operator=(const ScopedSettingsModule&) = delete;

    // The whole file, or nothing when it does not exist.
    static std::optional<std::string> read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    QTemporaryDir home_;
    std::optional<std::string> previous_;
};

} // namespace support

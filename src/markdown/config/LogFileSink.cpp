/*
 * Formats each spdlog message into a single line with the pattern from makeFormatter() and appends
 * it to the LogFile straight away. A custom "%*" flag supplies the fixed-width level name. After
 * close(), sink_it_ drops entries without writing them.
 */
#include "markdown/config/LogFileSink.h"

#include <spdlog/pattern_formatter.h>

namespace markdown::config {

namespace {

// "%*": the level name padded with blanks to six characters.
class PaddedLevelName final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        const std::string_view name = nameOf(msg.level);
        dest.append(name.data(), name.data() + name.size());
    }

    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<PaddedLevelName>();
    }

private:
    static std::string_view nameOf(spdlog::level::level_enum level) {
        // Trace and debug share one name. Every level above err, critical and off alike, prints as
        // Fatal. Each name is six characters wide, so the logger name that follows lines up.
        switch (level) {
        case spdlog::level::trace:
        case spdlog::level::debug:
            return "Trace ";
        case spdlog::level::info:
            return "Info  ";
        case spdlog::level::warn:
            return "Warn  ";
        case spdlog::level::err:
            return "Error ";
        default:
            return "Fatal ";
        }
    }
};

} // namespace

LogFileSink::LogFileSink(const std::string& path) : file_(path) {
    formatter_ = makeFormatter();
}

std::unique_ptr<spdlog::formatter> LogFileSink::makeFormatter() {
    // Every line ends in "\r\n" whatever the platform. Timestamps use local time, and %e adds the
    // milliseconds.
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local, "\r\n");
    formatter->add_flag<PaddedLevelName>('*').set_pattern("%Y-%m-%d %H:%M:%S,%e %* %n - %v");
    return formatter;
}

void LogFileSink::close() {
    // base_sink locks this same mutex around sink_it_, so closing cannot interleave with a line
    // being written.
    std::lock_guard<std::mutex> lock(mutex_);
    file_.close();
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    if (!file_.isOpen()) {
        return;
    }
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    file_.append(std::string_view(line.data(), line.size()));
}

} // namespace markdown::config

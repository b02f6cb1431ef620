// The log appender: an spdlog sink writing each entry at once into a
// narv::sys::LogFile, one line per entry:
//   2024-03-07 09:05:01,042 Info   markdown - the message\r\n
// (local time, the level name padded with blanks to six characters).
#pragma once

#include "narv/sys/LogFile.h"

#include <memory>
#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <string>

namespace markdown::config {

class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Opens the file for appending; raises narv::core::IOException when it
    // cannot be opened or another process holds it.
    explicit LogFileSink(const std::string& path);

    // Closes the file; later entries are dropped.
    void close();

    // The layout of the lines, also for tests that format a message.
    static std::unique_ptr<spdlog::formatter> makeFormatter();

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    narv::sys::LogFile file_;
};

} // namespace markdown::config

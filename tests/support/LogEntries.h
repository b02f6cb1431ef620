// The entries of log.txt without their time stamps: the level padded to six
// characters, a blank, "markdown - " and the message.
#pragma once

#include "markdown/config/Config.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace support {

inline std::vector<std::string> logEntries() {
    std::ifstream in(markdown::config::logPath(), std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> entries;
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} ([^\r\n]*)\r\n)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        entries.push_back((*it)[1]);
    }
    return entries;
}

} // namespace support

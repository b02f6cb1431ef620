// The batch page's two filters made into a directory scanner.
//
// File-name filter: patterns separated by "|", each matched against a file's
// whole path. Time-modified filter: "<N" keeps files modified within the
// last N minutes, ">N" those modified longer ago; any other text sets no
// limit. An N that cannot be read is reported as an error and the scanner
// gets no age limit.
#pragma once

#include "markdown/convert/Reporter.h"
#include "narv/io/PathScan.h"

#include <string_view>

namespace markdown::convert {

// The filters of the settings; reports through the reporter.
narv::io::PathScan createScanner(const Reporter& reporter);
// The given filter texts, trimmed as the settings give them. A minute count
// too large for the tick fields counts as unreadable.
narv::io::PathScan createScanner(std::string_view fileNameFilter, std::string_view timeModifiedFilter,
                                 const Reporter& reporter);

} // namespace markdown::convert

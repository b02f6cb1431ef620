/*
 * Turns a system error code into an IOException whose message is the path, " :: " and strerror's
 * text.
 */
#include "narv/sys/FileError.h"

#include "narv/core/Exception.h"

#include <cstring>

namespace narv::sys {

void throwFileError(const std::string& path, long code, std::source_location where) {
    throw narv::core::IOException(path + " :: " + std::strerror(static_cast<int>(code)), where);
}

} // namespace narv::sys

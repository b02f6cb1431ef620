/*
 * Throws IOException with the path, " :: ", then the system's text for the code, keeping the
 * caller's source location.
 */
#include "narv/sys/FileError.h"

#include "narv/core/Exception.h"
#include "narv/sys/win32/SystemMessage.h"

namespace narv::sys {

void throwFileError(const std::string& path, long code, std::source_location where) {
    throw narv::core::IOException(path + " :: " + win32::systemMessage(static_cast<unsigned long>(code)), where);
}

} // namespace narv::sys

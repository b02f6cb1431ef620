// Replacing a file's contents so that a failure never leaves it half
// written: the bytes go to a temporary file beside it, which is flushed to
// the disk and then renamed over the file in one step.
#pragma once

#include <string>
#include <string_view>

namespace narv::sys {

// Creates or replaces the file at path with exactly the bytes. Raises
// narv::core::IOException ("<path> :: <system message>") on failure; the
// file then still holds what it held before, and no temporary is left.
void writeFileAtomically(const std::string& path, std::string_view bytes);

} // namespace narv::sys

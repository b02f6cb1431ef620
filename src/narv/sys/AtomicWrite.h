// Replacing a file's contents so that a failure never leaves it half
// written: the bytes go to a new temporary file beside it (a fresh name,
// never an existing file), which is then renamed over the file in one step.
// Where the platform has unnamed temporary files (Linux), the temporary has
// no name until it is complete, so a process killed while writing leaves
// nothing behind. A symbolic link stays a link: its target is written.
#pragma once

#include <string>
#include <string_view>

namespace narv::sys {

// Creates or replaces the file at path with exactly the bytes; a replaced
// file's permissions are kept. With flushToDisk the bytes reach the disk
// before the rename, so they also survive a crash. Raises
// narv::core::IOException ("<path> :: <system message>") on failure; the
// file then still holds what it held before, and no temporary is left. Only
// a regular file is replaced: a folder, FIFO or device there (or at the end
// of the link) is refused ("<path> :: is not a regular file").
void writeFileAtomically(const std::string& path, std::string_view bytes, bool flushToDisk = true);

} // namespace narv::sys

// Replacing a file's contents so that a failure never leaves it half
// written: the bytes go to a new temporary file beside it, which is then
// renamed over the file in one step. Where the platform has unnamed
// temporary files (Linux), the temporary has no name until it is complete,
// so a process killed while writing leaves nothing behind. The temporary's
// name is always the same for a file, ".<name>.pellora-save" beside it: a
// process killed before the rename leaves it, and the next save of the file
// removes it. Only a plain file there that no running save holds is taken
// for such a leftover (on Linux, one of the same user); anything else there
// is never touched. A symbolic link stays a link: its target is written.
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
// of the link) is refused ("<path> :: is not a regular file"). A save of the
// same file running in another process is waited for (up to 10 seconds);
// something else in the temporary's place refuses the save, naming it
// ("<temporary> :: <system message>").
void writeFileAtomically(const std::string& path, std::string_view bytes, bool flushToDisk = true);

} // namespace narv::sys

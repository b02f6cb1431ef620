// Replacing a file's contents so that a failure never leaves it half
// written: the bytes go to a temporary file beside it, which is then renamed
// over the file in one step. The temporary's name is always the same for a
// file, ".<name>.pellora-save" beside it (beside a link's target, for a
// link), and a save holds it for itself alone from before it writes until
// after the rename (Linux: an exclusive lock; Win32: a handle shared with
// nobody). So saves of one file, from threads of one process or from
// several processes, run one after the other, and the file ends holding the
// bytes of the save that renamed last.
//
// A process killed during a save leaves the file whole (its old bytes, or
// the new ones once the rename is done) and at most the temporary, possibly
// half written, beside it. Nobody holds that one: the next save of the file
// clears it away (Linux: removes it and makes its own; Win32: takes it over),
// and it is gone once that save is done. Only a regular file of the user
// (Win32: a plain file that is not read-only) at that name counts as a
// save's: anything else there (a link, a folder, another user's file, one
// the save may not open or remove) is never touched, and every save of the
// file is refused naming it until it is moved away.
#pragma once

#include <string>
#include <string_view>

namespace narv::sys {

// Creates or replaces the file at path with exactly the bytes. With
// flushToDisk the bytes reach the disk before the rename, so they also
// survive a crash. Raises narv::core::IOException ("<path> :: <system
// message>") on failure; the file then still holds what it held before, and
// no temporary is left. Only a regular file is replaced: a folder, FIFO or
// device there (or at the end of the link) is refused ("<path> :: is not a
// regular file"; a folder: the system's message). A file the user may not
// write (Linux: by its permissions, root excepted; Win32: a read-only file)
// is refused with the system's message, as a plain open for writing would
// be. A save of the same file running meanwhile is waited for, up to 10
// seconds in all; a save still held after that, or something other than a
// save's temporary in its place, refuses the save naming it
// ("<temporary> :: <system message>").
//
// Permissions (Linux): the temporary is made readable and writable by its
// owner alone, and gets the replaced file's permissions (a new file: the
// usual ones, 0666 less the process's mask) only once its bytes are
// written; a save killed before that leaves it private.
//
// A symbolic link at path:
// - Linux: stays a link, and its target gets the bytes (followed link by
//   link; a target not there yet is created).
// - Win32: a link to a file that can be opened stays a link, and that file
//   gets the bytes; a link whose target is not there (or cannot be opened)
//   is replaced by a plain file holding the bytes. (Wine shows a Unix link
//   as the file it leads to, and replaces it by a plain file.)
void writeFileAtomically(const std::string& path, std::string_view bytes, bool flushToDisk = true);

} // namespace narv::sys

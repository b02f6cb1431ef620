// A log file held open for appending by one process at a time.
//
// While a LogFile is open, other processes may read the file but not open
// it for writing, and removeUnlessInUse() refuses to delete it, so a second
// instance of the program fails at start instead of interleaving its
// entries with the first one's.
//
// Win32: CreateFileW with FILE_APPEND_DATA and FILE_SHARE_READ.
// Linux: open(O_APPEND) with an exclusive flock(); the descriptor is not
// inherited by child processes, so a program started from ours (a browser)
// cannot keep the lock alive after we exit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace narv::sys {

class LogFile {
public:
    // Opens the file for appending, creating it when missing. Raises
    // narv::core::IOException ("<path> :: <system message>") when it cannot
    // be opened or another process holds it open.
    explicit LogFile(const std::string& path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& path() const noexcept { return path_; }
    bool isOpen() const noexcept;

    // Appends the bytes at the end of the file; they reach the operating
    // system before the call returns. Raises narv::core::IOException on
    // failure or when the file was closed.
    void append(std::string_view bytes);

    // Releases the file; later appends raise. Closing twice is harmless.
    void close() noexcept;

    // Deletes the file. Raises narv::core::IOException when it cannot be
    // deleted, in particular while a LogFile holds it open.
    static void removeUnlessInUse(const std::string& path);

private:
    std::string path_;
    // The HANDLE (Win32) or descriptor (Linux); -1 when closed, which is
    // INVALID_HANDLE_VALUE on Win32.
    std::intptr_t native_ = -1;
};

} // namespace narv::sys

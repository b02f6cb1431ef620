// One folder's entries, and what the directory scanner asks of a file.
//
// Win32: FindFirstFileW/FindNextFileW; entries with the hidden or the system
// attribute are left out; time stamps are the platform's FILETIME ticks.
// Linux: readdir; names that begin with "." count as hidden, and there is no
// system attribute; time stamps are converted to the same tick scale.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace narv::sys {

// Time stamps are 100-nanosecond ticks of UTC time since 1601-01-01, the
// scale and epoch of Windows file times, on every platform.
inline constexpr std::int64_t ticksPerSecond = 10'000'000;

// The current UTC time in ticks.
std::int64_t currentTicks();

// What tells one file or folder from another, whatever path leads to it:
// the volume serial and file index on Win32, device and inode on Linux.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The identity of whatever the path names (links followed); none when
// nothing can be reached there.
std::optional<FileIdentity> identityOf(const std::string& path);

struct FileStatus {
    std::uint64_t size = 0;
    std::int64_t modified = 0; // ticks
    std::int64_t created = 0;  // ticks; Linux without birth times: the modification time
    std::int64_t accessed = 0; // ticks
};

struct ListedEntry {
    std::string name;
    bool isFolder = false; // links to folders count as folders
};

// An enumeration of one folder, without ".", ".." and hidden or system
// entries, in the order the platform returns them. A link that leads
// nowhere (its target missing, or links in a circle) is no entry either.
class DirectoryListing {
public:
    // Opens the folder at path. When parent is given, it is the open listing
    // of the folder holding this one under the entry name; a backend may open
    // relative to it, which also reaches folders whose full path is longer
    // than the platform accepts. A folder that cannot be opened gives a
    // listing that is not open and lists nothing.
    DirectoryListing(const std::string& path, const DirectoryListing* parent = nullptr,
                     std::string_view name = {});
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    const std::string& path() const noexcept { return path_; }
    bool isOpen() const noexcept;

    // The identity of the listed folder; none when it is not open or the
    // platform cannot tell.
    std::optional<FileIdentity> identity() const;

    // The next entry; false at the end. Raises narv::core::IOException
    // ("<folder> :: <reason>") when the enumeration breaks off.
    bool next(ListedEntry& entry);

    // Size and time stamps of the entry of this folder with that name, whose
    // full path is given too. Raises narv::core::IOException
    // ("<path> :: <reason>") when they cannot be read.
    FileStatus statusOf(std::string_view name, const std::string& entryPath) const;

    // Gives the platform's handles back; the listing then is no longer open.
    void close() noexcept;

    struct Handle; // the backend's own state

private:
    std::string path_;
    std::unique_ptr<Handle> handle_;
};

} // namespace narv::sys

// The directory scanner: walks a folder, and on request its sub-folders,
// and collects every file that passes its filter.
//
// Configure it by writing the public fields between construction and a
// sweep, then read files(), errors() and folders(). Stored paths are the
// folder path and the entry name joined by the platform's separator.
#pragma once

#include "narv/io/FilePath.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace narv::sys {
class DirectoryListing;
}

namespace narv::io {

class PathScan {
public:
    using Predicate = std::function<bool(const FilePath& entry, bool isFolder)>;

    // The values that mean "no limit".
    static constexpr std::uint64_t unsetSize = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::int64_t unsetAge = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t unsetCount = std::numeric_limits<std::int64_t>::max();
    // One minute in the ticks of the age fields (100 ns).
    static constexpr std::int64_t ticksPerMinute = 600'000'000;

    // Takes the reference time now; reads nothing else.
    PathScan();
    virtual ~PathScan() = default;
    PathScan(const PathScan&) = default;
    PathScan& operator=(const PathScan&) = default;

    // The current lists, handed out as values: a list taken before a later
    // sweep keeps its contents.
    virtual std::vector<std::string> errors() const { return errorList; }
    virtual std::vector<FilePath> files() const { return fileList; }
    virtual std::vector<FilePath> folders() const { return folderList; }

    // sweepWith(root, filter, recursive).
    virtual PathScan& resweep();
    // sweepWith(path, no predicate, recursive).
    virtual PathScan& sweep(const std::string& path, bool recursive);
    // Files whose suffix ("." and what follows the name's last dot) equals
    // the given one byte for byte.
    virtual PathScan& find(const std::string& path, const std::string& suffix, bool recursive);
    // Starts new empty lists, keeps the predicate in filter and walks the
    // path. totalSize goes on adding; root and recursive are not written.
    // An empty path walks nothing.
    virtual PathScan& sweepWith(const std::string& path, Predicate predicate, bool recursive);

    std::string root;
    bool recursive = false;
    std::vector<std::string> includePatterns; // one must match; empty lets every file pass
    std::vector<std::string> excludePatterns; // none may match
    std::uint64_t minSize = unsetSize;
    std::uint64_t maxSize = unsetSize;
    std::int64_t minModifiedAge = unsetAge;
    std::int64_t maxModifiedAge = unsetAge;
    std::int64_t minCreatedAge = unsetAge;
    std::int64_t maxCreatedAge = unsetAge;
    std::int64_t minAccessedAge = unsetAge;
    std::int64_t maxAccessedAge = unsetAge;
    std::int64_t maxFiles = unsetCount;
    std::int64_t maxFolders = unsetCount;
    std::uint64_t totalSize = 0; // sizes read for accepted files, over every sweep
    std::vector<FilePath> fileList;
    std::vector<std::string> errorList;
    std::vector<FilePath> folderList;
    Predicate filter;
    std::int64_t now; // ticks of UTC time

protected:
    // Walks the folder depth first. Each folder is listed and filtered whole
    // before its sub-folders are entered; an IOException while it is listed
    // ends that folder alone, its message going to errorList. The walk keeps
    // its own stack, so depth costs no call stack, and enters every folder at
    // most once per sweep, so a link leading back into the tree ends.
    virtual void walkFolder(const FilePath& folder, bool recursive);
    // The filter applied to every listed entry; true keeps it. Folders pass
    // untested. Reads a file's size and times only when a limit needs them.
    virtual bool acceptEntry(const FilePath& entry, bool isFolder,
                             const narv::sys::DirectoryListing& listing);

private:
    bool limitReached() const;
};

} // namespace narv::io

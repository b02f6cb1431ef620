/*
 * Runs the scanner's sweeps. Each sweep clears the three lists, then walkFolder walks the start
 * folder with a stack of frames, each holding an open listing and the entries acceptEntry kept
 * from it. Files taken from a frame go to fileList and folders to folderList; when recursing, a
 * folder is entered at once, so the walk is depth first. acceptEntry applies the patterns, then
 * size and age limits read through one status query, and the predicate last. limitReached stops
 * the walk once maxFiles or maxFolders is met.
 */
#include "narv/io/PathScan.h"

#include "narv/core/Exception.h"
#include "narv/io/PathPattern.h"
#include "narv/sys/DirectoryListing.h"
#include "narv/sys/SpecialPath.h"
#include "narv/text/Trim.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>

namespace narv::io {

namespace {

// Folders on the walk's stack keep their listing open, so a sub-folder is
// opened relative to its parent; beyond this depth the older ones are
// closed (and a sub-folder of theirs is opened by its path) to stay well
// inside the process's limit on open files.
constexpr std::size_t openListings = 64;

// next indexes the first kept entry not yet handed out; the listing stays here so sub-folders can
// be opened relative to it.
struct Frame {
    std::unique_ptr<sys::DirectoryListing> listing;
    std::vector<FilePath> kept; // the entries acceptEntry kept, in listing order
    std::size_t next = 0;
};

std::string join(const std::string& folder, const std::string& name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path = folder;
    // A separator is added only when the folder does not already end in one, so no doubled
    // separator appears.
    if (path.back() != sys::separator) {
        path += sys::separator;
    }
    path += name;
    return path;
}


// Each pattern is trimmed before matching; an empty list matches nothing.
bool anyMatches(const std::vector<std::string>& patterns, std::string_view path) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return patternMatch(path, narv::text::trim(pattern)); });
}

// now - time, wrapping instead of overflowing for absurd stamps.
std::int64_t ageOf(std::int64_t now, std::int64_t time) {
    // The subtraction is done unsigned, so it wraps modulo 2^64. With now 100 and time 40 the age
    // is 60, and a stamp later than now gives a negative age.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(time));
}

bool ageFails(std::int64_t age, std::int64_t minAge, std::int64_t maxAge) {
    // A bound left at unsetAge is skipped; an age equal to minAge or maxAge passes.
    return (maxAge != PathScan::unsetAge && age > maxAge) || (minAge != PathScan::unsetAge && age < minAge);
}

} // namespace

// now is read once, so every entry of every later sweep is aged against the same moment.
PathScan::PathScan() : now(sys::currentTicks()) {}

PathScan& PathScan::resweep() {
    // Reuses the root and recursive fields and the filter stored by the last sweep.
    return sweepWith(root, filter, recursive);
}

PathScan& PathScan::sweep(const std::string& path, bool recurse) {
    return sweepWith(path, nullptr, recurse);
}

PathScan& PathScan::find(const std::string& path, const std::string& suffix, bool recurse) {
    // A folder given to the predicate passes. With suffix ".txt", "a/b.txt" passes and "a/b.TXT"
    // does not.
    return sweepWith(
        path, [suffix](const FilePath& entry, bool isFolder) { return isFolder || entry.suffix() == suffix; },
        recurse);
}

PathScan& PathScan::sweepWith(const std::string& path, Predicate predicate, bool recurse) {
    // The lists are emptied before the path is checked, so an empty path leaves all three empty.
    fileList = {};
    errorList = {};
    folderList = {};
    filter = std::move(predicate);
    if (path.empty()) {
        return *this;
    }
    std::string start = path;
    // Forward slashes become the platform separator, so the start path and the joined children
    // share one form.
    std::replace(start.begin(), start.end(), '/', sys::separator);
    walkFolder(FilePath(std::move(start), true), recurse);
    return *this;
}

bool PathScan::limitReached() const {
    // A count left at unsetCount is skipped; 0 stops the walk before any entry reaches a list.
    return (maxFiles != unsetCount && static_cast<std::int64_t>(fileList.size()) >= maxFiles) ||
           (maxFolders != unsetCount && static_cast<std::int64_t>(folderList.size()) >= maxFolders);
}

void PathScan::walkFolder(const FilePath& folder, bool recurse) {
    // Identities of the folders entered during this walk; a folder whose listing reports no
    // identity is never recorded.
    std::set<sys::FileIdentity> entered;
    std::vector<Frame> stack;

    // Lists and filters one folder whole and puts it on the stack.
    const auto enter = [&](const FilePath& path, const sys::DirectoryListing* parent, std::string_view name) {
        auto listing = std::make_unique<sys::DirectoryListing>(path.toString(), parent, name);
        if (!listing->isOpen()) {
            return;
        }
        if (const auto identity = listing->identity(); identity && !entered.insert(*identity).second) {
            return; // reached again through a link: walking it twice could go on for ever
        }
        Frame frame;
        // An error part-way through drops the whole frame: none of that folder's entries are
        // reported, only the message.
        try {
            sys::ListedEntry entry;
            while (listing->next(entry)) {
                FilePath child(join(path.toString(), entry.name), entry.isFolder);
                if (acceptEntry(child, entry.isFolder, *listing)) {
                    frame.kept.push_back(std::move(child));
                }
            }
        } catch (const core::IOException& e) {
            errorList.push_back(e.message());
            return;
        }
        frame.listing = std::move(listing);
        stack.push_back(std::move(frame));
        // Each push past 64 frames closes the listing that has just fallen 64 below the top, so no
        // more than 64 stay open at once.
        if (stack.size() > openListings) {
            stack[stack.size() - 1 - openListings].listing->close();
        }
    };

    // The start folder has no parent listing, so it is opened by its path.
    enter(folder, nullptr, {});
    while (!stack.empty()) {
        Frame& top = stack.back();
        // Once a limit holds, the remaining frames are popped one after another, which ends the
        // walk.
        if (top.next == top.kept.size() || limitReached()) {
            stack.pop_back();
            continue;
        }
        // The entry is moved out and next advanced before enter runs, because pushing may
        // reallocate the stack and leave top dangling.
        FilePath entry = std::move(top.kept[top.next++]);
        if (!entry.isFolder()) {
            fileList.push_back(std::move(entry));
            continue;
        }
        // A folder is recorded before it is entered and even when not recursing, so a folder that
        // cannot be opened still appears.
        folderList.push_back(entry);
        if (recurse) {
            enter(entry, top.listing.get(),
                  entry.name()); // depth first: its files come before the next entry
        }
    }
}

bool PathScan::acceptEntry(const FilePath& entry, bool isFolder, const sys::DirectoryListing& listing) {
    if (isFolder) {
        return true;
    }
    const std::string& path = entry.toString();
    // Patterns are matched against the joined path, so "*" may span folders, as in "*.log".
    if (!includePatterns.empty() && !anyMatches(includePatterns, path)) {
        return false;
    }
    if (anyMatches(excludePatterns, path)) {
        return false;
    }
    // Each flag tells whether a limit of that kind is set, so the status is fetched only when one
    // needs it.
    const bool sizeLimited = minSize != unsetSize || maxSize != unsetSize;
    const bool modifiedLimited = minModifiedAge != unsetAge || maxModifiedAge != unsetAge;
    const bool createdLimited = minCreatedAge != unsetAge || maxCreatedAge != unsetAge;
    const bool accessedLimited = minAccessedAge != unsetAge || maxAccessedAge != unsetAge;
    std::uint64_t size = 0;
    if (sizeLimited || modifiedLimited || createdLimited || accessedLimited) {
        // One query gives every stamp; it is made only when a limit needs one.
        const sys::FileStatus status = listing.statusOf(entry.name(), path);
        if (sizeLimited) {
            size = status.size;
            // Both bounds are inclusive: a file of exactly minSize or maxSize passes.
            if ((minSize != unsetSize && minSize > size) || (maxSize != unsetSize && maxSize < size)) {
                return false;
            }
        }
        if (modifiedLimited && ageFails(ageOf(now, status.modified), minModifiedAge, maxModifiedAge)) {
            return false;
        }
        if (createdLimited && ageFails(ageOf(now, status.created), minCreatedAge, maxCreatedAge)) {
            return false;
        }
        if (accessedLimited && ageFails(ageOf(now, status.accessed), minAccessedAge, maxAccessedAge)) {
            return false;
        }
    }
    // The predicate runs last, so it sees only files that passed every limit.
    if (filter && !filter(entry, false)) {
        return false;
    }
    // size stays 0 when no size limit is set, so totalSize counts only sizes that were read.
    totalSize += size;
    return true;
}

} // namespace narv::io

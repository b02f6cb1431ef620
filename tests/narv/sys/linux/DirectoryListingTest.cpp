/*
 * Exercises the Linux directory walk on real temporary trees built with TempTree: dot names,
 * separators, symbolic links that loop, lead outside or lead nowhere, FIFOs, time stamps, and a
 * tree deeper than PATH_MAX. Most tests build a tree, sweep it with a fresh PathScan, and compare
 * the files and folders found as path sets through pathsOf, often also checking that errors()
 * stays empty. Setting maxModifiedAge makes the scan read each file's times, so several tests
 * sweep both with and without it. The time stamp test calls DirectoryListing directly, and
 * removeContents is used only by the deepest tree, whose cleanup must go by handles.
 */
#include "narv/sys/DirectoryListing.h"

#include "narv/io/PathScan.h"
#include "support/TempTree.h"

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using narv::io::FilePath;
using narv::io::PathScan;
using narv::sys::DirectoryListing;
using support::pathsOf;
using support::TempTree;

namespace {

// Empties a folder of any depth, going down and back up by file handles
// ("rm -rf" takes seconds over a deep chain).
void removeContents(const std::string& root) {
    // Works by handles, never by full paths: fd is the folder being emptied, and names records the
    // folder names from the root down to it, so each one can be removed from its parent on the way
    // back up.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    std::vector<std::string> names; // the way down from the root
    while (fd >= 0) {
        std::string folder;
        // fdopendir takes over the handle it is given, and closedir closes it, so listing a
        // duplicate keeps fd open for the unlinkat and openat calls below.
        DIR* dir = ::fdopendir(::dup(fd));
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            // Only the last subfolder seen is remembered; any others are found when this folder is
            // listed again after that one is removed. A symbolic link reports DT_LNK, so it is
            // unlinked rather than entered.
            if (entry->d_type == DT_DIR) {
                folder = name;
            } else {
                ::unlinkat(fd, name.c_str(), 0);
            }
        }
        ::closedir(dir);
        if (!folder.empty()) {
            names.push_back(folder);
            const int child = ::openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = child;
            continue;
        }
        // No subfolder is left and the walk is back at the root: the root folder itself is left in
        // place.
        if (names.empty()) {
            ::close(fd);
            return;
        }
        // Going up through the open handle's ".." needs no path, which at ten thousand levels
        // would exceed PATH_MAX; the emptied child is then removed from the parent, which the loop
        // lists again.
        const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ::unlinkat(parent, names.back().c_str(), AT_REMOVEDIR);
        names.pop_back();
        fd = parent;
    }
}

// Expected: the dot file, the .git folder and visible/.cache with its file are all skipped, and
// the root itself is not counted among the folders.
TEST(LinuxListingTest, DotNamesAreHiddenAndNothingBelowADotFolderIsVisited) {
    TempTree tree;
    tree.file(".hidden.md");
    tree.file(".git/config.md");
    tree.file("visible/.cache/inner.md");
    tree.file("visible/shown.md");
    PathScan scan;
    scan.sweep(tree.root(), true);
    EXPECT_EQ(pathsOf(scan.files()), (std::set<std::string>{tree.path("visible/shown.md")}));
    EXPECT_EQ(pathsOf(scan.folders()), (std::set<std::string>{tree.path("visible")}));
}

TEST(LinuxListingTest, PathsKeepTheNativeSeparatorAndBackslashesInNames) {
    TempTree tree;
    tree.file("sub/a\\b.md");
    PathScan scan;
    // The root is given with a trailing slash, yet the expected path has a single separator before
    // sub, and the backslash stays part of the file name.
    scan.sweep(tree.root() + "/", true);
    EXPECT_EQ(pathsOf(scan.files()), (std::set<std::string>{tree.root() + "/sub/a\\b.md"}));
}

TEST(LinuxListingTest, ALinkBackIntoTheTreeEndsTheWalk) {
    TempTree tree;
    tree.file("a/one.md");
    tree.file("b/two.md");
    // a/up points back at the root and b/across at a, so both links lead into folders the walk
    // also reaches directly.
    std::filesystem::create_directory_symlink(tree.root(), tree.path("a/up"));
    std::filesystem::create_directory_symlink("../a", tree.path("b/across"));
    PathScan scan;
    scan.sweep(tree.root(), true);
    // Every real folder is entered once, whichever way the walk reaches it
    // first; the links are still met and listed as folders: a, b, the link
    // across and the link up, under whichever way led to it.
    EXPECT_EQ(scan.files().size(), 2u);
    EXPECT_EQ(scan.folders().size(), 4u);
    EXPECT_TRUE(pathsOf(scan.folders()).count(tree.path("b/across")));
}

TEST(LinuxListingTest, ALinkToAFolderOutsideIsWalkedLikeAFolder) {
    TempTree tree;
    TempTree outside;
    outside.file("deep/far.md");
    tree.file("near.md");
    std::filesystem::create_directory_symlink(outside.root(), tree.path("linked"));
    // alias.md is a link to a file, so it is listed as a file of its own beside near.md; far.md
    // appears under the link's path, not under the outside tree's.
    std::filesystem::create_symlink(tree.path("near.md"), tree.path("alias.md"));
    PathScan scan;
    scan.sweep(tree.root(), true);
    EXPECT_EQ(pathsOf(scan.files()),
              (std::set<std::string>{tree.path("near.md"), tree.path("linked/deep/far.md"),
                                     tree.path("alias.md")}));
}

TEST(LinuxListingTest, ALinkThatLeadsNowhereIsNoFileAndHidesNothingBesideIt) {
    struct Case {
        const char* name;
        std::function<void(const TempTree&)> layOut;
    };
    const Case cases[] = {
        {"a link to a missing file",
         [](const TempTree& tree) {
             std::filesystem::create_symlink(tree.path("nowhere"), tree.path("sub/stale.md"));
         }},
        {"a link to itself",
         [](const TempTree& tree) {
             std::filesystem::create_symlink("stale.md", tree.path("sub/stale.md"));
         }},
        {"two links leading to each other",
         [](const TempTree& tree) {
             std::filesystem::create_symlink("other.md", tree.path("sub/stale.md"));
             std::filesystem::create_symlink("stale.md", tree.path("sub/other.md"));
         }},
        {"a link through a file as if it were a folder",
         [](const TempTree& tree) {
             std::filesystem::create_symlink(tree.path("sub/kept.md") + "/x", tree.path("sub/stale.md"));
         }},
    };
    for (const auto& c : cases) {
        TempTree tree;
        tree.file("sub/kept.md", "x");
        // Every layout is added beside sub/kept.md, which must stay the only file found.
        c.layOut(tree);
        // The time filter reads every file's stamps: one stale link must not
        // cost its folder.
        for (const bool ageLimited : {false, true}) {
            PathScan scan;
            if (ageLimited) {
                // Sixty minutes' worth of ticks is one hour; kept.md was just written, so it
                // passes the filter, and only the stale link could cost it.
                scan.maxModifiedAge = 60 * PathScan::ticksPerMinute;
            }
            scan.sweep(tree.root(), true);
            EXPECT_EQ(pathsOf(scan.files()), (std::set<std::string>{tree.path("sub/kept.md")}))
                << c.name << (ageLimited ? ", with an age limit" : "");
            EXPECT_TRUE(scan.errors().empty()) << c.name;
        }
    }
}

TEST(LinuxListingTest, AFifoIsListedLikeAFileWithoutBeingOpened) {
    TempTree tree;
    tree.folder("sub");
    // Opening a FIFO for reading blocks until a writer appears, so this scan, which reads times
    // because of its age limit, would hang if it opened the entry.
    ASSERT_EQ(::mkfifo(tree.path("sub/pipe.md").c_str(), 0600), 0);
    PathScan scan;
    scan.maxModifiedAge = 60 * PathScan::ticksPerMinute;
    scan.sweep(tree.root(), true);
    EXPECT_EQ(pathsOf(scan.files()), (std::set<std::string>{tree.path("sub/pipe.md")}));
}

TEST(LinuxListingTest, TimesAreHundredNanosecondTicksSince1601Utc) {
    TempTree tree;
    const std::string path = tree.file("a.md");
    // 2020-01-01T00:00:00.1234567Z is 132223104000000000 ticks plus the fraction.
    const timespec times[2] = {{1577836800, 987654300}, {1577836800, 123456700}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    DirectoryListing listing(tree.root());
    const auto status = listing.statusOf("a.md", path);
    // 1577836800 s × 10^7 gives 15778368000000000 ticks since 1970; adding 116444736000000000 for
    // 1601 to 1970 gives 132223104000000000, and 123456700 ns / 100 adds 1234567.
    EXPECT_EQ(status.modified, 132223104001234567);
    EXPECT_EQ(status.accessed, 132223104009876543);
    // A listing of a folder that does not exist reports itself as not open instead of failing.
    EXPECT_EQ(DirectoryListing(tree.path("missing")).isOpen(), false);

    const auto sinceUnix = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    // Unix microseconds × 10 are ticks; the tolerance of 5e7 ticks is five seconds.
    const std::int64_t expected = 116444736000000000 + sinceUnix * 10;
    EXPECT_NEAR(static_cast<double>(narv::sys::currentTicks()), static_cast<double>(expected), 5e7);
}

TEST(LinuxListingTest, ATreeTenThousandFoldersDeepIsWalkedToTheBottom) {
    TempTree tree;
    constexpr int depth = 10000;
    // Built relative to each parent: the full path is far beyond PATH_MAX.
    // Halfway down a second folder holds a file: when the walk comes back up
    // to it, that folder's listing is long closed, and "e" is opened by a
    // path of some 10000 bytes.
    int fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < depth; ++level) {
        // At level 5000, fd is the folder 5000 levels down, so e and side.md sit there beside the
        // next d.
        if (level == depth / 2) {
            ASSERT_EQ(::mkdirat(fd, "e", 0755), 0);
            const int side = ::openat(fd, "e/side.md", O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(side, 0);
            ::close(side);
        }
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(child, 0);
        fd = child;
    }
    const int file = ::openat(fd, "bottom.md", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);

    PathScan scan;
    scan.sweep(tree.root(), true);
    // Ten thousand d folders plus e.
    EXPECT_EQ(scan.folders().size(), static_cast<std::size_t>(depth + 1));
    std::string half = tree.root();
    std::string bottom = tree.root();
    for (int level = 0; level < depth; ++level) {
        bottom += "/d";
        // half gets one /d for each of levels 0 to 4999, which matches where e was made.
        half += level < depth / 2 ? "/d" : "";
    }
    EXPECT_EQ(pathsOf(scan.files()), (std::set<std::string>{bottom + "/bottom.md", half + "/e/side.md"}));
    EXPECT_TRUE(scan.errors().empty());

    // An age limit reads each file's times, also where the path is too long.
    PathScan limited;
    limited.maxModifiedAge = 60 * PathScan::ticksPerMinute;
    // side.md and bottom.md were just created, so both pass the one-hour limit.
    limited.sweep(tree.root(), true);
    EXPECT_EQ(limited.files().size(), 2u);
    EXPECT_TRUE(limited.errors().empty());

    // The test folder's own removal would choke on the depth.
    removeContents(tree.root());
}

} // namespace

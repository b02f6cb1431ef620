/*
 * Checks PathScan, which walks a folder tree and collects files, sub-folders and error messages. A
 * file must pass the include patterns, matched against its whole path, and then the exclude
 * patterns. It must also pass the size and modified-age limits and an optional predicate, while
 * maxFiles and maxFolders can end the walk early. Each folder's files are filtered together before
 * its sub-folders are walked depth first. Each sweep starts new lists while totalSize keeps adding
 * up. Tests create real files with TempTree and read their timestamps through DirectoryListing, so
 * ages are measured in the scan's own ticks.
 */
#include "narv/io/PathScan.h"

#include "narv/sys/DirectoryListing.h"
#include "support/TempTree.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

using narv::io::FilePath;
using narv::io::PathScan;
using support::pathsOf;
using support::TempTree;

namespace {

// Fixture owning a temporary tree; each test lays out only the files it needs.
class PathScanTest : public ::testing::Test {
protected:
    // a.txt, b.MD, c.html at the top and again two levels down.
    void layOut() {
        // Nine files in all, three per level, with a mixed-case suffix for the case tests.
        for (const char* folder : {"", "one/", "one/two/"}) {
            for (const char* name : {"a.txt", "b.MD", "c.html"}) {
                tree.file(std::string(folder) + name, "x");
            }
        }
    }

    // Reads a file's modified time the way a directory listing reports it, so tests can set now
    // relative to the exact stamp.
    std::int64_t modifiedTicks(const std::string& relative) {
        const std::string path = tree.path(relative);
        narv::sys::DirectoryListing listing(std::filesystem::path(path).parent_path().string());
        return listing.statusOf(std::filesystem::path(path).filename().string(), path).modified;
    }

    TempTree tree;
};

TEST_F(PathScanTest, WithoutPatternsOrLimitsEveryFileOfTheTreeIsFound) {
    layOut();
    PathScan scan;
    scan.sweep(tree.root(), true);
    EXPECT_EQ(scan.files().size(), 9u);
    // The root itself is not listed as a folder, only the two below it.
    EXPECT_EQ(pathsOf(scan.folders()), (std::set<std::string>{tree.path("one"), tree.path("one/two")}));
    EXPECT_TRUE(scan.errors().empty());
    EXPECT_TRUE(pathsOf(scan.files()).count(tree.path("one/two/c.html")));
}

TEST_F(PathScanTest, WithoutRecursionOnlyTheRootsFilesButItsFoldersStillShow) {
    layOut();
    PathScan scan;
    scan.sweep(tree.root(), false);
    EXPECT_EQ(pathsOf(scan.files()),
              (std::set<std::string>{tree.path("a.txt"), tree.path("b.MD"), tree.path("c.html")}));
    // A non-recursive sweep still records the root's direct sub-folder and only skips its
    // contents.
    EXPECT_EQ(pathsOf(scan.folders()), (std::set<std::string>{tree.path("one")}));
}

TEST_F(PathScanTest, IncludePatternsMeetTheWholePathAtAnyDepth) {
    layOut();
    PathScan scan;
    // Spaces and tabs around a pattern are dropped and case is ignored, so " *.TXT\t" takes each
    // a.txt and "*.md" takes each b.MD.
    scan.includePatterns = {"*.md", " *.TXT\t"};
    scan.sweep(tree.root(), true);
    EXPECT_EQ(pathsOf(scan.files()),
              (std::set<std::string>{tree.path("a.txt"), tree.path("b.MD"), tree.path("one/a.txt"),
                                     tree.path("one/b.MD"), tree.path("one/two/a.txt"),
                                     tree.path("one/two/b.MD")}));

    PathScan byName;
    byName.includePatterns = {"a.txt"};
    byName.sweep(tree.root(), true);
    EXPECT_TRUE(byName.files().empty()) << "a bare name never meets a whole path";
}

TEST_F(PathScanTest, EmptyOrBlankPatternsMatchNoFile) {
    layOut();
    PathScan scan;
    // After trimming both patterns are empty, and an empty pattern matches nothing, so this
    // include list rejects every file.
    scan.includePatterns = {"", "  \t"};
    scan.sweep(tree.root(), true);
    EXPECT_TRUE(scan.files().empty());
}

TEST_F(PathScanTest, ExcludePatternsRejectAfterTheIncludes) {
    layOut();
    PathScan scan;
    scan.includePatterns = {"*.txt", "*.md"};
    // The six included files lose the two under one/two, leaving four.
    scan.excludePatterns = {"*two*"};
    scan.sweep(tree.root(), true);
    EXPECT_EQ(scan.files().size(), 4u);
}

TEST_F(PathScanTest, ModifiedAgeLimitIsInclusiveToTheTick) {
    tree.file("a.md");
    const std::int64_t stamp = modifiedTicks("a.md");
    PathScan scan;
    scan.maxModifiedAge = 10 * PathScan::ticksPerMinute;
    // The age is now minus the stamp, exactly ten minutes here, equal to the limit.
    scan.now = stamp + 10 * PathScan::ticksPerMinute;
    EXPECT_EQ(scan.sweep(tree.root(), true).files().size(), 1u) << "exactly ten minutes old passes";
    scan.now += 1;
    EXPECT_TRUE(scan.sweep(tree.root(), true).files().empty()) << "one tick older is rejected";
}

TEST_F(PathScanTest, AFileStampedAfterNowHasANegativeAge) {
    tree.file("a.md");
    PathScan scan;
    // The age is -1 here, which is within a maximum of 0 but below a minimum of 0.
    scan.now = modifiedTicks("a.md") - 1;
    scan.maxModifiedAge = 0;
    EXPECT_EQ(scan.sweep(tree.root(), true).files().size(), 1u);
    scan.maxModifiedAge = PathScan::unsetAge;
    scan.minModifiedAge = 0;
    EXPECT_TRUE(scan.sweep(tree.root(), true).files().empty());
}

TEST_F(PathScanTest, FileTimesAndNowShareScaleAndEpoch) {
    tree.file("fresh.md");
    // A freshly written file must come out between two seconds ahead and a minute old, which fails
    // if now and file times differed in unit or epoch.
    const std::int64_t age = PathScan().now - modifiedTicks("fresh.md");
    EXPECT_GE(age, -2 * narv::sys::ticksPerSecond);
    EXPECT_LE(age, 60 * narv::sys::ticksPerSecond);
}

TEST_F(PathScanTest, FileCountLimitStopsTheWholeWalk) {
    layOut();
    // Zero and negative limits both admit no file.
    for (const std::int64_t limit : {0, -1}) {
        PathScan scan;
        scan.maxFiles = limit;
        EXPECT_TRUE(scan.sweep(tree.root(), true).files().empty()) << limit;
    }
    PathScan three;
    three.maxFiles = 3;
    EXPECT_EQ(three.sweep(tree.root(), true).files().size(), 3u);

    PathScan oneFolder;
    oneFolder.maxFolders = 1;
    oneFolder.sweep(tree.root(), true);
    EXPECT_EQ(oneFolder.folders().size(), 1u);
    // The walk stops before a second folder, so only the root's and the recorded folder's files,
    // three each, can be found.
    EXPECT_LE(oneFolder.files().size(), 6u) << "nothing below the second folder";
}

TEST_F(PathScanTest, TotalSizeCountsOnlyWhatASizeLimitMadeItRead) {
    tree.file("one/a", "1");
    tree.file("one/b", "22");
    tree.file("one/c", "333");
    PathScan unlimited;
    unlimited.sweep(tree.root(), true);
    // With no size limit no file size is read, so the total stays 0.
    EXPECT_EQ(unlimited.totalSize, 0u);

    PathScan limited;
    limited.minSize = 0;
    limited.maxFiles = 1;
    limited.sweep(tree.root(), true);
    EXPECT_EQ(limited.files().size(), 1u);
    // All three files of one/, 1 + 2 + 3 = 6 bytes, pass the size test before maxFiles keeps one.
    EXPECT_EQ(limited.totalSize, 6u) << "the whole folder is filtered before the count limit applies";
    limited.sweep(tree.root(), true);
    // A second sweep adds another 6 rather than starting the total over.
    EXPECT_EQ(limited.totalSize, 12u) << "the sum goes on over sweeps";

    PathScan bounded;
    bounded.minSize = 2;
    // Equal bounds keep only the 2-byte file, so both size bounds are inclusive.
    bounded.maxSize = 2;
    bounded.sweep(tree.root(), true);
    EXPECT_EQ(pathsOf(bounded.files()), (std::set<std::string>{tree.path("one/b")}));
}

TEST_F(PathScanTest, AFileGoneBeforeItsAgeTestCostsItsFolderOnly) {
    tree.file("doomed/x.md");
    tree.file("doomed/y.md");
    tree.file("sibling/z.md");
    PathScan scan;
    // The age limit makes each file's time be read, and that read fails for the file the predicate
    // removed.
    scan.maxModifiedAge = 1000 * PathScan::ticksPerMinute;
    // The first file of the folder to pass removes the other one, which the
    // listing has already named.
    scan.sweepWith(
        tree.root(),
        [&](const FilePath& entry, bool) {
            for (const char* name : {"doomed/x.md", "doomed/y.md"}) {
                if (tree.path(name) != entry.toString()) {
                    std::filesystem::remove(tree.path(name));
                }
            }
            return true;
        },
        true);
    // The failure drops the whole doomed folder, including the file that passed, while the sibling
    // folder still contributes.
    EXPECT_EQ(pathsOf(scan.files()), (std::set<std::string>{tree.path("sibling/z.md")}));
    ASSERT_EQ(scan.errors().size(), 1u);
    // Which doomed file gets removed depends on listing order, so the single error may name either
    // x.md or y.md.
    EXPECT_NE(scan.errors()[0].find("y.md") == std::string::npos ? scan.errors()[0].find("x.md")
                                                                 : scan.errors()[0].find("y.md"),
              std::string::npos);
}

TEST_F(PathScanTest, AFolderIsFilteredWholeBeforeItsSubFoldersAreWalked) {
    tree.file("top/a.md");
    tree.file("top/sub/b.md");
    tree.file("top/z.md");
    tree.file("top/sub/deeper/c.md");
    std::vector<std::string> filtered;
    PathScan scan;
    scan.sweepWith(
        tree.root(),
        [&](const FilePath& entry, bool) {
            filtered.push_back(entry.toString());
            return true;
        },
        true);
    const auto at = [&](const char* relative) {
        return std::find(filtered.begin(), filtered.end(), tree.path(relative)) - filtered.begin();
    };
    // Both files of top are filtered before any file of top/sub, and top/sub's files before those
    // of top/sub/deeper.
    EXPECT_LT(std::max(at("top/a.md"), at("top/z.md")), at("top/sub/b.md"));
    EXPECT_LT(at("top/sub/b.md"), at("top/sub/deeper/c.md"));

    // Depth first: a sub-folder's files stand where the sub-folder was met.
    const auto& files = scan.files();
    const auto index = [&](const char* relative) {
        return std::find(files.begin(), files.end(), FilePath(tree.path(relative), false)) - files.begin();
    };
    // b.md is the only file of sub, so deeper's c.md follows it directly in the list.
    EXPECT_EQ(index("top/sub/deeper/c.md"), index("top/sub/b.md") + 1);
}

TEST_F(PathScanTest, APredicateSeesFilesOnlyAndItsExceptionsLeaveTheSweep) {
    layOut();
    PathScan scan;
    scan.sweepWith(
        tree.root(),
        [](const FilePath& entry, bool isFolder) {
            // Folders never reach the predicate; only files do.
            EXPECT_FALSE(isFolder);
            EXPECT_FALSE(entry.isFolder());
            return entry.name() == "c.html";
        },
        true);
    EXPECT_EQ(scan.files().size(), 3u);
    // An exception thrown by the predicate is not caught by the sweep and reaches the caller.
    EXPECT_THROW(
        scan.sweepWith(
            tree.root(), [](const FilePath&, bool) -> bool { throw std::runtime_error("no"); }, true),
        std::runtime_error);
}

TEST_F(PathScanTest, ListsHandedOutBeforeASecondSweepKeepTheFirstSweepsContents) {
    tree.file("a.md");
    tree.file("b.txt");
    tree.file("one/c.md");
    PathScan scan;
    scan.includePatterns = {"*.md"};
    // References kept from the first sweep, checked again after the second.
    const auto& files = scan.sweep(tree.root(), true).files();
    const auto& folders = scan.folders();
    scan.includePatterns = {"*.txt"};
    scan.sweep(tree.path("one"), true);
    // After the second sweep these references still show the first sweep's results.
    EXPECT_EQ(pathsOf(files), (std::set<std::string>{tree.path("a.md"), tree.path("one/c.md")}));
    EXPECT_EQ(pathsOf(folders), (std::set<std::string>{tree.path("one")}));
    // Sweeping one/ for *.txt finds nothing, and one/ has no sub-folder to record.
    EXPECT_TRUE(scan.files().empty());
    EXPECT_TRUE(scan.folders().empty());
    // Patterns stay set between sweeps, so a non-recursive sweep of the root now finds only b.txt.
    EXPECT_EQ(pathsOf(scan.sweep(tree.root(), false).files()), (std::set<std::string>{tree.path("b.txt")}));
}

TEST_F(PathScanTest, FindComparesTheSuffixByteForByte) {
    for (const char* name : {"a.md", "b.MD", "c.tar.md", "d", "sub/e.md"}) {
        tree.file(name);
    }
    PathScan scan;
    // The suffix is matched with its case, so b.MD is left out while c.tar.md is kept, and the sub
    // folder is still listed.
    scan.find(tree.root(), ".md", true);
    EXPECT_EQ(pathsOf(scan.files()),
              (std::set<std::string>{tree.path("a.md"), tree.path("c.tar.md"), tree.path("sub/e.md")}));
    EXPECT_EQ(scan.folders().size(), 1u);
}

TEST_F(PathScanTest, ResweepWalksRootWithTheStoredFlagAndPredicate) {
    layOut();
    PathScan scan;
    // resweep takes its root, recursive flag and filter from these members rather than from
    // arguments.
    scan.root = tree.root();
    scan.recursive = false;
    scan.filter = [](const FilePath& entry, bool) { return entry.suffix() == ".txt"; };
    scan.resweep();
    EXPECT_EQ(pathsOf(scan.files()), (std::set<std::string>{tree.path("a.txt")}));
    scan.recursive = true;
    // With recursion, an a.txt is found at each of the three levels.
    EXPECT_EQ(scan.resweep().files().size(), 3u);
}

TEST_F(PathScanTest, AMissingOrEmptyRootGivesEmptyListsAndNoError) {
    // A nonexistent folder and an empty string are both treated as an empty root.
    for (const std::string& root : {tree.path("missing"), std::string()}) {
        PathScan scan;
        scan.sweep(root, true);
        EXPECT_TRUE(scan.files().empty());
        EXPECT_TRUE(scan.folders().empty());
        EXPECT_TRUE(scan.errors().empty());
    }
}

TEST_F(PathScanTest, ARootEndingInASeparatorGetsNoSecondOne) {
    tree.file("a.md");
    PathScan scan;
    // A root already ending in a separator gives the same file paths as one without it.
    scan.sweep(tree.root() + narv::sys::separator, true);
    EXPECT_EQ(pathsOf(scan.files()), (std::set<std::string>{tree.path("a.md")}));
}

TEST(FilePathTest, SuffixIsTheNamesLastDotOnward) {
    const char sep = narv::sys::separator;
    const auto suffix = [&](std::string name) {
        // The parent folder name contains a dot, so this checks that the suffix comes from the
        // name only, not the whole path.
        return std::string(FilePath("x.d" + std::string(1, sep) + name, false).suffix());
    };
    EXPECT_EQ(suffix("notes.old.md"), ".md");
    EXPECT_EQ(suffix("README"), "");
    // A name whose only dot is its first byte has no suffix, while a trailing dot yields just ".".
    EXPECT_EQ(suffix(".profile"), "");
    EXPECT_EQ(suffix("a."), ".");
    EXPECT_EQ(FilePath("plain", false).name(), "plain");
}

} // namespace

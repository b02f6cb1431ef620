/*
 * Checks the Windows side of directory listing through PathScan and DirectoryListing: hidden and
 * system entries, roots written with forward slashes, file time stamps, and links that lead back
 * into the tree. Each test builds its files in a TempTree and compares the scan's results with
 * paths the tree gives.
 */
#include "narv/sys/DirectoryListing.h"

#include "narv/core/Exception.h"
#include "narv/io/PathScan.h"
#include "narv/text/convert/Utf.h"
#include "support/SymbolicLink.h"
#include "support/TempTree.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <windows.h>

using narv::io::FilePath;
using narv::io::PathScan;
using narv::sys::DirectoryListing;
using support::pathsOf;
using support::TempTree;

namespace {

// Converts UTF-8 to a wide string through UTF-16 units. wchar_t is 16 bits on Windows, so each
// unit copies over unchanged.
std::wstring wide(const std::string& text) {
    const auto units = narv::text::convert::toUtf16(text);
    return std::wstring(units.begin(), units.end());
}

TEST(Win32ListingTest, HiddenAndSystemEntriesAndWhatLiesBelowThemAreSkipped) {
    TempTree tree;
    tree.file("shown.md");
    ASSERT_TRUE(SetFileAttributesW(wide(tree.file("hidden.md")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW(wide(tree.file("system.md")).c_str(), FILE_ATTRIBUTE_SYSTEM));
    tree.file("secret/inner.md");
    // Hiding or marking a folder as system must also hide what lies inside it, so neither inner.md
    // may be listed, and folders() must be empty.
    ASSERT_TRUE(SetFileAttributesW(wide(tree.path("secret")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    tree.file("os/inner.md");
    ASSERT_TRUE(SetFileAttributesW(wide(tree.path("os")).c_str(), FILE_ATTRIBUTE_SYSTEM));

    PathScan scan;
    scan.sweep(tree.root(), true);
    EXPECT_EQ(pathsOf(scan.files()), (std::set<std::string>{tree.path("shown.md")}));
    EXPECT_TRUE(scan.folders().empty());

    for (const char* name : {"hidden.md", "system.md", "secret", "os"}) {
        SetFileAttributesW(wide(tree.path(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(Win32ListingTest, ARootWrittenWithSlashesGivesBackslashesOnly) {
    TempTree tree;
    tree.file("sub/deeper/a.md");
    std::string root = tree.root();
    // The root is rewritten with forward slashes and a trailing slash, while the include pattern
    // uses backslashes. The pattern can only match if the scan gives back backslashes.
    std::replace(root.begin(), root.end(), '\\', '/');
    PathScan scan;
    scan.includePatterns = {"*\\deeper\\a.md"};
    scan.sweep(root + "/", true);
    ASSERT_EQ(scan.files().size(), 1u);
    EXPECT_EQ(scan.files()[0].toString(), tree.path("sub/deeper/a.md"));
    for (const auto& entry : scan.folders()) {
        EXPECT_EQ(entry.toString().find('/'), std::string::npos) << entry.toString();
    }
}

TEST(Win32ListingTest, TimesAreTheFileTimesTicks) {
    TempTree tree;
    const std::string path = tree.file("a.md");
    HANDLE file =
        CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::uint64_t stamp = 132223104001234567; // 2020-01-01T00:00:00.1234567Z
    // FILETIME holds the 64-bit tick count as low and high 32-bit halves. The listing must report
    // those same ticks as modified, with no conversion to another epoch.
    const FILETIME time{static_cast<DWORD>(stamp), static_cast<DWORD>(stamp >> 32)};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
    DirectoryListing listing(tree.root());
    EXPECT_EQ(listing.statusOf("a.md", path).modified, static_cast<std::int64_t>(stamp));
    // A name with no file behind it throws IOException rather than returning an empty status.
    EXPECT_THROW(listing.statusOf("gone.md", tree.path("gone.md")), narv::core::IOException);
}

TEST(Win32ListingTest, ALinkBackIntoTheTreeEndsTheWalk) {
    TempTree tree;
    tree.file("a/one.md");
    // The link a/up points at the root, which forms a cycle. The walk must still finish and list
    // one.md only once.
    if (const std::string why = support::makeSymbolicLink(tree.path("a/up"), tree.root(), true); !why.empty()) {
        GTEST_SKIP() << why;
    }
    PathScan scan;
    scan.sweep(tree.root(), true);
    EXPECT_EQ(pathsOf(scan.files()), (std::set<std::string>{tree.path("a/one.md")}));
    // RemoveDirectoryW removes the directory link itself, not the tree it points to.
    RemoveDirectoryW(wide(tree.path("a/up")).c_str());
}

} // namespace

/*
 * Tests readRegularFile on Linux. Paths that are not regular files are refused without blocking on
 * or reading them: a FIFO, a socket, a folder, a device or a dangling link. The refusal text has
 * the form "path :: reason". Links to regular files are followed. The byte bound applies both to
 * the size a file reports and, for /proc files that report 0, while the file is read.
 */
#include "narv/sys/RegularFile.h"

#include "narv/core/Exception.h"
#include "support/TempTree.h"
#include "support/Watchdog.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using narv::sys::readRegularFile;
using support::TempTree;

namespace {

// Gives the refusal text that support::ioRefusal reports when readRegularFile is called on path
// with the given bound.
std::string refusal(const std::string& path, std::size_t maxBytes) {
    return support::ioRefusal([&] { readRegularFile(path, maxBytes); });
}

TEST(LinuxRegularFileTest, AnythingButARegularFileIsRefusedWithoutWaitingOrReading) {
    TempTree tree;
    // Bound to a path by the socket case and closed once every case has run.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    struct Case {
        const char* name;
        std::function<std::string()> layOut; // returns the path to read
        std::string reason;
    };
    // Cases are laid out in order: the link case uses the FIFO that the case before it made.
    const Case cases[] = {
        {"a FIFO without a writer",
         [&] {
             ::mkfifo(tree.path("pipe.md").c_str(), 0600);
             return tree.path("pipe.md");
         },
         "is not a regular file"},
        {"a link to a FIFO",
         [&] {
             std::filesystem::create_symlink(tree.path("pipe.md"), tree.path("to-pipe.md"));
             return tree.path("to-pipe.md");
         },
         "is not a regular file"},
        {"a link to an endless device",
         [&] {
             std::filesystem::create_symlink("/dev/zero", tree.path("zero.md"));
             return tree.path("zero.md");
         },
         "is not a regular file"},
        {"a socket",
         [&] {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = tree.path("socket.md");
             // Copying at most sizeof sun_path - 1 bytes leaves the zeroed last byte as the
             // terminator.
             path.copy(address.sun_path, sizeof address.sun_path - 1);
             ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
             return path;
         },
         "is not a regular file"},
        {"a folder", [&] { return tree.folder("folder.md"); }, "Is a directory"},
        {"a link to nowhere",
         [&] {
             std::filesystem::create_symlink(tree.path("nowhere"), tree.path("stale.md"));
             return tree.path("stale.md");
         },
         "No such file or directory"},
    };
    // Opening the FIFO without a writer, or reading /dev/zero to its end, would block, and the
    // watchdog would end such a run.
    const support::Watchdog watchdog(20);
    for (const auto& c : cases) {
        const std::string path = c.layOut();
        EXPECT_EQ(refusal(path, 1000), path + " :: " + c.reason) << c.name;
    }
    ::close(socket);
}

TEST(LinuxRegularFileTest, ALinkToARegularFileIsRead) {
    TempTree tree;
    tree.file("real.md", "text");
    // The relative target "real.md" resolves against the link's own folder.
    std::filesystem::create_symlink("real.md", tree.path("alias.md"));
    EXPECT_EQ(readRegularFile(tree.path("alias.md"), 4), "text");
}

TEST(LinuxRegularFileTest, ATooLargeFileIsRefusedBeforeItIsRead) {
    TempTree tree;
    // Sparse: its size costs no disk, and reading it would take long.
    const std::string path = tree.file("huge.md");
    std::filesystem::resize_file(path, std::uintmax_t{1} << 40);
    // The bound 1 << 27 = 134217728 lies far below the sparse 1 << 40 bytes, so the refusal must
    // come from the size check alone.
    EXPECT_EQ(refusal(path, std::size_t{1} << 27), path + " :: is larger than 134217728 bytes");
}

TEST(LinuxRegularFileTest, AFileWhoseSizeIsNotKnownAheadIsStillBounded) {
    // Files of /proc report a size of 0 and give their text when read.
    const std::string status = readRegularFile("/proc/self/status", 1 << 20);
    EXPECT_NE(status.find("Name:"), std::string::npos);
    // The reported size of 0 passes a bound of 16, so this refusal must come while the text is
    // read.
    EXPECT_EQ(refusal("/proc/self/status", 16), "/proc/self/status :: is larger than 16 bytes");
}

} // namespace

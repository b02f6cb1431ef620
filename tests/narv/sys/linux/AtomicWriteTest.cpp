#include "narv/sys/AtomicWrite.h"

#include "narv/core/Exception.h"
#include "support/TempTree.h"
#include "support/Watchdog.h"

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using narv::sys::writeFileAtomically;
using support::TempTree;
namespace fs = std::filesystem;

namespace {

// True once the process holds a file of the folder open with some bytes
// in it: it is then in the middle of a write there.
bool writesInto(pid_t process, const std::string& folder) {
    const std::string fds = "/proc/" + std::to_string(process) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool writing = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string link = fds + "/" + entry->d_name;
        char target[4096];
        const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
        struct stat st {};
        if (size > 0 && std::string(target, static_cast<std::size_t>(size)).rfind(folder + "/", 0) == 0 &&
            ::stat(link.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            writing = true;
            break;
        }
    }
    ::closedir(dir);
    return writing;
}

class LinuxAtomicWriteTest : public testing::Test {
protected:
    TempTree tree;
    std::string path = tree.path("Markdown.config");
};

TEST_F(LinuxAtomicWriteTest, AWriterKilledMidwayLeavesNoFileBehind) {
    // Large enough that the write takes a while, prepared before the fork so
    // that the child allocates next to nothing.
    const std::string bytes(64 << 20, 'x');
    const support::Watchdog watchdog(120);
    int killedMidway = 0;
    for (const bool replacing : {false, true}) {
        if (replacing) {
            tree.file("Markdown.config", "old\n");
        }
        const auto before = support::namesIn(tree.root());
        for (int round = 0; round < 5; ++round) {
            const pid_t child = ::fork();
            if (child == 0) {
                // Replacing as a settings save does (flushed), creating as a batch.
                writeFileAtomically(path, bytes, replacing);
                ::_exit(0);
            }
            ASSERT_GT(child, 0);
            bool midway = false;
            int status = 0;
            while (!midway && ::waitpid(child, &status, WNOHANG) == 0) {
                midway = writesInto(child, tree.root());
            }
            if (midway) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                ++killedMidway;
                EXPECT_EQ(support::namesIn(tree.root()), before) << (replacing ? "replacing" : "creating");
                if (replacing) {
                    EXPECT_EQ(TempTree::read(path), "old\n");
                }
            }
            // A child that finished first leaves the whole new file: the
            // next round starts from the old state again.
            if (!midway) {
                EXPECT_EQ(fs::file_size(path), bytes.size());
                fs::remove(path);
                if (replacing) {
                    tree.file("Markdown.config", "old\n");
                }
            }
        }
    }
    EXPECT_GT(killedMidway, 0) << "no writer was caught in the middle of its write";
}

TEST_F(LinuxAtomicWriteTest, ALinkStaysALinkAndItsTargetGetsTheBytes) {
    struct Case {
        const char* name;
        std::string link;   // what the link holds
        std::string target; // the file that must get the bytes, relative to the tree
    };
    const Case cases[] = {
        {"a link to a file in another folder", "real/settings", "real/settings"},
        {"an absolute link", tree.path("real/settings"), "real/settings"},
        {"a link to a link", "second-link", "real/settings"},
        {"a link to a file not there yet", "real/new-file", "real/new-file"},
    };
    tree.file("real/settings", "old");
    fs::create_symlink("real/settings", tree.path("second-link"));
    for (const auto& c : cases) {
        fs::remove(path);
        fs::create_symlink(c.link, path);
        writeFileAtomically(path, c.name);
        EXPECT_TRUE(fs::is_symlink(path)) << c.name;
        EXPECT_EQ(fs::read_symlink(path), c.link) << c.name;
        EXPECT_EQ(TempTree::read(tree.path(c.target)), c.name);
    }
    EXPECT_EQ(support::namesIn(tree.path("real")), (std::vector<std::string>{"new-file", "settings"}));
}

TEST_F(LinuxAtomicWriteTest, AFifoOrADeviceInThePlaceOfTheFileIsNotReplaced) {
    ASSERT_EQ(::mkfifo(tree.path("pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string link; // what the file's name links to; none: the FIFO itself
    };
    const Case cases[] = {
        {"a FIFO of that name", ""},
        {"a link to a FIFO", "pipe"},
        {"a link to a device", "/dev/null"},
    };
    const support::Watchdog watchdog(20);
    for (const auto& c : cases) {
        fs::remove(path);
        const std::string target = c.link.empty() ? tree.path("pipe") : path;
        if (!c.link.empty()) {
            fs::create_symlink(c.link, path);
        }
        EXPECT_EQ(support::ioRefusal([&] { writeFileAtomically(target, "a=1\n"); }),
                  target + " :: is not a regular file")
            << c.name;
    }
    EXPECT_TRUE(fs::is_fifo(tree.path("pipe")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(LinuxAtomicWriteTest, LinksInACircleRaiseAndChangeNothing) {
    fs::create_symlink("other", path);
    fs::create_symlink("Markdown.config", tree.path("other"));
    EXPECT_THROW(writeFileAtomically(path, "a=1\n"), narv::core::IOException);
    EXPECT_EQ(support::namesIn(tree.root()), (std::vector<std::string>{"Markdown.config", "other"}));
    EXPECT_TRUE(fs::is_symlink(path));
}

TEST_F(LinuxAtomicWriteTest, ANewFileGetsTheUsualPermissionsAndAReplacedOneKeepsItsOwn) {
    const mode_t mask = ::umask(022);
    writeFileAtomically(path, "a");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));
    fs::permissions(path, fs::perms(0600));
    writeFileAtomically(path, "b");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
    ::umask(mask);
}

} // namespace

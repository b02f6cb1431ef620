#include "narv/sys/AtomicWrite.h"

#include "narv/core/Exception.h"
#include "support/ConcurrentSaves.h"
#include "support/LargeSizes.h"
#include "support/TempTree.h"
#include "support/Watchdog.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using narv::sys::writeFileAtomically;
using support::TempTree;
namespace fs = std::filesystem;

namespace {

// True once the process holds the file open with some of its bytes but
// fewer than the given: it is then in the middle of writing it.
bool writesInto(pid_t process, const std::string& file, std::uintmax_t below) {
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
        if (size > 0 && std::string(target, static_cast<std::size_t>(size)) == file &&
            ::stat(link.c_str(), &st) == 0 && st.st_size > 0 &&
            static_cast<std::uintmax_t>(st.st_size) < below) {
            writing = true;
            break;
        }
    }
    ::closedir(dir);
    return writing;
}

// Runs the program (no shell) in place of this process.
[[noreturn]] void execute(std::vector<std::string> command) {
    std::vector<char*> argv;
    for (auto& word : command) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

struct Outcome {
    int status;         // the exit status; -1 when killed
    std::string errors; // what it wrote to its error output
};

// Runs the program, its output dropped; killed when it runs longer than
// the seconds given.
Outcome run(std::vector<std::string> command, int seconds) {
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        return {-1, "no pipe"};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(errors[1], STDERR_FILENO);
        execute(std::move(command));
    }
    ::close(errors[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
    char chunk[4096];
    for (ssize_t size; (size = ::read(errors[0], chunk, sizeof chunk)) > 0;) {
        outcome.errors.append(chunk, static_cast<std::size_t>(size));
    }
    ::close(errors[0]);
    return outcome;
}

const std::string renames = "rename,renameat,renameat2";

// Why a save cannot be held at its rename here, or nothing when it can.
std::string whyNoTracing() {
    if (run({"strace", "-V"}, 20).status != 0) {
        return "strace is not installed";
    }
    if (run({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=" + renames + ":delay_enter=1", "/bin/true"},
            20)
            .status != 0) {
        return "strace cannot trace a program here (ptrace not permitted)";
    }
    return {};
}

// strace's option that holds each of the calls for the seconds given.
std::string holding(const std::string& calls, double seconds) {
    return "inject=" + calls + ":delay_enter=" + std::to_string(static_cast<long>(seconds * 1e6));
}

// A save run by the helper program under strace, which holds the calls
// named by the injections (holding()): the helper waits there, to be killed
// or let go.
class HeldSave {
public:
    HeldSave(const std::string& path, const std::string& text, const std::vector<std::string>& injections)
        : temporary_(
              (fs::path(path).parent_path() / ("." + fs::path(path).filename().string() + ".pellora-save"))
                  .string()),
          text_(text) {
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        tracer_ = ::fork();
        if (tracer_ == 0) {
            // Ends with the test program, were its watchdog to end it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(out[1], STDOUT_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null"};
            for (const auto& injection : injections) {
                command.insert(command.end(), {"-e", injection});
            }
            command.insert(command.end(), {PELLORA_WRITE_FILE_ATOMICALLY, path, text});
            execute(std::move(command));
        }
        ::close(out[1]);
        // The helper's first line, its process id; the pipe closes if it fails.
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        ::close(out[0]);
        saver_ = std::atoi(line.c_str());
    }
    ~HeldSave() {
        kill();
        finish();
    }
    HeldSave(const HeldSave&) = delete;
    HeldSave& operator=(const HeldSave&) = delete;

    bool started() const { return tracer_ > 0 && saver_ > 0; }

    // Waits until the save's temporary holds its whole text: the save then
    // holds it for itself and waits at its rename. False when the save
    // ended first or the seconds passed.
    bool reachesRename() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && !ended()) {
            if (TempTree::read(temporary_) == text_) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Kills the save, then the tracer, which would sit out the hold first.
    void kill() {
        if (saver_ > 0) {
            ::kill(saver_, SIGKILL);
            saver_ = 0;
        }
        if (tracer_ > 0) {
            ::kill(tracer_, SIGKILL);
        }
    }

    // The tracer's exit status, which is the helper's: 0 when saved.
    int finish() {
        if (tracer_ > 0) {
            ::waitpid(tracer_, &status_, 0);
            tracer_ = 0;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

    // True once the save has ended (its status then kept for finish()).
    bool ended() {
        if (tracer_ > 0 && ::waitpid(tracer_, &status_, WNOHANG) == tracer_) {
            tracer_ = 0;
            saver_ = 0;
        }
        return tracer_ == 0;
    }

private:
    std::string temporary_;
    std::string text_;
    pid_t tracer_ = 0;
    pid_t saver_ = 0;
    int status_ = -1;
};

class LinuxAtomicWriteTest : public testing::Test {
protected:
    // A save killed while held at its rename (held far longer than it takes
    // to notice): its temporary is left beside the file.
    void killASaveAtItsRename() {
        HeldSave save(path, "killed\n", {holding(renames, 30)});
        ASSERT_TRUE(save.started());
        ASSERT_TRUE(save.reachesRename()) << "the save never reached its rename";
        save.kill();
        save.finish();
    }

    TempTree tree;
    std::string path = tree.path("Markdown.config");
};

TEST_F(LinuxAtomicWriteTest, AWriterKilledMidwayLeavesTheFileWholeAndItsTemporaryForTheNextSave) {
    // Large enough that the write takes a while, prepared before the fork so
    // that the child allocates next to nothing.
    const std::string bytes(64 << 20, 'x');
    const std::string temporary = tree.path(".Markdown.config.pellora-save");
    const support::Watchdog watchdog(45);
    int killedMidway = 0;
    for (const bool replacing : {false, true}) {
        for (int round = 0; round < 5; ++round) {
            fs::remove_all(tree.root());
            fs::create_directories(tree.root());
            if (replacing) {
                tree.file("Markdown.config", "old\n");
            }
            const auto before = support::namesIn(tree.root());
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
                midway = writesInto(child, temporary, bytes.size());
            }
            if (!midway) {
                continue; // it finished first
            }
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            if (!fs::exists(temporary) && fs::file_size(path) == bytes.size()) {
                continue; // it finished before the kill came
            }
            ++killedMidway;
            const char* const what = replacing ? "replacing" : "creating";
            auto expected = before;
            expected.push_back(".Markdown.config.pellora-save");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(support::namesIn(tree.root()), expected) << what;
            if (replacing) {
                EXPECT_EQ(TempTree::read(path), "old\n");
            }
            writeFileAtomically(path, "next\n", replacing);
            EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"}) << what;
            EXPECT_EQ(TempTree::read(path), "next\n") << what;
        }
    }
    EXPECT_GT(killedMidway, 0) << "no writer was caught in the middle of its write";
}

TEST_F(LinuxAtomicWriteTest, ProcessesSavingOneFileAtOnceAllSucceedAndLeaveTheBytesOfOneSave) {
    // Inside ctest's limit (60 s; under the sanitizers, which take five
    // times as long here, 300 s).
    const support::Watchdog watchdog(support::sanitized ? 150 : 45);
    tree.file("Markdown.config", "old\n");
    for (int round = 0; round < 3; ++round) {
        std::vector<pid_t> savers;
        for (const char* who : {"first", "second"}) {
            savers.push_back(::fork());
            if (savers.back() == 0) {
                execute({PELLORA_WRITE_FILE_ATOMICALLY, path, who, "4", "300"});
            }
        }
        for (const pid_t saver : savers) {
            int status = 0;
            ASSERT_EQ(::waitpid(saver, &status, 0), saver);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a saver reported a failed save";
        }
        EXPECT_TRUE(support::isOneSave(TempTree::read(path)));
        EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
    }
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

// The permissions a file (or temporary) has now; 0 when it is not there.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(LinuxAtomicWriteTest, AFileTheUserMayNotWriteIsRefusedWithTheSystemsReason) {
    const support::Watchdog watchdog(20);
    tree.file("Markdown.config", "old\n");
    fs::permissions(path, fs::perms(0444));
    const auto before = support::namesIn(tree.root());
    if (::geteuid() != 0) {
        EXPECT_EQ(support::refusalAtOnce([&] { writeFileAtomically(path, "a=1\n"); }),
                  path + " :: Permission denied");
    } else {
        // Root may write any file: the refusal is seen from a save made as
        // another user, who owns the folder and the file.
        if (run({"setpriv", "--version"}, 10).status != 0) {
            GTEST_SKIP() << "setpriv is not installed: no save can be made as another user";
        }
        ASSERT_EQ(::chown(tree.root().c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        const auto asNobody = [&](const std::string& text) {
            return run({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        PELLORA_WRITE_FILE_ATOMICALLY, path, text},
                       10);
        };
        const auto refused = asNobody("a=1\n");
        fs::permissions(path, fs::perms(0644));
        const auto allowed = asNobody("b=2\n");
        if (allowed.status != 0) {
            GTEST_SKIP() << "a save as user nobody fails even where it may write: " << allowed.errors;
        }
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.errors, path + " :: Permission denied\n");
        EXPECT_EQ(TempTree::read(path), "b=2\n") << "the save as nobody that may write";
        tree.file("Markdown.config", "old\n");
        fs::permissions(path, fs::perms(0444));
    }
    EXPECT_EQ(TempTree::read(path), "old\n");
    EXPECT_EQ(support::namesIn(tree.root()), before);
    EXPECT_EQ(modeOf(path), 0444u);
}

TEST_F(LinuxAtomicWriteTest, RootReplacesAFileThatOnlyItsPermissionsKeepFromBeingWritten) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "not run as root, who alone may write a read-only file";
    }
    tree.file("Markdown.config", "old\n");
    fs::permissions(path, fs::perms(0444));
    writeFileAtomically(path, "a=1\n");
    EXPECT_EQ(TempTree::read(path), "a=1\n");
    EXPECT_EQ(modeOf(path), 0444u);
}

TEST_F(LinuxAtomicWriteTest, ASaveStillHeldAfterTenSecondsRefusesTheNextOneNamingItsTemporary) {
    const support::Watchdog watchdog(30);
    tree.file("Markdown.config", "old\n");
    const std::string temporary = tree.file(".Markdown.config.pellora-save", "held");
    // Held as a running save holds it: locked for itself alone.
    const int held = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    const std::string refusal = support::ioRefusal([&] { writeFileAtomically(path, "a=1\n"); });
    const auto waited = std::chrono::steady_clock::now() - start;
    ::close(held);
    EXPECT_EQ(refusal, temporary + " :: " + std::strerror(EWOULDBLOCK));
    EXPECT_GE(waited, std::chrono::milliseconds(9900));
    EXPECT_LT(waited, std::chrono::seconds(13));
    EXPECT_EQ(TempTree::read(temporary), "held");
    EXPECT_EQ(TempTree::read(path), "old\n");
}

// Saves held at an exact point by strace, over a file that holds "old\n";
// skipped where strace cannot do this.
class HeldSaveTest : public LinuxAtomicWriteTest {
protected:
    void SetUp() override {
        if (const std::string why = whyNoTracing(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        tree.file("Markdown.config", "old\n");
        before = support::namesIn(tree.root());
    }

    // Well inside ctest's limit: a save that never ends fails its test here.
    const support::Watchdog watchdog{30};
    std::vector<std::string> before;
};

TEST_F(HeldSaveTest, ASaveKilledBeforeItsRenameLeavesOnlyWhatTheNextSaveRemoves) {
    ASSERT_NO_FATAL_FAILURE(killASaveAtItsRename());
    EXPECT_EQ(TempTree::read(path), "old\n");
    EXPECT_EQ(TempTree::read(tree.path(".Markdown.config.pellora-save")), "killed\n");

    writeFileAtomically(path, "newer\n");
    EXPECT_EQ(support::namesIn(tree.root()), before);
    EXPECT_EQ(TempTree::read(path), "newer\n");
}

TEST_F(HeldSaveTest, TwoSavesMeetingWhatAKilledSaveLeftBothSucceedAndTheLastOneStays) {
    ASSERT_NO_FATAL_FAILURE(killASaveAtItsRename());
    // Held where each is in the other's way: the first while it clears the
    // leftover and at its rename, the second at its rename.
    HeldSave first(path, "first\n", {holding("unlink,unlinkat", 1), holding(renames, 3)});
    HeldSave second(path, "second\n", {holding(renames, 2)});
    ASSERT_TRUE(first.started() && second.started());
    while (!first.ended() && !second.ended()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string last = first.ended() ? "second\n" : "first\n";
    EXPECT_EQ(first.finish(), 0) << "the first save failed";
    EXPECT_EQ(second.finish(), 0) << "the second save failed";
    EXPECT_EQ(TempTree::read(path), last);
    EXPECT_EQ(support::namesIn(tree.root()), before);
}

TEST_F(HeldSaveTest, ASaveWaitsForAnotherSaveOfTheSameFileAndDoesNotTakeItsTemporary) {
    HeldSave other(path, "other\n", {holding(renames, 1)});
    ASSERT_TRUE(other.started());
    ASSERT_TRUE(other.reachesRename()) << "the other save never reached its rename";

    writeFileAtomically(path, "this\n");
    EXPECT_EQ(other.finish(), 0) << "the other save failed";
    EXPECT_EQ(TempTree::read(path), "this\n");
    EXPECT_EQ(support::namesIn(tree.root()), before);
}

TEST_F(HeldSaveTest, TheTemporaryIsPrivateWhileItsBytesAreWrittenAndGetsTheFilesPermissionsBeforeItsRename) {
    struct Case {
        const char* name;
        mode_t file;  // the replaced file's permissions; 0: no file there
        mode_t given; // the permissions the file ends with
    };
    const Case cases[] = {
        {"a replaced file's own", 0640, 0640},
        {"a new file's usual ones", 0, 0644},
    };
    const std::string temporary = tree.path(".Markdown.config.pellora-save");
    const mode_t mask = ::umask(022);
    for (const auto& c : cases) {
        fs::remove(path);
        if (c.file != 0) {
            tree.file("Markdown.config", "old\n");
            fs::permissions(path, fs::perms(c.file));
        }
        // Held once its bytes are written, before it gives the permissions,
        // then at its rename.
        HeldSave save(path, "private\n", {holding("fchmod", 2), holding(renames, 2)});
        ASSERT_TRUE(save.started());
        ASSERT_TRUE(save.reachesRename()) << c.name << ": the save never wrote its bytes";
        EXPECT_EQ(modeOf(temporary), 0600u) << c.name << ": with its bytes written";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (modeOf(temporary) == 0600 && std::chrono::steady_clock::now() < deadline && !save.ended()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(modeOf(temporary), c.given) << c.name << ": before its rename";
        EXPECT_EQ(TempTree::read(temporary), "private\n") << c.name;
        EXPECT_EQ(save.finish(), 0) << c.name << ": the save failed";
        EXPECT_EQ(TempTree::read(path), "private\n") << c.name;
        EXPECT_EQ(modeOf(path), c.given) << c.name;
    }
    ::umask(mask);
    EXPECT_EQ(support::namesIn(tree.root()), before);
}

TEST_F(LinuxAtomicWriteTest, WhatASaveDidNotMakeInThePlaceOfItsTemporaryIsNeverTouched) {
    struct Case {
        const char* name;
        void (*make)(const std::string& temporary, const TempTree& tree);
    };
    const Case cases[] = {
        {"a link to nowhere",
         [](const std::string& temporary, const TempTree&) { fs::create_symlink("nowhere", temporary); }},
        {"a FIFO", [](const std::string& temporary, const TempTree&) { ::mkfifo(temporary.c_str(), 0600); }},
        {"a link to a file of the user's",
         [](const std::string& temporary, const TempTree& tree) {
             tree.file("notes", "the user's own notes");
             fs::create_symlink("notes", temporary);
         }},
        {"a file of another user",
         [](const std::string& temporary, const TempTree& tree) {
             tree.file(fs::path(temporary).filename().string(), "the user's own notes");
             if (::chown(temporary.c_str(), 65534, 65534) != 0) {
                 fs::remove(temporary);
             }
         }},
    };
    const std::string temporary = tree.path(".Markdown.config.pellora-save");
    for (const auto& c : cases) {
        fs::remove_all(tree.root());
        fs::create_directories(tree.root());
        tree.file("Markdown.config", "old\n");
        c.make(temporary, tree);
        if (!fs::exists(fs::symlink_status(temporary))) {
            continue; // only a privileged user can give a file away
        }
        const auto before = support::namesIn(tree.root());
        EXPECT_EQ(support::ioRefusal([&] { writeFileAtomically(path, "a=1\n"); }),
                  temporary + " :: File exists")
            << c.name;
        EXPECT_EQ(support::namesIn(tree.root()), before) << c.name;
        if (fs::is_regular_file(temporary)) {
            EXPECT_EQ(TempTree::read(temporary), "the user's own notes") << c.name;
        }
        EXPECT_EQ(TempTree::read(path), "old\n") << c.name;
    }
}

} // namespace

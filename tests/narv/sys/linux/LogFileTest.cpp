#include "narv/sys/LogFile.h"

#include "narv/core/Exception.h"
#include "support/TempTree.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using narv::sys::LogFile;

namespace {

// Runs the action in a forked child: its exit code is 0 when the action
// raised narv::core::IOException, 1 when it returned, 2 for anything else.
int exitCodeInChild(const std::function<void()>& action) {
    const pid_t child = fork();
    if (child == 0) {
        int code = 2;
        try {
            action();
            code = 1;
        } catch (const narv::core::IOException&) {
            code = 0;
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LinuxLogFileTest : public testing::Test {
protected:
    support::TempTree tree;
    std::string path = tree.path("log.txt");
};

TEST_F(LinuxLogFileTest, AnotherProcessCanNeitherOpenNorDeleteTheLogWeHold) {
    LogFile log(path);
    EXPECT_EQ(exitCodeInChild([&] { LogFile second(path); }), 0);
    EXPECT_EQ(exitCodeInChild([&] { LogFile::removeUnlessInUse(path); }), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(LinuxLogFileTest, AnotherProcessCanOpenTheLogOnceWeClosedIt) {
    { LogFile log(path); }
    EXPECT_EQ(exitCodeInChild([&] { LogFile second(path); }), 1);
}

TEST_F(LinuxLogFileTest, AProgramStartedWhileTheLogIsOpenDoesNotKeepItLocked) {
    LogFile log(path);
    pid_t child = 0;
    char sleep[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleep, seconds, nullptr};
    ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    log.close();
    // The child drops descriptors marked close-on-exec only a moment after
    // posix_spawnp returns; an inherited one would stay for its whole life.
    bool reopened = false;
    for (int attempt = 0; attempt < 500 && !reopened; ++attempt) {
        try {
            LogFile again(path);
            reopened = true;
        } catch (const narv::core::IOException&) {
            usleep(10000);
        }
    }
    EXPECT_TRUE(reopened);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST_F(LinuxLogFileTest, ALogDeletedByAnotherInstanceIsNotLockedAfterItsDeletion) {
    // The lock belongs to the file now at the path, never to a deleted one.
    LogFile first(path);
    first.close();
    LogFile::removeUnlessInUse(path);
    LogFile second(path);
    second.append("new");
    EXPECT_EQ(support::TempTree::read(path), "new");
}

} // namespace

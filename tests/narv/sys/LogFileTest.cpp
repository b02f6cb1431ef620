/*
 * Checks a log that appends to a file and creates it if missing. While it is open it holds the
 * path for itself. Each refusal is reported as an IOException whose message starts with the path
 * and " :: ". Each test gets a fresh temporary tree, and path names log.txt inside it.
 */
#include "narv/sys/LogFile.h"

#include "narv/core/Exception.h"
#include "support/TempTree.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using narv::sys::LogFile;

namespace {

class LogFileTest : public testing::Test {
protected:
    support::TempTree tree;
    std::string path = tree.path("log.txt");

    // rfind starting at position 0 can only match at the start, so it tests that the message
    // begins with the path and " :: ". The test fails if nothing is thrown; other exception types
    // are not caught.
    static void expectRefused(const std::function<void()>& action, const std::string& path) {
        try {
            action();
            ADD_FAILURE() << "no exception";
        } catch (const narv::core::IOException& e) {
            EXPECT_EQ(e.message().rfind(path + " :: ", 0), 0u) << e.message();
        }
    }
};

// Reads the file after each append while the log stays open, showing that each entry reaches the
// file at once, after any bytes already there.
TEST_F(LogFileTest, AppendsToWhatIsThereAndEveryEntryIsReadableAtOnce) {
    tree.file("log.txt", "old\r\n");
    LogFile log(path);
    log.append("one\r\n");
    EXPECT_EQ(support::TempTree::read(path), "old\r\none\r\n");
    log.append("two\r\n");
    EXPECT_EQ(support::TempTree::read(path), "old\r\none\r\ntwo\r\n");
}

TEST_F(LogFileTest, CreatesAMissingFile) {
    LogFile log(path);
    EXPECT_TRUE(log.isOpen());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(support::TempTree::read(path), "");
}

// The second opener is refused while the first is open; after close() a new log opens and its
// append is the whole content.
TEST_F(LogFileTest, ASecondWriterIsRefusedUntilTheFirstCloses) {
    LogFile first(path);
    expectRefused([&] { LogFile second(path); }, path);
    first.close();
    LogFile third(path);
    third.append("x");
    EXPECT_EQ(support::TempTree::read(path), "x");
}

TEST_F(LogFileTest, AnOpenLogCannotBeDeleted) {
    LogFile log(path);
    log.append("kept");
    expectRefused([&] { LogFile::removeUnlessInUse(path); }, path);
    EXPECT_EQ(support::TempTree::read(path), "kept");
    log.close();
    LogFile::removeUnlessInUse(path);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LogFileTest, DeletingAMissingFileRaises) {
    expectRefused([&] { LogFile::removeUnlessInUse(path); }, path);
}

TEST_F(LogFileTest, OpeningInAMissingFolderRaises) {
    const std::string inMissing = tree.path("missing/log.txt");
    expectRefused([&] { LogFile log(inMissing); }, inMissing);
}

// A second close() is accepted; an append after close raises, names the path and leaves the file
// empty.
TEST_F(LogFileTest, AppendingAfterCloseRaisesAndWritesNothing) {
    LogFile log(path);
    log.close();
    log.close();
    EXPECT_FALSE(log.isOpen());
    expectRefused([&] { log.append("late"); }, path);
    EXPECT_EQ(support::TempTree::read(path), "");
}

} // namespace

/*
 * Checks readRegularFile, which returns a file's bytes unchanged when they fit a byte bound and
 * otherwise raises an IOException whose message is the path, " :: " and the reason.
 */
#include "narv/sys/RegularFile.h"

#include "narv/core/Exception.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

using narv::sys::readRegularFile;

namespace {

// Returns the message of the refusal that reading with this bound raises.
std::string refusal(const std::string& path, std::size_t maxBytes) {
    return support::ioRefusal([&] { readRegularFile(path, maxBytes); });
}

TEST(RegularFileTest, TheBytesComeAsTheyAreUpToTheBound) {
    support::TempTree tree;
    // Six bytes, including a NUL, CRLF and 0xFF; the length argument keeps the NUL. A bound of 6
    // passes and a bound of 5 refuses, so a file exactly at the bound is read.
    const std::string bytes("a\0b\r\n\xFF", 6);
    const std::string path = tree.file("a.md", bytes);
    EXPECT_EQ(readRegularFile(path, 6), bytes);
    EXPECT_EQ(readRegularFile(tree.file("empty.md"), 0), "");
    EXPECT_EQ(refusal(path, 5), path + " :: is larger than 5 bytes");
}

TEST(RegularFileTest, AMissingFileNamesThePathAndTheSystemsReason) {
    support::TempTree tree;
    const std::string path = tree.path("missing.md");
    const std::string message = refusal(path, 100);
    EXPECT_EQ(message.rfind(path + " :: ", 0), 0u) << message;
    EXPECT_GT(message.size(), path.size() + 4);
}

} // namespace

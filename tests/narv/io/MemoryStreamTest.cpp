/*
 * Checks MemoryStream, a byte array with a current position where writes overwrite or extend the
 * content. Its capacity grows to twice the end a write needs, and seeks and reads never go past
 * the content size. After close(), reads and writes throw IOException while the bytes stay in
 * place. A reserve or write whose end is too large throws "Stream too big" and leaves content and
 * capacity unchanged.
 */
#include "narv/io/MemoryStream.h"

#include "narv/core/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using narv::core::IOException;
using narv::io::ByteArray;
using narv::io::MemoryStream;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// One growth case: the sizes of successive writes and the capacity expected once all are done.
struct GrowthRow {
    const char* name;
    std::vector<std::size_t> writes; // sizes written one after the other
    std::size_t capacity;            // of the array afterwards
};

// Lets gtest print a row by its name alone in failure messages.
void PrintTo(const GrowthRow& row, std::ostream* out) {
    *out << row.name;
}

class MemoryGrowth : public ::testing::TestWithParam<GrowthRow> {};

TEST_P(MemoryGrowth, RoomIsTwiceTheEndTheWriteNeeds) {
    const GrowthRow& row = GetParam();
    MemoryStream stream;
    std::size_t total = 0;
    for (const std::size_t size : row.writes) {
        const std::string bytes(size, 'x');
        EXPECT_EQ(stream.writeSome(bytes.data(), size), size);
        total += size;
    }
    EXPECT_EQ(stream.capacity(), row.capacity);
    EXPECT_EQ(stream.data().size(), total);
}

// Traced: a 5-byte write needs end 5, so room 10; a second 5 ends at 10 and fits; one more byte
// needs end 11, giving 22; a zero-byte write asks for no room at all.
const GrowthRow growthRows[] = {
    {"FiveBytesGetRoomForTen", {5}, 10},
    {"FiveMoreFitInThatRoom", {5, 5}, 10},
    {"OneByteMoreGrowsToTwentyTwo", {5, 5, 1}, 22},
    {"NothingWrittenNeedsNoRoom", {0}, 0},
    {"OneLargeWriteGetsTwiceItsSize", {1000}, 2000},
};

INSTANTIATE_TEST_SUITE_P(Rows, MemoryGrowth, ::testing::ValuesIn(growthRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryStreamTest, AValueWrittenReadsBackFromTheStart) {
    MemoryStream stream;
    stream.write(std::uint32_t{1});
    // A uint32 of 1 is stored as 1, 0, 0, 0, so values are written least significant byte first.
    EXPECT_THAT(stream.data(), ElementsAre(1, 0, 0, 0));
    EXPECT_EQ(stream.position(), 4u);
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(stream.available(), 0u);
    stream.setPosition(0);
    std::uint32_t value = 0;
    stream.read(value);
    EXPECT_EQ(value, 1u);
}

TEST(MemoryStreamTest, AWriteInsideTheContentReplacesBytes) {
    MemoryStream stream(ByteArray{1, 2, 3, 4, 5});
    stream.setPosition(2);
    stream.write(std::uint8_t{9});
    EXPECT_THAT(stream.data(), ElementsAre(1, 2, 9, 4, 5));
    EXPECT_EQ(stream.position(), 3u);
}

TEST(MemoryStreamTest, BytesOfTheRoomBeyondTheContentAreNeverRead) {
    MemoryStream stream;
    stream.writeChars("abc");
    // An offset of 10 from the end still leaves the position at the content size 3, not inside the
    // spare capacity of 6.
    stream.seekFromEnd(10);
    EXPECT_EQ(stream.position(), 3u);
    EXPECT_EQ(stream.toString(), "abc");
}

TEST(MemoryStreamTest, StartsWithTheGivenArrayAsContent) {
    const ByteArray given{'h', 'i', '!'};
    MemoryStream stream(given);
    EXPECT_THAT(stream.data(), ElementsAreArray(given));
    EXPECT_EQ(stream.size(), 3u);
    EXPECT_EQ(stream.position(), 0u);
    // The given array is the content and the position starts at 0, so the stream is moved to the
    // end before appending.
    stream.seekFromEnd(0);
    stream.writeChars("?");
    EXPECT_EQ(stream.toString(), "hi!?");
}

TEST(MemoryStreamTest, AfterCloseReadsRefuseWhileTheContentRemains) {
    MemoryStream stream(ByteArray{'a'});
    stream.close();
    std::uint8_t byte = 0;
    EXPECT_THAT([&] { stream.readSome(&byte, 1); },
                ThrowsMessage<IOException>(StrEq("Stream is not readable")));
    EXPECT_THAT([&] { stream.writeSome(&byte, 1); },
                ThrowsMessage<IOException>(StrEq("Stream is not writeable")));
    EXPECT_EQ(stream.capacity(), 1u);
    EXPECT_THAT(stream.data(), ElementsAre('a'));
}

TEST(MemoryStreamTest, AnEndBeyondAnyArrayIsRefusedNotWrapped) {
    MemoryStream stream;
    stream.writeChars("abc");
    const char byte = 'z';
    // Neither this huge reserve nor a write whose end would run 3 + max past the size range is
    // accepted.
    EXPECT_THAT([&] { stream.reserve(std::numeric_limits<std::size_t>::max() - 1); },
                ThrowsMessage<IOException>(StrEq("Stream too big")));
    EXPECT_THAT([&] { stream.writeSome(&byte, std::numeric_limits<std::size_t>::max()); },
                ThrowsMessage<IOException>(StrEq("Stream too big")));
    EXPECT_EQ(stream.toString(), "abc");
    // Capacity is still 6 from the earlier 3-byte write, so the refused calls changed no storage.
    EXPECT_EQ(stream.capacity(), 6u);
}

} // namespace

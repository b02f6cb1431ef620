/*
 * Tests TArrayStream over a ByteArray that it shares with its creator. Seeks are clamped into the
 * content rather than refused, and reads and writes stop at the array's end without growing it.
 * After close, the byte primitives refuse while the content view, text form and available still
 * answer. A table of seek rows over an eight-byte array covers each origin and the extreme 64-bit
 * offsets, and checks both the returned position and position() afterwards.
 */
#include "narv/io/TArrayStream.h"

#include "narv/core/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

using narv::core::IOException;
using narv::io::ByteArray;
using narv::io::SeekPos;
using narv::io::TArrayStream;
using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

using ArrayStream = TArrayStream<ByteArray>;

// Adding these extremes to a position in 64-bit arithmetic would overflow. The rows expect them
// clamped to 8 or 0 instead of wrapping.
constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

struct SeekRow {
    const char* name;
    std::uint64_t from; // the position before the seek
    std::int64_t offset;
    SeekPos origin;
    std::uint64_t expected;
};

void PrintTo(const SeekRow& row, std::ostream* out) {
    *out << row.name;
}

class ArraySeek : public ::testing::TestWithParam<SeekRow> {};

// Over 8 bytes: seeks are clamped to the content, never refused.
TEST_P(ArraySeek, LandsInsideTheContent) {
    const SeekRow& row = GetParam();
    ByteArray bytes(8);
    ArrayStream stream(bytes);
    stream.setPosition(row.from);
    EXPECT_EQ(stream.seek(row.offset, row.origin), row.expected);
    EXPECT_EQ(stream.position(), row.expected);
}

// For example, from 7 with -2 from Current lands on 5; -3 from End is 8 - 3 = 5; an origin outside
// the enum counts from the start, so 2 lands on 2.
const SeekRow seekRows[] = {
    {"FromTheStart", 7, 3, SeekPos::Set, 3},
    {"BeforeTheStartIsTheStart", 4, -5, SeekPos::Set, 0},
    {"PastTheEndFromTheEndIsTheEnd", 0, 3, SeekPos::End, 8},
    {"BackFromTheEnd", 0, -3, SeekPos::End, 5},
    {"PastTheEndFromHereIsTheEnd", 7, 2, SeekPos::Current, 8},
    {"BackFromHere", 7, -2, SeekPos::Current, 5},
    {"FarBackFromHereIsTheStart", 4, -100, SeekPos::Current, 0},
    {"LargestOffsetFromHereDoesNotWrap", 7, most, SeekPos::Current, 8},
    {"LargestOffsetFromTheEndDoesNotWrap", 0, most, SeekPos::End, 8},
    {"SmallestOffsetFromTheEndDoesNotWrap", 3, least, SeekPos::End, 0},
    {"SmallestOffsetFromHereDoesNotWrap", 3, least, SeekPos::Current, 0},
    {"AnUnknownOriginCountsFromTheStart", 7, 2, static_cast<SeekPos>(7), 2},
};

INSTANTIATE_TEST_SUITE_P(Rows, ArraySeek, ::testing::ValuesIn(seekRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A new stream starts at 0 and takes the whole array as content, so size, available and toString
// all cover the three bytes.
TEST(TArrayStreamTest, StartsAtZeroWithTheWholeArrayAsContent) {
    ByteArray bytes{'x', 'y', 'z'};
    ArrayStream stream(bytes);
    EXPECT_EQ(stream.position(), 0u);
    EXPECT_EQ(stream.size(), 3u);
    EXPECT_EQ(stream.available(), 3u);
    EXPECT_EQ(stream.toString(), "xyz");
}

// The content's data pointer is the array's own, so writes through the stream and direct changes
// to the array are each seen by the other side.
TEST(TArrayStreamTest, WorksOnTheCreatorsArrayInPlace) {
    ByteArray bytes(4);
    ArrayStream stream(bytes);
    stream.writeChars("ab");
    EXPECT_THAT(bytes, ElementsAre('a', 'b', 0, 0)) << "the creator sees what was written";
    EXPECT_EQ(stream.data().data(), bytes.data()) << "the content is a view of the creator's array";
    bytes[3] = 'z';
    stream.setPosition(3);
    EXPECT_EQ(stream.readChars(1), "z") << "the stream sees what the creator wrote";
}

// Ten bytes offered to an eight-byte array give 8, then 0. The array does not grow, so size and
// capacity both stay 8.
TEST(TArrayStreamTest, WritesStopAtTheEndOfTheArray) {
    ByteArray bytes(8);
    ArrayStream stream(bytes);
    const std::string ten = "0123456789";
    EXPECT_EQ(stream.writeSome(ten.data(), ten.size()), 8u);
    EXPECT_EQ(stream.data().size(), 8u);
    EXPECT_EQ(stream.writeSome(ten.data(), ten.size()), 0u);
    EXPECT_EQ(stream.capacity(), 8u);
}

// From position 1 only two of the three bytes fit. They stay written, and the exact write then
// throws because the next writeSome takes nothing.
TEST(TArrayStreamTest, AnExactWriteIntoAFullArrayFailsAfterWritingWhatFitted) {
    ByteArray bytes(3);
    ArrayStream stream(bytes);
    stream.setPosition(1);
    EXPECT_THAT([&] { stream.writeExactly("abc", 3); },
                ThrowsMessage<IOException>(StrEq("unable to write to stream")));
    EXPECT_THAT(stream.data(), ElementsAre(0, 'a', 'b'));
}

// readSome gives 3 and then 0 at the end, and readExactly turns that 0 into an exception.
TEST(TArrayStreamTest, ReadsStopAtTheEndOfTheContent) {
    ByteArray bytes{1, 2, 3};
    ArrayStream stream(bytes);
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(stream.readSome(buffer, sizeof buffer), 3u);
    EXPECT_EQ(stream.readSome(buffer, sizeof buffer), 0u);
    EXPECT_EQ(stream.available(), 0u);
    EXPECT_THAT([&] { stream.readExactly(buffer, 1); },
                ThrowsMessage<IOException>(StrEq("not enough data in stream")));
}

// Closing makes readSome, writeSome and seek throw, but the content still answers. available is 1,
// the one byte after position 1, so the position survives the close.
TEST(TArrayStreamTest, AfterCloseThePrimitivesRefuseAndTheContentStillAnswers) {
    ByteArray bytes{'a', 'b'};
    ArrayStream stream(bytes);
    stream.setPosition(1);
    stream.close();
    std::uint8_t byte = 0;
    EXPECT_THAT([&] { stream.readSome(&byte, 1); },
                ThrowsMessage<IOException>(StrEq("Stream is not readable")));
    EXPECT_THAT([&] { stream.writeSome(&byte, 1); },
                ThrowsMessage<IOException>(StrEq("Stream is not writeable")));
    EXPECT_THAT([&] { stream.seek(0, SeekPos::Set); },
                ThrowsMessage<IOException>(StrEq("Stream is not seekable")));
    EXPECT_THAT(stream.data(), ElementsAre('a', 'b'));
    EXPECT_EQ(stream.toString(), "ab");
    EXPECT_EQ(stream.available(), 1u);
}

} // namespace

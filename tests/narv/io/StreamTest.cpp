/*
 * Tests the base Stream's typed reads and writes, exact transfers, copying, text form, size and
 * closing, mostly against MemoryStream and the scripted test stream. A table of value rows pins
 * the byte form of each value type and checks that reading those bytes back restores the value.
 * Other tests read ScriptedStream's recorded request sizes to fix how the base splits its reads:
 * 128-byte pieces when copying, and a page added to each request when taking the text form of a
 * stream that cannot seek. Failing reads must throw IOException with a fixed message and leave a
 * set value in the target.
 */
#include "narv/io/Stream.h"

#include "narv/core/Exception.h"
#include "narv/io/MemoryStream.h"
#include "narv/io/ScriptedStream.h"

#include <cmath>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

using narv::core::IOException;
using narv::io::ByteArray;
using narv::io::Imaginary;
using narv::io::MemoryStream;
using narv::io::Stream;
using narv::io::test::ScriptedStream;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// Copies the memory stream's content into a ByteArray so that gmock's array matchers can compare
// it element by element.
ByteArray bytesOf(MemoryStream& stream) {
    const auto data = stream.data();
    return {data.begin(), data.end()};
}

// One value type: what writing a value gives, and whether reading those
// bytes back gives the same value.
struct ValueRow {
    const char* name;
    std::function<void(Stream&)> write;
    // Reads one value of the row's type from the stream and reports whether it equals the value
    // that was written.
    std::function<bool(Stream&)> readsBack;
    ByteArray bytes;
};

// gtest prints parameters through this, so a failure names the row instead of dumping its bytes
// and function objects.
void PrintTo(const ValueRow& row, std::ostream* out) {
    *out << row.name;
}

// Both lambdas capture the value by copy, so the row outlives the caller's argument. T is deduced
// from the argument, so the literal's type (for example std::int16_t{-2}) decides which write and
// read overloads run.
template <class T> ValueRow row(const char* name, T value, ByteArray bytes) {
    return {name, [value](Stream& stream) { stream.write(value); },
            [value](Stream& stream) {
                T back{};
                stream.read(back);
                return back == value;
            },
            std::move(bytes)};
}

class ValueBytes : public ::testing::TestWithParam<ValueRow> {};

// Rewinding the same stream means the read sees exactly the bytes the write produced, and eof
// afterwards shows the read took all of them and no more.
TEST_P(ValueBytes, WriteGivesTheseBytesAndReadTakesThemBack) {
    const ValueRow& row = GetParam();
    MemoryStream stream;
    row.write(stream);
    EXPECT_THAT(bytesOf(stream), ElementsAreArray(row.bytes));
    stream.setPosition(0);
    EXPECT_TRUE(row.readsBack(stream));
    EXPECT_TRUE(stream.eof());
}

// Numbers go low byte first, so the uint16 0x1234 becomes 0x34, 0x12. Text starts with a four-byte
// count: "\xC3\xA9z" holds three bytes, so its count is 0x03, 0, 0, 0. A u16string with one
// character outside the 16-bit range counts two units.
const ValueRow valueRows[] = {
    row("SignedByte", std::int8_t{-2}, {0xFE}),
    row("UnsignedByte", std::uint8_t{0xAB}, {0xAB}),
    row("SignedShortIsLittleEndian", std::int16_t{-2}, {0xFE, 0xFF}),
    row("UnsignedShortIsLittleEndian", std::uint16_t{0x1234}, {0x34, 0x12}),
    row("SignedIntIsLittleEndian", std::int32_t{-2}, {0xFE, 0xFF, 0xFF, 0xFF}),
    row("UnsignedIntIsLittleEndian", std::uint32_t{0x12345678}, {0x78, 0x56, 0x34, 0x12}),
    row("SignedLongIsLittleEndian", std::int64_t{-2}, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
    row("UnsignedLongIsLittleEndian", std::uint64_t{0x0102030405060708},
        {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}),
    row("FloatIsItsIeeeBits", 1.0f, {0x00, 0x00, 0x80, 0x3F}),
    row("DoubleIsItsIeeeBits", -2.0, {0, 0, 0, 0, 0, 0, 0x00, 0xC0}),
    row("ExtendedFloatTakesExactlyTenBytes", 1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}),
    row("ImaginaryFloatIsItsFloat", Imaginary<float>{-2.0f}, {0x00, 0x00, 0x00, 0xC0}),
    row("ImaginaryDoubleIsItsDouble", Imaginary<double>{0.5}, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}),
    row("ImaginaryExtendedIsTenBytes", Imaginary<long double>{-1.0L},
        {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xBF}),
    row("ComplexFloatIsRealThenImaginary", std::complex<float>{1.0f, -2.0f},
        {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}),
    row("ComplexDoubleIsRealThenImaginary", std::complex<double>{1.0, 0.5},
        {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}),
    row("ComplexExtendedIsTwentyBytes", std::complex<long double>{1.0L, -1.0L},
        {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xBF}),
    row("CharIsOneByte", 'a', {0x61}),
    row("WideCharIsTwoBytes", u'\u20AC', {0xAC, 0x20}),
    row("WideCharOf32BitsIsFourBytes", U'\U0001F600', {0x00, 0xF6, 0x01, 0x00}),
    row("TextIsCountedInBytes", std::string("\xC3\xA9z"), {0x03, 0, 0, 0, 0xC3, 0xA9, 0x7A}),
    row("EmptyTextIsFourZeroBytes", std::string(), {0, 0, 0, 0}),
    row("WideTextAbIsCountThenUnits", std::u16string(u"ab"), {0x02, 0, 0, 0, 0x61, 0x00, 0x62, 0x00}),
    row("WideTextCountsUnitsNotCharacters", std::u16string(u"\U0001F600"),
        {0x02, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}),
    row("EmptyWideTextIsFourZeroBytes", std::u16string(), {0, 0, 0, 0}),
};

// The row's name becomes the test's name, so each row shows up as its own test in gtest's output.
INSTANTIATE_TEST_SUITE_P(Rows, ValueBytes, ::testing::ValuesIn(valueRows),
                         [](const auto& info) { return std::string(info.param.name); });

// On an empty stream every typed read throws, and the target is not kept. Integers become zero,
// floating types NaN, char and char16_t all ones, char32_t 0xFFFF, and text empty.
TEST(StreamTest, ReadsFromAnExhaustedStreamLeaveTheInitialValues) {
    MemoryStream empty;
    // Runs one read and checks both the exception type and its exact message.
    const auto fails = [&](auto& target) {
        EXPECT_THAT([&] { empty.read(target); },
                    ThrowsMessage<IOException>(StrEq("not enough data in stream")));
    };
    std::int32_t integer = 77;
    fails(integer);
    EXPECT_EQ(integer, 0);
    double real = 1.0;
    fails(real);
    EXPECT_TRUE(std::isnan(real));
    long double extended = 1.0L;
    fails(extended);
    EXPECT_TRUE(std::isnan(extended));
    Imaginary<float> imaginary{1.0f};
    fails(imaginary);
    EXPECT_TRUE(std::isnan(imaginary.value));
    std::complex<long double> complex{1.0L, 1.0L};
    fails(complex);
    EXPECT_TRUE(std::isnan(complex.real()) && std::isnan(complex.imag()));
    char unit = 'a';
    fails(unit);
    // The cast to unsigned char makes the comparison with 0xFF independent of whether char is
    // signed.
    EXPECT_EQ(static_cast<unsigned char>(unit), 0xFF);
    char16_t wide = u'a';
    fails(wide);
    EXPECT_EQ(wide, 0xFFFF);
    char32_t full = U'a';
    fails(full);
    EXPECT_EQ(full, 0xFFFFu);
    std::string text = "kept?";
    fails(text);
    EXPECT_EQ(text, "");
}

// Only two of the four bytes exist. They fill the low bytes, so 0x34, 0x12 gives 0x1234 with zero
// upper bytes rather than the old 0xDEADBEEF's. The position reaches the end before the exception.
TEST(StreamTest, AShortValueReadConsumesWhatIsLeftIntoTheLowBytes) {
    MemoryStream stream(ByteArray{0x34, 0x12});
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_THAT([&] { stream.read(value); }, ThrowsMessage<IOException>(StrEq("not enough data in stream")));
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(stream.position(), 2u);
}

// A zero-length exact transfer returns before the stream's state is checked, so null buffers on a
// closed stream pass.
TEST(StreamTest, ExactTransfersOfNothingReturnAtOnceEvenWhenClosed) {
    MemoryStream stream;
    stream.close();
    EXPECT_NO_THROW(stream.readExactly(nullptr, 0));
    EXPECT_NO_THROW(stream.writeExactly(nullptr, 0));
}

// Traced: 5 is asked and "ab" arrives; the remaining 3 is asked and "c" arrives; 2 is asked and
// "de" is cut from "def", leaving "f" unread.
TEST(StreamTest, ExactReadGathersShortChunks) {
    ScriptedStream stream({"ab", "c", "def"});
    std::string text(5, '\0');
    stream.readExactly(text.data(), text.size());
    EXPECT_EQ(text, "abcde");
    EXPECT_THAT(stream.requests, ElementsAre(5u, 3u, 2u));
}

// Bytes that came before the stream ran dry stay in the buffer; the rest keep their '.' fill.
TEST(StreamTest, ExactReadThatRunsDryKeepsWhatArrived) {
    ScriptedStream stream({"ab", "c"});
    std::string text(5, '.');
    EXPECT_THAT([&] { stream.readExactly(text.data(), text.size()); },
                ThrowsMessage<IOException>(StrEq("not enough data in stream")));
    EXPECT_EQ(text, "abc..");
}

// With a limit of 2, "hello" goes out as 2, 2 and 1 bytes. With a limit of 0, a writeSome that
// takes nothing ends the loop with an exception instead of repeating forever.
TEST(StreamTest, ExactWriteLoopsUntilAllIsTakenAndFailsWhenNothingFits) {
    ScriptedStream stream({});
    stream.writeLimit = 2;
    stream.writeExactly("hello", 5);
    EXPECT_EQ(stream.written, "hello");
    stream.writeLimit = 0;
    EXPECT_THAT([&] { stream.writeExactly("x", 1); },
                ThrowsMessage<IOException>(StrEq("unable to write to stream")));
}

// The span overloads return whatever one call moved and never throw on a short count: 2 of 4 bytes
// read, then 0 at the end, then 3 of 4 written under the limit.
TEST(StreamTest, PlainBufferTransfersReturnShortCounts) {
    ScriptedStream stream({"ab"});
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(stream.read(std::span<std::uint8_t>(buffer)), 2u);
    EXPECT_EQ(stream.read(std::span<std::uint8_t>(buffer)), 0u);
    stream.writeLimit = 3;
    EXPECT_EQ(stream.write(std::span<const std::uint8_t>(buffer)), 3u);
}

// These write no count, so the reader must supply it. u"c" is written as 0x63, 0x00, low byte
// first.
TEST(StreamTest, CharsAreReadAndWrittenWithoutACount) {
    MemoryStream stream;
    stream.writeChars("ab");
    stream.writeWideChars(u"c");
    EXPECT_THAT(bytesOf(stream), ElementsAre(0x61, 0x62, 0x63, 0x00));
    stream.setPosition(0);
    EXPECT_EQ(stream.readChars(2), "ab");
    EXPECT_EQ(stream.readWideChars(1), u"c");
}

// Each text is long enough that reading it back takes more than one piece, so any loss at a piece
// boundary would show in the comparison.
TEST(StreamTest, LongTextsCrossTheReadPieces) {
    std::u16string wide(10'000, u'\u0101');
    std::string narrow(10'000, 'n');
    MemoryStream stream;
    stream.write(std::u16string_view(wide));
    stream.write(std::string_view(narrow));
    stream.setPosition(0);
    std::u16string wideBack;
    std::string narrowBack;
    stream.read(wideBack);
    stream.read(narrowBack);
    EXPECT_EQ(wideBack, wide);
    EXPECT_EQ(narrowBack, narrow);
}

TEST(StreamTest, AFalseHugeCountFailsOnTheMissingDataWithoutReservingIt) {
    // A count no memory can hold: reserving it up front would fail with a
    // length or allocation error instead of the stream's own.
    const std::size_t huge = std::numeric_limits<std::size_t>::max() / 4;
    // With only three bytes present, the read must fail on the missing data whatever count it was
    // asked for.
    MemoryStream stream(ByteArray{'a', 'b', 'c'});
    EXPECT_THAT([&] { stream.readChars(huge); },
                ThrowsMessage<IOException>(StrEq("not enough data in stream")));
    stream.setPosition(0);
    EXPECT_THAT([&] { stream.readWideChars(huge); },
                ThrowsMessage<IOException>(StrEq("not enough data in stream")));
    // The four 0xFF bytes form a count of 4294967295 with only two bytes behind it, so the counted
    // read must fail the same way.
    MemoryStream counted(ByteArray{0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'});
    std::string text;
    EXPECT_THAT([&] { counted.read(text); }, ThrowsMessage<IOException>(StrEq("not enough data in stream")));
}

TEST(StreamTest, TextTooLongForItsCountIsRefusedBeforeAnyByte) {
    // Never read: the length alone is refused.
    static const char one = 'x';
    static const char16_t wideOne = u'x';
    // This is 2^32, one more than a four-byte count can hold. The views claim this length over a
    // single character, so only a check made before any byte is touched keeps the test valid, and
    // nothing may be written.
    const std::size_t tooLong = std::size_t{std::numeric_limits<std::uint32_t>::max()} + 1;
    ScriptedStream stream({});
    EXPECT_THAT([&] { stream.write(std::string_view(&one, tooLong)); },
                ThrowsMessage<IOException>(StrEq("text too long for stream")));
    EXPECT_THAT([&] { stream.write(std::u16string_view(&wideOne, tooLong)); },
                ThrowsMessage<IOException>(StrEq("text too long for stream")));
    EXPECT_EQ(stream.written, "");
}

// 290 bytes go through as 128 + 128 + 34. The last request is cut to what is left of the count, so
// the source's final 10 bytes stay unread.
TEST(StreamTest, CopyOfACountGoesThroughPiecesOf128Bytes) {
    std::string content(300, '\0');
    // Byte i holds i, so a skipped or reordered piece shows up in the comparison.
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i);
    }
    ScriptedStream source({content});
    ScriptedStream target({});
    target.copyFrom(source, 290);
    EXPECT_EQ(target.written, content.substr(0, 290));
    EXPECT_THAT(source.requests, ElementsAre(128u, 128u, 34u));
}

// A zero count returns before any read, so the source is never asked for anything.
TEST(StreamTest, CopyOfNoBytesReadsNothing) {
    ScriptedStream source({"abc"});
    ScriptedStream target({});
    target.copyFrom(source, 0);
    EXPECT_TRUE(source.requests.empty());
    EXPECT_EQ(target.written, "");
}

// When the target can seek, the whole source is copied from its start, and the source's position 3
// is put back afterwards.
TEST(StreamTest, WholeCopyIntoASeekableStreamTakesAllAndKeepsTheSourcePosition) {
    MemoryStream source(ByteArray{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    source.setPosition(3);
    MemoryStream target;
    target.copyFrom(source);
    EXPECT_THAT(bytesOf(target), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(source.position(), 3u);
}

// When the target cannot seek, copying starts where the source stands, so only "de" is taken and
// the source is left at its end.
TEST(StreamTest, WholeCopyIntoAStreamThatCannotSeekStartsAtTheSourcePosition) {
    MemoryStream source(ByteArray{'a', 'b', 'c', 'd', 'e'});
    source.setPosition(3);
    ScriptedStream target({});
    target.copyFrom(source);
    EXPECT_EQ(target.written, "de");
    EXPECT_TRUE(source.eof());
}

// With no size to go by, reading goes on in 128-byte requests until one returns 0. Here the third
// request gets nothing and ends the copy.
TEST(StreamTest, WholeCopyFromASourceThatCannotSeekEndsWhenItRunsDry) {
    ScriptedStream source({"ab", "cde"});
    ScriptedStream target({});
    target.copyFrom(source);
    EXPECT_EQ(target.written, "abcde");
    EXPECT_THAT(source.requests, ElementsAre(128u, 128u, 128u));
}

TEST(StreamTest, TextFormOfAStreamThatCannotSeekReadsUntilNothingComes) {
    // Traced: 4096 is asked and 4096 arrive; 8192 is asked and the other 904 arrive; 9096 is asked
    // and "b" arrives; 9097 is asked, 0 arrives and reading stops.
    ScriptedStream stream({std::string(5000, 'a'), "b"});
    EXPECT_EQ(stream.toString(), std::string(5000, 'a') + "b");
    // Each request asks for what arrived so far plus a page.
    EXPECT_THAT(stream.requests, ElementsAre(4096u, 4096u + 4096u, 5000u + 4096u, 5001u + 4096u));
}

TEST(StreamTest, TextFormOfASeekableStreamReadsFromTheStartAndKeepsThePosition) {
    // Because reading starts from the beginning, position 2 does not shorten the text, and the
    // position is restored afterwards.
    MemoryStream stream(ByteArray{'a', 'b', 'c'});
    stream.setPosition(2);
    // The base's way, not the array streams' own.
    EXPECT_EQ(stream.Stream::toString(), "abc");
    EXPECT_EQ(stream.position(), 2u);
}

TEST(StreamTest, TextFormOfAStreamShorterThanItsSizeKeepsWhatArrived) {
    // The stream claims ten bytes but holds two. Reading stops at the first empty read and keeps
    // "ab". The last request is 8, the ten claimed bytes less the two already read.
    ScriptedStream stream({"ab"}, true, 10);
    EXPECT_EQ(stream.toString(), "ab");
    EXPECT_EQ(stream.requests.back(), 8u);
}

TEST(StreamTest, TextFormRefusesAStreamOverFourGibibytes) {
    // This is 2^32, one past what a 32-bit size can hold. The refusal comes before any read and
    // before the position moves, so requests stays empty and the position stays 5.
    const std::uint64_t tooBig = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;
    ScriptedStream stream({"ab"}, true, tooBig);
    stream.setPosition(5);
    EXPECT_THAT([&] { stream.toString(); }, ThrowsMessage<IOException>(StrEq("Stream too big")));
    EXPECT_EQ(stream.position(), 5u);
    EXPECT_TRUE(stream.requests.empty());
}

// size throws when the stream cannot seek, but eof answers false instead of throwing, so eof never
// reports the end of such a stream.
TEST(StreamTest, AStreamThatCannotSeekHasNoSizeAndNoEnd) {
    ScriptedStream stream({});
    EXPECT_THAT([&] { stream.size(); }, ThrowsMessage<IOException>(StrEq("Stream is not seekable")));
    EXPECT_FALSE(stream.eof());
}

// size is worked out without moving the position, and eof is true once the position equals that
// size.
TEST(StreamTest, SizeKeepsThePositionAndEofComparesWithIt) {
    MemoryStream stream(ByteArray{1, 2, 3});
    stream.setPosition(1);
    EXPECT_EQ(stream.size(), 3u);
    EXPECT_EQ(stream.position(), 1u);
    EXPECT_FALSE(stream.eof());
    stream.seekFromEnd(0);
    EXPECT_TRUE(stream.eof());
}

// A second close does not flush again. After closing, the flags are cleared: eof is false,
// toString falls back to the type's name, and size is refused as not seekable.
TEST(StreamTest, CloseFlushesOnceAndClearsEveryFlag) {
    ScriptedStream stream({"ab"}, true, 2);
    EXPECT_TRUE(stream.isOpen());
    stream.close();
    stream.close();
    EXPECT_EQ(stream.flushes, 1);
    EXPECT_FALSE(stream.isOpen());
    EXPECT_FALSE(stream.eof());
    EXPECT_EQ(stream.toString(), "narv::io::test::ScriptedStream");
    EXPECT_THAT([&] { stream.size(); }, ThrowsMessage<IOException>(StrEq("Stream is not seekable")));
}

// The base reports nothing available even though three bytes are waiting to be read.
TEST(StreamTest, TheBaseHasNothingAvailable) {
    ScriptedStream stream({"abc"});
    EXPECT_EQ(stream.available(), 0u);
}

} // namespace

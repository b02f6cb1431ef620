/*
 * Tests COMStream, an IStream that forwards to a narv stream it wraps, here a MemoryStream of ten
 * digits. Reads, writes and seeks move the wrapped stream's position, and Stat reports the wrapped
 * size. The other IStream methods answer E_NOTIMPL, and exceptions from the wrapped stream become
 * E_FAIL with zeroed outputs. The platform's own stream code is run through it, and
 * StreamFromCOMStream wraps it back into a typed stream for a round trip.
 */
#include "narv/sys/win32/com/COMStream.h"

#include "narv/io/MemoryStream.h"
#include "narv/sys/win32/com/StreamFromCOMStream.h"
#include "support/ComScope.h"

#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

using narv::io::ByteArray;
using narv::io::MemoryStream;
using namespace narv::sys::win32::com;
using ::testing::ElementsAre;

namespace {

std::string contentOf(MemoryStream& stream) {
    return stream.toString();
}

// A memory stream of ten digits, seen through a COM stream that the test
// gives up at the end.
class COMStreamTest : public support::ComScope {
protected:
    // A new COMStream starts with one reference, so Release returning 0 shows no test left another
    // reference outstanding.
    void TearDown() override {
        EXPECT_EQ(face->Release(), 0u);
        support::ComScope::TearDown();
    }

    MemoryStream memory{ByteArray{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}};
    // memory is declared first, so it is built before face wraps it; the final Release in TearDown
    // ends face.
    IStream* face = new COMStream(memory);
};

struct SeekCase {
    const char* name;
    std::uint64_t from;
    LONGLONG offset;
    DWORD origin;
    std::uint64_t expected;
};

void PrintTo(const SeekCase& row, std::ostream* out) {
    *out << row.name;
}

class COMStreamSeek : public COMStreamTest, public ::testing::WithParamInterface<SeekCase> {};

} // namespace

// Reading 4 gives "0123" and moves to 4; "ab" overwrites 4 and 5; a one-byte read skips 6; "c"
// overwrites 7, giving "0123ab6c89". Null count pointers are accepted.
TEST_F(COMStreamTest, ReadsAndWritesGoToTheWrappedStream) {
    char buffer[4] = {};
    ULONG count = 99;
    EXPECT_EQ(face->Read(buffer, 4, &count), S_OK);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(face->Write("ab", 2, &count), S_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(face->Read(buffer, 1, nullptr), S_OK);
    EXPECT_EQ(face->Write("c", 1, nullptr), S_OK);
    EXPECT_EQ(contentOf(memory), "0123ab6c89");
}

TEST_F(COMStreamTest, AReadAtTheEndSucceedsWithNothing) {
    memory.seekFromEnd(0);
    char buffer[4] = {};
    ULONG count = 99;
    // Reading at the end is S_OK with a zero count.
    EXPECT_EQ(face->Read(buffer, 4, &count), S_OK);
    EXPECT_EQ(count, 0u);
}

// A null buffer or a null STATSTG gives STG_E_INVALIDPOINTER; the count becomes 0 and the position
// stays at 0.
TEST_F(COMStreamTest, NullBuffersAreRefusedWithZeroCounts) {
    ULONG count = 99;
    EXPECT_EQ(face->Read(nullptr, 4, &count), STG_E_INVALIDPOINTER);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(face->Write(nullptr, 4, &count), STG_E_INVALIDPOINTER);
    EXPECT_EQ(count, 0u);
    STATSTG* none = nullptr;
    EXPECT_EQ(face->Stat(none, STATFLAG_DEFAULT), STG_E_INVALIDPOINTER);
    EXPECT_EQ(memory.position(), 0u);
}

// The new position comes back through the out pointer and is the wrapped stream's position; a null
// out pointer is accepted too.
TEST_P(COMStreamSeek, MovesTheWrappedStream) {
    const SeekCase& row = GetParam();
    memory.setPosition(row.from);
    LARGE_INTEGER move;
    move.QuadPart = row.offset;
    ULARGE_INTEGER position;
    position.QuadPart = 99;
    EXPECT_EQ(face->Seek(move, row.origin, &position), S_OK);
    EXPECT_EQ(position.QuadPart, row.expected);
    EXPECT_EQ(memory.position(), row.expected);
    EXPECT_EQ(face->Seek(move, row.origin, nullptr), S_OK);
}

// From 5: SET 4 gives 4, CUR -2 gives 3, END 0 gives the size 10. Origin 7 is no STREAM_SEEK value
// and counts from the start, giving 3.
INSTANTIATE_TEST_SUITE_P(Rows, COMStreamSeek,
                         ::testing::Values(SeekCase{"FromTheStart", 5, 4, STREAM_SEEK_SET, 4},
                                           SeekCase{"FromHere", 5, -2, STREAM_SEEK_CUR, 3},
                                           SeekCase{"TheEndIsTheSize", 5, 0, STREAM_SEEK_END, 10},
                                           SeekCase{"AnUnknownOriginCountsFromTheStart", 5, 3, 7, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(COMStreamTest, StatReportsAStreamOfTheWrappedSizeWithoutAName) {
    memory.setPosition(6);
    STATSTG record;
    // The record is filled with 0xAB first, so each checked field must have been written: stream
    // type, size 10, no name, zero time, mode and class. The position 6 stays.
    std::memset(&record, 0xAB, sizeof record);
    EXPECT_EQ(face->Stat(&record, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(record.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(record.cbSize.QuadPart, 10u);
    EXPECT_EQ(record.pwcsName, nullptr);
    EXPECT_EQ(record.mtime.dwLowDateTime, 0u);
    EXPECT_EQ(record.grfMode, 0u);
    EXPECT_TRUE(IsEqualGUID(record.clsid, GUID_NULL));
    EXPECT_EQ(memory.position(), 6u);
}

// Unimplemented calls still zero CopyTo's byte counts and null Clone's out pointer, and leave
// content and position as they were.
TEST_F(COMStreamTest, TheRestIsNotImplementedAndChangesNothing) {
    ULARGE_INTEGER large;
    large.QuadPart = 3;
    EXPECT_EQ(face->SetSize(large), E_NOTIMPL);
    EXPECT_EQ(face->Commit(STGC_DEFAULT), E_NOTIMPL);
    EXPECT_EQ(face->Revert(), E_NOTIMPL);
    EXPECT_EQ(face->LockRegion(large, large, LOCK_WRITE), E_NOTIMPL);
    EXPECT_EQ(face->UnlockRegion(large, large, LOCK_WRITE), E_NOTIMPL);
    EXPECT_EQ(face->CopyTo(nullptr, large, nullptr, nullptr), E_NOTIMPL);
    ULARGE_INTEGER read;
    ULARGE_INTEGER written;
    read.QuadPart = written.QuadPart = 99;
    EXPECT_EQ(face->CopyTo(nullptr, large, &read, &written), E_NOTIMPL);
    EXPECT_EQ(read.QuadPart, 0u);
    EXPECT_EQ(written.QuadPart, 0u);
    IStream* clone = face;
    EXPECT_EQ(face->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(contentOf(memory), "0123456789");
    EXPECT_EQ(memory.position(), 0u);
}

// Two references are taken and released; the last Release neither closes nor alters the
// MemoryStream, which stays with its owner.
TEST(COMStreamLifeTest, TheLastReleaseLeavesTheWrappedStreamOpen) {
    MemoryStream memory(ByteArray{'a'});
    IStream* face = new COMStream(memory);
    face->AddRef();
    EXPECT_EQ(face->Release(), 1u);
    EXPECT_EQ(face->Release(), 0u);
    EXPECT_TRUE(memory.isOpen());
    EXPECT_EQ(memory.toString(), "a");
}

TEST_F(COMStreamTest, FailuresOfTheWrappedStreamBecomeFailureCodes) {
    // A closed stream raises from every primitive; nothing may cross COM.
    memory.close();
    char buffer[4] = {};
    ULONG count = 99;
    // Each failure answers E_FAIL and zeroes its outputs: the count, the new position, Stat's name
    // pointer.
    EXPECT_EQ(face->Read(buffer, 4, &count), E_FAIL);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(face->Write("ab", 2, &count), E_FAIL);
    EXPECT_EQ(count, 0u);
    LARGE_INTEGER move;
    move.QuadPart = 1;
    ULARGE_INTEGER position;
    position.QuadPart = 99;
    EXPECT_EQ(face->Seek(move, STREAM_SEEK_SET, &position), E_FAIL);
    EXPECT_EQ(position.QuadPart, 0u);
    STATSTG record;
    EXPECT_EQ(face->Stat(&record, STATFLAG_NONAME), E_FAIL);
    EXPECT_EQ(record.pwcsName, nullptr);
}

TEST_F(COMStreamTest, ThePlatformWritesAndReadsThroughIt) {
    MemoryStream empty;
    // A second COMStream over an empty MemoryStream; the fixture's face is left alone and released
    // in TearDown.
    IStream* target = new COMStream(empty);
    // 16 bytes written by the platform's own code, then read back by it.
    const CLSID id = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(WriteClassStm(target, id), S_OK);
    EXPECT_EQ(empty.size(), 16u);
    // The first four bytes are Data1, 0x01234567, low byte first: 67 45 23 01.
    EXPECT_THAT(ByteArray(empty.data().begin(), empty.data().begin() + 4),
                ElementsAre(0x67, 0x45, 0x23, 0x01));
    // Rewinding the wrapped stream rewinds what COMStream reads through, before ReadClassStm reads
    // the CLSID back.
    empty.setPosition(0);
    CLSID back = GUID_NULL;
    EXPECT_EQ(ReadClassStm(target, &back), S_OK);
    EXPECT_TRUE(IsEqualGUID(back, id));
    // A platform stream copies its content into ours.
    IStream* platform = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &platform), S_OK);
    ULONG count = 0;
    ASSERT_EQ(platform->Write("hello", 5, &count), S_OK);
    LARGE_INTEGER start;
    start.QuadPart = 0;
    ASSERT_EQ(platform->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    ULARGE_INTEGER all;
    all.QuadPart = 5;
    // CopyTo on the platform stream writes into target, after the 16 CLSID bytes.
    EXPECT_EQ(platform->CopyTo(target, all, nullptr, nullptr), S_OK);
    EXPECT_EQ(empty.toString().substr(16), "hello");
    platform->Release();
    // Only target's initial reference was ever held, so this Release ends it.
    EXPECT_EQ(target->Release(), 0u);
}

TEST_F(COMStreamTest, TypedValuesCrossBothAdaptersIntact) {
    // Position 10 is the end of the digits. The string goes out as a 4-byte count 2 and two 2-byte
    // units (8 bytes), then an 8-byte double, so the size grows from 10 to 26.
    memory.setPosition(10);
    {
        // Scoped so the typed adapter is gone before the raw bytes are inspected.
        StreamFromCOMStream typed(face);
        typed.write(std::u16string_view(u"ab"));
        typed.write(-1.5);
        typed.setPosition(10);
        std::u16string text;
        double value = 0;
        typed.read(text);
        typed.read(value);
        EXPECT_EQ(text, u"ab");
        EXPECT_EQ(value, -1.5);
        EXPECT_EQ(typed.size(), 26u);
    }
    EXPECT_EQ(contentOf(memory).substr(10, 8), std::string("\x02\0\0\0a\0b\0", 8));
}

/*
 * Tests StreamFromCOMStream, which serves narv::io::Stream calls from a COM IStream. Close,
 * failure, seek-origin and count behaviour run against a scripted fake on the stack, which records
 * what it is asked and whose reference count is only watched. Size, position and typed round trips
 * run against a real HGLOBAL stream inside a ComScope. The adapter takes one reference when built
 * from a stream. Closing it commits once and releases once. After closing, or when built from
 * null, transfers return 0 without reaching the COM stream.
 */
#include "narv/sys/win32/com/StreamFromCOMStream.h"

#include "narv/core/Exception.h"
#include "narv/io/MemoryStream.h"
#include "support/ComScope.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using narv::core::IOException;
using narv::io::MemoryStream;
using narv::io::SeekPos;
using namespace narv::sys::win32::com;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// A COM stream that records what it is asked and answers as it is told.
// It lives on the test's stack: its count is only watched.
class ScriptedComStream : public IStream {
public:
    // Commit can succeed, fail with STG_E_MEDIUMFULL, or throw a C++ exception.
    enum class CommitAnswer { succeeds, fails, raises };

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count only moves up and down, and nothing is ever deleted, since the fake lives on the
    // stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }

    // Reports claimed as the count but moves no bytes; asked keeps the size of the last request.
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG cb, ULONG* pcbRead) override {
        ++calls;
        asked = cb;
        if (claimed == 0) {
            return E_FAIL; // the count is left alone
        }
        *pcbRead = claimed;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG cb, ULONG* pcbWritten) override {
        ++calls;
        asked = cb;
        if (claimed == 0) {
            return E_FAIL;
        }
        *pcbWritten = claimed;
        return S_OK;
    }
    // Records the origin it was given and always fails.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD dwOrigin, ULARGE_INTEGER*) override {
        ++calls;
        origin = dwOrigin;
        return E_FAIL; // the position is left alone
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override {
        ++commits;
        if (commitAnswer == CommitAnswer::raises) {
            throw std::runtime_error("commit failed");
        }
        return commitAnswer == CommitAnswer::fails ? STG_E_MEDIUMFULL : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

    int references = 1; // the test's own
    int calls = 0;      // of Read, Write and Seek
    int commits = 0;
    ULONG asked = 0;
    ULONG claimed = 0; // the count reported; 0 fails the call
    // Starts at a value that no mapped origin has, so a recorded origin shows that a Seek reached
    // the fake.
    DWORD origin = 99;
    CommitAnswer commitAnswer = CommitAnswer::succeeds;
};

struct CloseCase {
    const char* name;
    ScriptedComStream::CommitAnswer answer;
};

void PrintTo(const CloseCase& row, std::ostream* out) {
    *out << row.name;
}

// Runs the close checks once for each commit answer.
class StreamFromCOMStreamClose : public ::testing::TestWithParam<CloseCase> {};

// A platform stream holding ten bytes.
class PlatformStreamTest : public support::ComScope {
protected:
    // The base ComScope is set up first. The stream frees its memory on its last release, and
    // after the write its position is at 10.
    void SetUp() override {
        support::ComScope::SetUp();
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &platform), S_OK);
        ASSERT_EQ(platform->Write("0123456789", 10, nullptr), S_OK);
    }
    void TearDown() override {
        // Returning 0 shows that every adapter has given up its reference.
        EXPECT_EQ(platform->Release(), 0u);
        support::ComScope::TearDown();
    }

    IStream* platform = nullptr;
};

} // namespace

// The commit answer, even a thrown one, doesn't change the outcome: a single commit and a single
// release, with later closes and the destructor doing neither.
TEST_P(StreamFromCOMStreamClose, CommitsAndReleasesExactlyOnce) {
    ScriptedComStream com;
    com.commitAnswer = GetParam().answer;
    {
        StreamFromCOMStream stream(&com);
        // The adapter took one reference on top of the test's.
        EXPECT_EQ(com.references, 2);
        stream.close();
        EXPECT_EQ(com.commits, 1);
        EXPECT_EQ(com.references, 1);
        stream.close();
        // The flags are not the base's business here.
        EXPECT_TRUE(stream.isOpen());
    }
    EXPECT_EQ(com.commits, 1);
    EXPECT_EQ(com.references, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StreamFromCOMStreamClose,
    ::testing::Values(CloseCase{"WhenTheCommitSucceeds", ScriptedComStream::CommitAnswer::succeeds},
                      CloseCase{"WhenTheCommitFails", ScriptedComStream::CommitAnswer::fails},
                      CloseCase{"WhenTheCommitRaises", ScriptedComStream::CommitAnswer::raises}),
    [](const auto& info) { return std::string(info.param.name); });

// A destructor without close still commits and releases once.
TEST(StreamFromCOMStreamTest, TheDestructorCloses) {
    ScriptedComStream com;
    { StreamFromCOMStream stream(&com); }
    EXPECT_EQ(com.commits, 1);
    EXPECT_EQ(com.references, 1);
}

// Zero calls shows that no transfer, seek or size request reached the fake after close;
// readExactly reports the shortfall as an IOException.
TEST(StreamFromCOMStreamTest, AfterCloseEveryTransferGivesNothingWithoutACall) {
    ScriptedComStream com;
    com.claimed = 4;
    StreamFromCOMStream stream(&com);
    stream.close();
    char buffer[4] = {};
    EXPECT_EQ(stream.readSome(buffer, 4), 0u);
    EXPECT_EQ(stream.writeSome(buffer, 4), 0u);
    EXPECT_EQ(stream.seek(3, SeekPos::Set), 0u);
    EXPECT_EQ(stream.size(), 0u);
    EXPECT_THAT([&] { stream.readExactly(buffer, 1); },
                ThrowsMessage<IOException>(StrEq("not enough data in stream")));
    EXPECT_EQ(com.calls, 0);
}

// A null COM stream reads as nothing, and closing it doesn't throw.
TEST(StreamFromCOMStreamTest, NoComStreamIsAClosedStream) {
    StreamFromCOMStream stream(nullptr);
    char buffer[1] = {};
    EXPECT_EQ(stream.readSome(buffer, 1), 0u);
    EXPECT_NO_THROW(stream.close());
}

// With claimed at 0, Read and Write fail; Seek always fails. Each gives 0 but still makes one
// call, three in all.
TEST(StreamFromCOMStreamTest, FailuresOfTheComStreamGiveZeros) {
    ScriptedComStream com;
    StreamFromCOMStream stream(&com);
    char buffer[4] = {};
    EXPECT_EQ(stream.readSome(buffer, 4), 0u);
    EXPECT_EQ(stream.writeSome(buffer, 4), 0u);
    EXPECT_EQ(stream.seek(3, SeekPos::Set), 0u);
    EXPECT_EQ(com.calls, 3);
}

// The value 7 is no named SeekPos, and it is sent as STREAM_SEEK_SET.
TEST(StreamFromCOMStreamTest, OriginsMapOneToOneAndAnUnknownOneToTheStart) {
    ScriptedComStream com;
    StreamFromCOMStream stream(&com);
    const std::pair<SeekPos, DWORD> pairs[] = {{SeekPos::Set, STREAM_SEEK_SET},
                                               {SeekPos::Current, STREAM_SEEK_CUR},
                                               {SeekPos::End, STREAM_SEEK_END},
                                               {static_cast<SeekPos>(7), STREAM_SEEK_SET}};
    for (const auto& [ours, theirs] : pairs) {
        stream.seek(0, ours);
        EXPECT_EQ(com.origin, theirs) << static_cast<int>(ours);
    }
}

// The fake claims 100 bytes but the ask is 8, so each result is cut to 8.
TEST(StreamFromCOMStreamTest, CountsStayWithinOneCallAndWithinTheAsk) {
    ScriptedComStream com;
    com.claimed = 100;
    StreamFromCOMStream stream(&com);
    char buffer[8] = {};
    EXPECT_EQ(stream.readSome(buffer, 8), 8u);
    EXPECT_EQ(stream.writeSome(buffer, 8), 8u);
    // Never dereferenced: the fake moves no bytes.
    EXPECT_EQ(stream.readSome(buffer, std::size_t{1} << 33), 100u);
    // The ask of 2^33 bytes doesn't fit a ULONG, so a single call asks for 4294967295, and the
    // claimed 100 comes back unchanged.
    EXPECT_EQ(com.asked, 0xFFFFFFFFu);
}

// The position is set to 4 before the adapter is made. size() gives 10 and leaves the position at
// 4; eof turns true only at 10.
TEST_F(PlatformStreamTest, SizeKeepsThePositionAndEofFollowsIt) {
    LARGE_INTEGER four;
    four.QuadPart = 4;
    ASSERT_EQ(platform->Seek(four, STREAM_SEEK_SET, nullptr), S_OK);
    StreamFromCOMStream stream(platform);
    EXPECT_EQ(stream.size(), 10u);
    EXPECT_EQ(stream.position(), 4u);
    EXPECT_FALSE(stream.eof());
    stream.setPosition(10);
    EXPECT_TRUE(stream.eof());
}

// The same values are written to a MemoryStream and through the adapter, read back through the
// adapter, and the platform bytes are compared with the MemoryStream's.
TEST_F(PlatformStreamTest, TypedValuesGoInTheStreamFormAndComeBack) {
    MemoryStream expected;
    StreamFromCOMStream stream(platform);
    for (narv::io::Stream* target :
         {static_cast<narv::io::Stream*>(&expected), static_cast<narv::io::Stream*>(&stream)}) {
        // Needed for the platform stream, whose position is still at 10 after SetUp.
        target->setPosition(0);
        target->write(std::uint32_t{0x01020304});
        target->write(std::string_view("text"));
        target->write(2.5L);
    }
    stream.setPosition(0);
    std::uint32_t number = 0;
    std::string text;
    long double extended = 0;
    stream.read(number);
    stream.read(text);
    stream.read(extended);
    EXPECT_EQ(number, 0x01020304u);
    EXPECT_EQ(text, "text");
    EXPECT_EQ(extended, 2.5L);
    // Only the first 22 bytes were overwritten: the platform stream is 22 bytes long anyway.
    HGLOBAL memory = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(platform, &memory), S_OK);
    // GlobalLock gives the stream's raw bytes for the comparison; GlobalUnlock follows.
    const auto* bytes = static_cast<const char*>(GlobalLock(memory));
    EXPECT_EQ(std::string(bytes, 22), expected.toString());
    GlobalUnlock(memory);
    // The stream has grown from 10 to 22 bytes as the writes ran past its end.
    EXPECT_EQ(stream.size(), 22u);
}

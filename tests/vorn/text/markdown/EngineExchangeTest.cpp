// The messages between the program and the engine's process: a message cut
// short is the end of input, one that is not of the exchange an error, on
// both sides; the engine's process ends on a request that is not one.
#include "vorn/text/markdown/EngineExchange.h"

#include "narv/sys/linux/WorkerProcess.h"
#include "support/EngineProcesses.h"
#include "vorn/text/markdown/EngineProcess.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace vorn::text::markdown;

// The bytes of a message as its writer sends it.
template <typename Write> std::string sent(Write write) {
    // The writer sends on one end before anything is read. Closing that end afterwards is what
    // lets the read loop end at 0 rather than block for ever.
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0 || !write(pair[0])) {
        return "not sent";
    }
    close(pair[0]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(pair[1], buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(pair[1]);
    return bytes;
}

// What the reader makes of the bytes, then the end of input: "end", "error"
// or what it read.
template <typename Read> std::string received(const std::string& bytes, Read read) {
    // Closing the writing end after the bytes means the reader meets end of input right after
    // them, which is how the rows that are cut short come to read as "end".
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(narv::sys::linux::writeAll(pair[0], bytes.data(), bytes.size()));
    close(pair[0]);
    std::string result;
    try {
        result = read(pair[1]);
    } catch (const EngineExchangeError&) {
        result = "error";
    }
    close(pair[1]);
    return result;
}

// A present part is written as "|" and its text, and an absent part as "|-", so an empty part
// ("||") and an absent one stay apart: the whole reply gives
// "converted|<p>body</p>|Title|-||<ul></ul>|-".
std::string readOneReply(int socket) {
    const auto reply = readReply(socket);
    if (!reply) {
        return "end";
    }
    std::string text = reply->converted ? "converted" : "refused";
    for (const auto& part : reply->parts) {
        text += part ? "|" + *part : "|-";
    }
    return text;
}

// The flags print in decimal, so the request written with 0x1100 reads back as "4352".
std::string readOneRequest(int socket) {
    const auto request = readRequest(socket);
    return request ? std::to_string(request->flags) + "|" + request->text + "|" + request->base : "end";
}

// Built once by the real writers. The byte rows below are these messages, cut short or patched
// with with().
const std::string reply = sent([](int socket) {
    return writeReply(socket, true, {"<p>body</p>", "Title", std::nullopt, "", "<ul></ul>", std::nullopt});
});
const std::string request = sent([](int socket) { return writeRequest(socket, 0x1100, "# text", "base"); });

// Overwrites replacement.size() bytes in place, so the message keeps its length and only the
// chosen header field changes.
std::string with(std::string bytes, std::size_t at, std::string_view replacement) {
    return bytes.replace(at, replacement.size(), replacement);
}

struct Bytes {
    const char* name;
    std::string bytes;
    std::string expected;
};

// Makes gtest name a failing row by its name rather than dump its bytes.
void PrintTo(const Bytes& row, std::ostream* out) {
    *out << row.name;
}

// The rows patch offset 4 (the word) and offset 8 (the first part's length). A length too large
// for the engine to produce counts as an error, while one that only runs past the bytes sent reads
// as cut short.
class EngineReplyBytes : public testing::TestWithParam<Bytes> {};

TEST_P(EngineReplyBytes, AreReadAsTheyShould) {
    EXPECT_EQ(received(GetParam().bytes, readOneReply), GetParam().expected);
}

// The header: a mark of 4 bytes, a word of 4, then 8 for each part's length.
INSTANTIATE_TEST_SUITE_P(
    Rows, EngineReplyBytes,
    testing::Values(
        Bytes{"AWholeReply", reply, "converted|<p>body</p>|Title|-||<ul></ul>|-"},
        Bytes{"NothingAtAll", "", "end"},
        Bytes{"HalfAHeader", reply.substr(0, 20), "end"},
        Bytes{"APartCutShort", reply.substr(0, reply.size() - 3), "end"},
        Bytes{"AnotherMark", with(reply, 0, "XXXX"), "error"},
        Bytes{"ARequestInPlaceOfAReply", request + std::string(40, 'x'), "error"},
        Bytes{"AWordThatIsNeitherADocumentNorARefusal", with(reply, 4, std::string("\x07\0\0\0", 4)), "error"},
        Bytes{"ARefusalWithoutItsMessage",
              sent([](int socket) { return writeReply(socket, false, {}); }), "error"},
        Bytes{"ALengthBeyondWhatTheEngineCanMake", with(reply, 8, std::string("\0\0\0\0\0\0\0\x7F", 8)),
              "error"},
        Bytes{"ALengthBeyondTheBytesSent", with(reply, 8, std::string("\0\0\0\x01\0\0\0\0", 8)), "end"},
        Bytes{"ARefusal", sent([](int socket) { return writeReply(socket, false, {"why"}); }),
              "refused|why|-|-|-|-|-"}),
    [](const auto& info) { return std::string(info.param.name); });

class EngineRequestBytes : public testing::TestWithParam<Bytes> {};

TEST_P(EngineRequestBytes, AreReadAsTheyShould) {
    EXPECT_EQ(received(GetParam().bytes, readOneRequest), GetParam().expected);
}

// The 40 trailing bytes in the reply rows keep the reader from meeting end of input, so what it
// makes of a request's header decides the row.
INSTANTIATE_TEST_SUITE_P(
    Rows, EngineRequestBytes,
    testing::Values(Bytes{"AWholeRequest", request, "4352|# text|base"},
                    Bytes{"NothingAtAll", "", "end"},
                    Bytes{"HalfAHeader", request.substr(0, 10), "end"},
                    Bytes{"TheTextCutShort", request.substr(0, request.size() - 6), "end"},
                    Bytes{"AReplyInPlaceOfARequest", reply, "error"},
                    Bytes{"ATextOverTheLimit", with(request, 8, std::string("\x01\0\0\x08\0\0\0\0", 8)), "error"},
                    Bytes{"ARequestWithoutItsText",
                          with(request, 8, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)), "error"}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine's process itself: a request that is not one ends it with a
// status of its own; the program's hanging up ends it at once.
TEST(EngineProcessRequests, TheEnginesProcessEndsOnARequestThatIsNotOne) {
    // A reply sent to the engine is not a request. The engine's end becomes readable once it
    // exits, and then stop collects its exit status.
    narv::sys::linux::WorkerProcess engine(PELLORA_ENGINE, {});
    ASSERT_TRUE(narv::sys::linux::writeAll(engine.socket(), reply.data(), reply.size()));
    EXPECT_TRUE(narv::sys::linux::waitReadable(engine.socket(), 10'000));
    const int status = engine.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == engineBadRequestStatus) << status;
}

// Two requests on one process show that it keeps answering. Only the reply's beginning is
// compared, since the later parts can vary.
TEST(EngineProcessRequests, TheEnginesProcessAnswersUntilTheProgramHangsUp) {
    narv::sys::linux::WorkerProcess engine(PELLORA_ENGINE, {});
    for (const auto& [text, body] : {std::pair{"*a*", "<p><em>a</em></p>"}, std::pair{"b", "<p>b</p>"}}) {
        ASSERT_TRUE(writeRequest(engine.socket(), 0, text, ""));
        EXPECT_EQ(readOneReply(engine.socket()).rfind(std::string("converted|") + body + "|-|", 0), 0u) << text;
    }
    // Shutting down only the writing side signals the hang-up. The engine should then exit by
    // itself, which is checked by polling every 10 ms for up to 2 s until
    // support::engineProcessesOf(getpid()) is empty.
    shutdown(engine.socket(), SHUT_WR);
    for (int waited = 0; waited < 200 && !support::engineProcessesOf(getpid()).empty(); ++waited) {
        usleep(10'000);
    }
    const int status = engine.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace

/*
 * Tests isOnline against a loopback server that plays back timed chunks of bytes and records each
 * request. Only a 200 answer whose head has fully arrived within the limit counts as online. Other
 * statuses, non-HTTP answers, silence, a closed port and a zero limit all give false. Timing
 * checks require answers to be decided at once, while late or trickling answers make the call
 * return at the limit, given in seconds.
 */
#include "narv/net/Net.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using narv::net::isOnline;
using support::Chunk;
using support::httpAnswer;
using support::LoopbackServer;

namespace {

using Clock = std::chrono::steady_clock;

// The address must also appear, with the port, in the request's Host header, as the last test
// checks.
const std::string loopback = "127.0.0.1";

// Room above a time limit for a loaded machine (and for Wine).
constexpr auto slack = 2s;

struct AnswerCase {
    const char* name;
    std::vector<Chunk> answer;
    bool holdOpen;
    bool online;
};

void PrintTo(const AnswerCase& row, std::ostream* out) {
    *out << row.name;
}

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// The limit is 5 s, but the call must end within 3 s, so the decision must come from the answer
// itself rather than from the timeout. Exactly one request must be recorded.
TEST_P(AnswerTest, DecidesOnOneRequestWithoutWaitingOutTheLimit) {
    LoopbackServer server(GetParam().answer, GetParam().holdOpen);
    const auto start = Clock::now();
    EXPECT_EQ(isOnline(loopback, server.port(), 5), GetParam().online);
    EXPECT_LT(Clock::now() - start, 3s);
    // Neither retried nor sent on to another page.
    EXPECT_EQ(server.requests().size(), 1u);
}

// A 200 whose announced 100000-byte body never comes is still online, so the body is not waited
// for. A 204 and a 301 with a Location header both give false.
INSTANTIATE_TEST_SUITE_P(
    Rows, AnswerTest,
    ::testing::Values(
        AnswerCase{"AnOkIsOnline",
                   {{0ms, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"}},
                   false,
                   true},
        AnswerCase{"AnOkWhoseBodyNeverComesIsOnlineOnceItsHeadIsIn",
                   {{0ms, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n"}},
                   true,
                   true},
        AnswerCase{"NoContentIsNotOnline", httpAnswer("HTTP/1.1 204 No Content"), false, false},
        AnswerCase{"APermanentMoveIsNotFollowed",
                   httpAnswer("HTTP/1.1 301 Moved Permanently", "Location: /elsewhere\r\n"), false, false},
        AnswerCase{"NotFoundIsNotOnline", httpAnswer("HTTP/1.1 404 Not Found"), false, false},
        AnswerCase{"AServerErrorIsNotOnline", httpAnswer("HTTP/1.1 500 Internal Server Error"), false, false},
        AnswerCase{"AStatusCodeWithLettersIsNotOnline", httpAnswer("HTTP/1.1 2OO OK"), false, false},
        AnswerCase{"AnAnswerThatIsNotHttpIsNotOnline", {{0ms, "hello there\r\n\r\n"}}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct LateCase {
    const char* name;
    std::vector<Chunk> answer;
};

void PrintTo(const LateCase& row, std::ostream* out) {
    *out << row.name;
}

class LateAnswerTest : public ::testing::TestWithParam<LateCase> {};

// With a 1-second limit, the call must take at least 900 ms and return before the limit plus
// slack.
TEST_P(LateAnswerTest, IsNotOnlineAndTheCallReturnsAtTheLimit) {
    LoopbackServer server(GetParam().answer, true);
    const auto start = Clock::now();
    EXPECT_FALSE(isOnline(loopback, server.port(), 1));
    const auto waited = Clock::now() - start;
    // A limit in seconds: the whole second is given, and not much more.
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 1s + slack);
}

// An OK whose head comes in one byte every tenth of a second, for five
// seconds: each byte is prompt, the head as a whole is late.
std::vector<Chunk> tricklingOk() {
    // Fifty one-byte chunks 100 ms apart make 5 s, well past the 1-second limit, though each byte
    // arrives promptly.
    std::vector<Chunk> chunks{{0ms, "HTTP/1.1 200 OK\r\nX-Slow: "}};
    chunks.insert(chunks.end(), 50, Chunk{100ms, "a"});
    chunks.push_back({0ms, "\r\nContent-Length: 0\r\n\r\n"});
    return chunks;
}

// The second row's OK comes after 4 s, so it misses the 1-second limit.
INSTANTIATE_TEST_SUITE_P(Rows, LateAnswerTest,
                         ::testing::Values(LateCase{"AServerThatAcceptsAndStaysSilent", {}},
                                           LateCase{"AnOkThatComesAfterTheLimit",
                                                    {{4s, httpAnswer("HTTP/1.1 200 OK").front().bytes}}},
                                           LateCase{"AnOkWhoseHeadTricklesInPastTheLimit", tricklingOk()}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 300 ms answer within a 2-second limit shows that the limit counts seconds and not
// milliseconds.
TEST(NetTest, AnOkSlowerThanAMillisecondButWithinTheSecondsIsOnline) {
    LoopbackServer server({{300ms, httpAnswer("HTTP/1.1 200 OK").front().bytes}}, false);
    EXPECT_TRUE(isOnline(loopback, server.port(), 2));
}

// A zero limit returns false before connecting, so the server records no request.
TEST(NetTest, AZeroLimitIsNotOnlineWithoutAsking) {
    LoopbackServer server(httpAnswer("HTTP/1.1 200 OK"), false);
    const auto start = Clock::now();
    EXPECT_FALSE(isOnline(loopback, server.port(), 0));
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_TRUE(server.requests().empty());
}

TEST(NetTest, AClosedPortIsNotOnline) {
    // The listening socket is a temporary destroyed at the end of this statement, so nothing
    // listens on the port when isOnline connects.
    const std::uint16_t port = support::LoopbackSocket::listen().port(); // free again once closed
    const auto start = Clock::now();
    EXPECT_FALSE(isOnline(loopback, port, 1));
    EXPECT_LT(Clock::now() - start, 1s + slack);
}

// The request line is checked in its first 16 bytes, and the Host header must carry both address
// and port.
TEST(NetTest, TheRequestIsAGetOfTheRootPathForTheHost) {
    LoopbackServer server(httpAnswer("HTTP/1.1 200 OK"), false);
    ASSERT_TRUE(isOnline(loopback, server.port(), 5));
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, 16), "GET / HTTP/1.1\r\n");
    EXPECT_NE(requests[0].find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"),
              std::string::npos)
        << requests[0];
}

} // namespace

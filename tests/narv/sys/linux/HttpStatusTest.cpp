#include "narv/sys/HttpStatus.h"

#include "support/LoopbackServer.h"
#include "support/ScopedVariable.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using narv::sys::httpStatus;
using support::Chunk;
using support::httpAnswer;
using support::LoopbackServer;
using support::ScopedVariable;

namespace {

TEST(HttpStatusTest, TheFinalStatusFollowsAnInterimContinue) {
    std::vector<Chunk> answer = httpAnswer("HTTP/1.1 200 OK");
    // The interim answer goes first, at no delay, ahead of the chunks httpAnswer built for the
    // final 200.
    answer.insert(answer.begin(), Chunk{0ms, "HTTP/1.1 100 Continue\r\n\r\n"});
    LoopbackServer server(answer, false);
    EXPECT_EQ(httpStatus("127.0.0.1", server.port(), 5s), 200);
}

TEST(HttpStatusTest, AnOkCutOffBeforeItsHeadEndsHasNoStatus) {
    LoopbackServer server({{0ms, "HTTP/1.1 200 OK\r\nContent-Le"}}, false);
    EXPECT_EQ(httpStatus("127.0.0.1", server.port(), 5s), 0);
}

TEST(HttpStatusTest, AProxyNamedInTheEnvironmentIsPassedBy) {
    LoopbackServer proxy(httpAnswer("HTTP/1.1 200 OK"), false);
    LoopbackServer server(httpAnswer("HTTP/1.1 404 Not Found"), false);
    const ScopedVariable variable("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
    EXPECT_EQ(httpStatus("127.0.0.1", server.port(), 5s), 404);
    EXPECT_TRUE(proxy.requests().empty());
}

} // namespace

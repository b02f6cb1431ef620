// Where the engine runs: every conversion is handed to an engine thread with
// room for its text, whatever its length, and waited for once; a caller that
// gives it up gets a clear error at once, and the thread finishes by itself.
#include "vorn/text/markdown/EngineThread.h"

#include "narv/sys/LargeStack.h"
#include "support/LargeSizes.h"
#include "support/OnEngine.h"
#include "vorn/text/markdown/Markdown.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

using support::onEngine;
using vorn::text::markdown::EngineJob;
using vorn::text::markdown::engineTextRoom;
using vorn::text::markdown::Markdown;
using vorn::text::markdown::MarkdownException;
using vorn::text::markdown::runEngine;
using vorn::text::markdown::runningEngineThreads;
using vorn::text::markdown::setEngineWait;

const std::string gaveUp =
    "vorn.text.markdown.Markdown.Markdown gave up waiting for the engine: the program is ending";

// Waits a little, then gives up: as the program does once it is ending.
bool impatient(EngineJob& job) {
    return job.waitFor(std::chrono::milliseconds(10));
}

// The process's address space now, in bytes (VmSize).
rlim_t addressSpace() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmSize:")) {
            return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
        }
    }
    return 0;
}

int waits = 0;
bool counting(EngineJob& job) {
    ++waits;
    return job.waitFor(std::chrono::hours(1));
}

bool ending() {
    return true;
}

class EngineThreadTest : public testing::Test {
protected:
    void TearDown() override {
        setEngineWait(nullptr);
        for (int waited = 0; runningEngineThreads() > 0 && waited < 600; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(runningEngineThreads(), 0u);
    }

    static std::string messageOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const MarkdownException& e) {
            return e.message();
        }
        return "no error";
    }
};

TEST_F(EngineThreadTest, AConversionGivenUpRaisesAndTheThreadFinishesByItself) {
    setEngineWait(&impatient);
    // Under a second of the engine's work, far more than the wait allows.
    EXPECT_EQ(messageOf([] { (void)support::engineBody(std::string(40'000, '['), 0); }), gaveUp);
    EXPECT_EQ(runningEngineThreads(), 1u);
}

TEST_F(EngineThreadTest, ConversionsAfterOneGivenUpRunAsBefore) {
    setEngineWait(&impatient);
    EXPECT_THROW((void)support::engineBody(std::string(40'000, '['), 0), MarkdownException);
    setEngineWait(nullptr);
    EXPECT_EQ(support::engineBody("Some *text*", 0).value(), "<p>Some <em>text</em></p>");
    EXPECT_EQ(support::engineBody(std::string(40'000, '>') + "x", 0).value().size(), 40'000u * 25 + 8);
}

TEST_F(EngineThreadTest, NothingIsStartedOnceTheProgramIsEnding) {
    setEngineWait(&counting, &ending);
    waits = 0;
    bool ran = false;
    EXPECT_EQ(messageOf([&] { runEngine(10, [&] { ran = true; }); }), gaveUp);
    EXPECT_FALSE(ran);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(runningEngineThreads(), 0u);
}

TEST_F(EngineThreadTest, WhatTheWorkRaisesReachesTheCallerAfterItsRelease) {
    bool released = false;
    struct Release {
        bool& released;
        ~Release() { released = true; }
    };
    EXPECT_THROW(onEngine([&] {
                     const Release release{released};
                     throw std::runtime_error("from the work");
                 }),
                 std::runtime_error);
    EXPECT_TRUE(released);
    EXPECT_EQ(runningEngineThreads(), 0u);
}

// The engine recurses as deep as the text nests: only an engine thread's
// stack is sized for that, so the binding refuses to work anywhere else,
// even for a short text or an empty one.
TEST_F(EngineThreadTest, TheBindingRefusesToWorkOffTheEnginesThreads) {
    for (const std::string_view text : {"Some *text*", ""}) {
        const std::string refused = "vorn.text.markdown.Markdown.Markdown text of " + std::to_string(text.size()) +
                                    " bytes outside an engine thread with room for it";
        EXPECT_EQ(messageOf([text] { (void)Markdown(text, 0); }), refused);
        std::string onAThread;
        ASSERT_TRUE(narv::sys::runWithStack(std::size_t{512} << 10,
                                            [&] { onAThread = messageOf([text] { (void)Markdown(text, 0); }); }));
        EXPECT_EQ(onAThread, refused);
    }
    // A thread's room is what it was started for: the kept thread's is far
    // more than four bytes, a text too long for it gets a thread of its own.
    EXPECT_EQ(messageOf([] { onEngine(4, [] { (void)Markdown(std::string(200'000, 'a'), 0); }); }),
              "vorn.text.markdown.Markdown.Markdown text of 200000 bytes outside an engine thread with room "
              "for it");
}

// A text too long for the address space the process may still take: no
// thread gets its stack, and the error says for what text.
TEST_F(EngineThreadTest, WithoutAThreadTheErrorNamesTheText) {
    if (support::sanitized) {
        GTEST_SKIP() << "the sanitizers reserve address space beyond any limit a test could set";
    }
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    // What the process holds and 1 GiB more: far below the 50 GiB the
    // stack of a text of 100 MiB is reserved as.
    const rlimit low{addressSpace() + (rlim_t{1} << 30), before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &low), 0);
    bool ran = false;
    const std::string message = messageOf([&] { runEngine(std::size_t{100} << 20, [&] { ran = true; }); });
    ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
    EXPECT_EQ(message,
              "vorn.text.markdown.Markdown.Markdown no thread for the engine with a stack for a text of 104857600 "
              "bytes");
    EXPECT_FALSE(ran);
}

TEST_F(EngineThreadTest, TextsOverTheLimitAreRefusedBeforeAnyThreadStarts) {
    bool ran = false;
    EXPECT_EQ(messageOf([&] { runEngine(vorn::text::markdown::maxTextBytes + 1, [&] { ran = true; }); }),
              "vorn.text.markdown.Markdown.Markdown text longer than 134217728 bytes");
    EXPECT_FALSE(ran);
}

// Where work runs, by the length of its text: never on the caller's thread,
// always on a stack with room for the text, and waited for once.
struct PlaceCase {
    const char* name;
    std::size_t textBytes;
};

void PrintTo(const PlaceCase& row, std::ostream* out) {
    *out << row.name;
}

class EngineThreadPlaceTest : public EngineThreadTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(EngineThreadPlaceTest, WorkRunsOnAnEngineThreadWithRoomForItsText) {
    const std::size_t textBytes = GetParam().textBytes;
    setEngineWait(&counting);
    waits = 0;
    std::thread::id ranOn;
    std::size_t room = 0;
    runEngine(textBytes, [&] {
        ranOn = std::this_thread::get_id();
        room = engineTextRoom();
    });
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_GE(room, textBytes);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(engineTextRoom(), 0u) << "the caller's thread is no engine thread";
}

INSTANTIATE_TEST_SUITE_P(Sizes, EngineThreadPlaceTest,
                         testing::Values(PlaceCase{"AnEmptyText", 0}, PlaceCase{"AShortText", 11},
                                         PlaceCase{"FourKilobytes", 4096},
                                         PlaceCase{"AHundredKilobytes", 100'000},
                                         PlaceCase{"AMegabyte", 1'000'000}),
                         [](const testing::TestParamInfo<PlaceCase>& row) {
                             return std::string(row.param.name);
                         });

// A text that took a second of the engine's time on the caller's stack when
// short texts stayed there: its time grows with the cube of its length.
TEST_F(EngineThreadTest, AShortTextThatTakesLongLeavesTheCallerFreeToWait) {
    std::string text;
    for (int i = 0; i < 682; ++i) {
        text += "[](\"x\"";
    }
    ASSERT_LE(text.size(), 4096u);
    std::atomic<bool> converted{false};
    setEngineWait(+[](EngineJob& job) {
        // The caller is free: it answers many times while the engine works.
        while (!job.waitFor(std::chrono::milliseconds(1))) {
            ++waits;
        }
        return true;
    });
    waits = 0;
    runEngine(text.size(), [&] {
        (void)Markdown(text, 0).body();
        converted = true;
    });
    EXPECT_TRUE(converted);
    EXPECT_GT(waits, 10) << "the caller was not free while the engine worked";
}

cpu_set_t processorsOf(pthread_t thread) {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(pthread_getaffinity_np(thread, sizeof set, &set), 0);
    return set;
}

// Threads started while the engine works (by the toolkit, a dialog, the
// desktop bus) run wherever the process may, and the caller's processors
// stay as they were.
TEST_F(EngineThreadTest, ThreadsStartedDuringAConversionMayUseEveryProcessor) {
    static cpu_set_t ofAThreadStartedMeanwhile;
    static cpu_set_t ofTheCallerMeanwhile;
    const cpu_set_t before = processorsOf(pthread_self());
    setEngineWait(+[](EngineJob& job) {
        ofTheCallerMeanwhile = processorsOf(pthread_self());
        std::thread([] { ofAThreadStartedMeanwhile = processorsOf(pthread_self()); }).join();
        job.waitFor(std::chrono::hours(1));
        return true;
    });
    for (const std::size_t textBytes : {std::size_t{1'000}, std::size_t{40'000}, std::size_t{1'000'000}}) {
        CPU_ZERO(&ofAThreadStartedMeanwhile);
        const std::string text(textBytes, 'a');
        runEngine(text.size(), [&] { (void)Markdown(text, 0).body(); });
        EXPECT_TRUE(CPU_EQUAL(&ofTheCallerMeanwhile, &before)) << textBytes;
        EXPECT_TRUE(CPU_EQUAL(&ofAThreadStartedMeanwhile, &before)) << textBytes;
        const cpu_set_t after = processorsOf(pthread_self());
        EXPECT_TRUE(CPU_EQUAL(&after, &before)) << textBytes;
    }
}

// The processors the process may use can change while it runs (taskset, a
// control group): conversions go on, and leave the caller's set as it is.
TEST_F(EngineThreadTest, AProcessorSetNarrowedWhileTheProgramRunsIsKept) {
    const cpu_set_t before = processorsOf(pthread_self());
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int processor = CPU_SETSIZE - 1; processor >= 0; --processor) {
        if (CPU_ISSET(processor, &before)) {
            CPU_SET(processor, &one); // the last one allowed
            break;
        }
    }
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    std::string kept;
    std::string ofItsOwn;
    EXPECT_NO_THROW(kept = support::engineBody("Some *text*", 0).value());
    EXPECT_NO_THROW(ofItsOwn = support::engineBody(std::string(200'000, 'a'), 0).value());
    const cpu_set_t during = processorsOf(pthread_self());
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof before, &before), 0);
    EXPECT_EQ(kept, "<p>Some <em>text</em></p>");
    EXPECT_EQ(ofItsOwn.size(), 200'000u + 7);
    EXPECT_TRUE(CPU_EQUAL(&during, &one));
}

} // namespace

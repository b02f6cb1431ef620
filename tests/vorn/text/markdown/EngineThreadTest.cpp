// The engine's thread as the binding uses it: a caller that gives a call up
// gets a clear error at once, and the thread finishes the call and releases
// the document by itself.
#include "vorn/text/markdown/EngineThread.h"

#include "narv/sys/LargeStack.h"
#include "vorn/text/markdown/Markdown.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using vorn::text::markdown::EngineJob;
using vorn::text::markdown::Markdown;
using vorn::text::markdown::MarkdownException;
using vorn::text::markdown::runningEngineThreads;
using vorn::text::markdown::setEngineWait;

// Waits a little, then gives up: as the program does once it is ending.
bool impatient(EngineJob& job) {
    return job.waitFor(std::chrono::milliseconds(10));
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
};

TEST_F(EngineThreadTest, ACallGivenUpRaisesAndTheThreadFinishesByItself) {
    // Under a second of the engine's work, far more than the wait allows.
    Markdown slow(std::string(40'000, '['), 0);
    setEngineWait(&impatient);
    try {
        (void)slow.body();
        FAIL() << "the body was waited for";
    } catch (const MarkdownException& e) {
        EXPECT_EQ(e.message(), "vorn.text.markdown.Markdown.Markdown gave up waiting for the engine: the "
                               "program is ending");
    }
    EXPECT_EQ(runningEngineThreads(), 1u);
}

TEST_F(EngineThreadTest, DocumentsAfterOneGivenUpConvertAsBefore) {
    setEngineWait(&impatient);
    EXPECT_THROW((void)Markdown(std::string(40'000, '['), 0).body(), MarkdownException);
    setEngineWait(nullptr);
    EXPECT_EQ(Markdown("Some *text*", 0).body().value(), "<p>Some <em>text</em></p>");
    EXPECT_EQ(Markdown(std::string(40'000, '>') + "x", 0).body().value().size(), 40'000u * 25 + 8);
}

// Remembers, for each wait, whether it was for work handed to a thread. A
// short job there may be done before its wait begins, so the work is told
// apart by its kind: the binding asks whether the program is ending with a
// job of its own that has run to its end before it was made.
std::vector<bool> waitsForOpenWork;
bool watching(EngineJob& job) {
    const std::string kind = typeid(job).name();
    waitsForOpenWork.push_back(kind.find("FinishedJob") == std::string::npos);
    return job.waitFor(std::chrono::hours(1));
}

// Gives every wait up, even for work already done: the program is ending.
bool ending(EngineJob&) {
    return false;
}

// Where a text is converted, seen from the waits: work handed to a thread is
// waited for; on the caller's stack only the program's ending is asked
// about, with work already done.
struct PlaceCase {
    const char* name;
    std::string text;
    std::size_t bodyBytes;
    bool onAThread;
};

void PrintTo(const PlaceCase& row, std::ostream* out) {
    *out << row.name;
}

class EngineThreadPlaceTest : public EngineThreadTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(EngineThreadPlaceTest, ShortTextsStayOnTheCallersStackAndLongerOnesGoToAThread) {
    const PlaceCase& row = GetParam();
    waitsForOpenWork.clear();
    setEngineWait(&watching);
    EXPECT_EQ(Markdown(row.text, 0).body().value().size(), row.bodyBytes);
    EXPECT_EQ(waitsForOpenWork, std::vector<bool>{row.onAThread});
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EngineThreadPlaceTest,
    testing::Values(PlaceCase{"AShortText", "Some *text*", 25, false},
                    PlaceCase{"FourKilobytes", std::string(4095, 'a') + "\n", 4095 + 7, false},
                    PlaceCase{"JustOverFourKilobytes", std::string(4096, 'a') + "\n", 4096 + 7, true},
                    PlaceCase{"ALongText", std::string(40'000, '>') + "x", 40'000u * 25 + 8, true}),
    [](const testing::TestParamInfo<PlaceCase>& row) { return std::string(row.param.name); });

TEST_F(EngineThreadTest, AShortTextIsGivenUpOnceTheProgramIsEnding) {
    setEngineWait(&ending);
    try {
        (void)Markdown("Some *text*", 0).body();
        FAIL() << "the text was converted";
    } catch (const MarkdownException& e) {
        EXPECT_EQ(e.message(), "vorn.text.markdown.Markdown.Markdown gave up waiting for the engine: the "
                               "program is ending");
    }
}

// A text handed to the kept thread is waited for on one processor; the
// caller may run on all of its processors again afterwards.
TEST_F(EngineThreadTest, AWaitLeavesTheCallersProcessorsAsTheyWere) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(Markdown(std::string(10'000, 'a'), 0).body().value().size(), 10'000u + 7);
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

// A short text whose nesting needs more stack than a small thread has goes
// to a thread of its own from there, as a long one does: on the caller's
// stack it would run off its end.
TEST_F(EngineThreadTest, AShortTextFromAThreadWithLittleStackGoesToAThreadWithRoom) {
    const std::string deep = std::string(8'000, '>') + "x";
    std::string body;
    ASSERT_TRUE(narv::sys::runWithStack(std::size_t{512} << 10, [&] {
        try {
            body = Markdown(deep, 0).body().value();
        } catch (...) {
        }
    }));
    EXPECT_EQ(body.size(), 8'000u * 25 + 8);
}

} // namespace

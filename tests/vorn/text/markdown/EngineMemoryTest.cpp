// The engine's memory weighed before it runs: a text that would need more
// than the process can be given is refused with a clear error, and one
// that fits converts as before.
#include "vorn/text/markdown/EngineMemory.h"

#include "support/ScopedMemoryLimit.h"
#include "vorn/text/markdown/Markdown.h"

#include <gtest/gtest.h>

using vorn::text::markdown::Markdown;
using vorn::text::markdown::MarkdownException;

namespace {

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// The binding's answer: its error's message, or "accepted" once converted.
std::string outcome(const std::string& text) {
    try {
        Markdown md(text, 0);
        (void)md.body();
    } catch (const MarkdownException& e) {
        return e.message();
    }
    return "accepted";
}

constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;

} // namespace

TEST(EngineMemory, TextsAreWeighedByTheirLinesAndBytesAgainstThreeQuartersOfTheLimit) {
    // 8 MiB can be given: the engine may take 6 MiB of it. A line costs
    // 176 bytes and a byte 150, plus 1 MiB. Small texts: the sanitizer
    // lane converts those that fit.
    struct Case {
        const char* name;
        std::uint64_t limit;
        std::string text;
        std::string expected;
    };
    const std::string refused = std::string(Markdown::className) + " text needs about ";
    const Case cases[] = {
        {"a file of newlines that needs more is refused", 8 * mebibyte, repeat("\n", 20'000),
         refused + "8 MB of memory, more than the 6 MB this program can be given"},
        {"a file of fewer newlines converts", 8 * mebibyte, repeat("\n", 16'000), "accepted"},
        {"a line of emphasis marks that needs more is refused", 8 * mebibyte, repeat("*a", 20'000),
         refused + "7 MB of memory, more than the 6 MB this program can be given"},
        {"a shorter line converts", 8 * mebibyte, repeat("*a", 17'000), "accepted"},
        {"a larger limit takes the longer file", 12 * mebibyte, repeat("\n", 20'000), "accepted"},
        {"a platform that tells no limit refuses nothing", 0, repeat("\n", 20'000), "accepted"},
    };
    for (const auto& c : cases) {
        const support::ScopedMemoryLimit limit(c.limit);
        EXPECT_EQ(outcome(c.text), c.expected) << c.name;
    }
}

TEST(EngineMemory, TheRefusalComesBeforeTheEngineRuns) {
    const support::ScopedMemoryLimit limit(8 * mebibyte);
    // The constructor refuses: no read reaches the engine.
    EXPECT_THROW(Markdown(repeat("\n", 20'000), 0), MarkdownException);
}

TEST(EngineMemory, TheMachinesOwnLimitTakesEveryTextOfTheTests) {
    // The sizes the other tests convert (a million lines, 50 MB) fit what
    // this machine can give; a text over it is refused however long.
    EXPECT_GT(vorn::text::markdown::engineMemoryBudget(),
              vorn::text::markdown::engineMemoryFor(repeat("word\n", 1'000'000)));
}

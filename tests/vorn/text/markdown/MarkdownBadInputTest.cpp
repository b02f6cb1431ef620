// Input the engine may choke on: each gives the engine's output or a clear
// MarkdownException, never a crash, and never silently loses text.
#include "support/LargeSizes.h"
#include "support/OnEngine.h"
#include "support/ScopedMemoryLimit.h"
#include "vorn/text/markdown/EngineMemory.h"
#include "vorn/text/markdown/Markdown.h"

#include <gtest/gtest.h>
#include <optional>

using support::largeSize;
using vorn::text::markdown::flagToc;
using vorn::text::markdown::Markdown;
using vorn::text::markdown::MarkdownException;
using vorn::text::markdown::maxTextBytes;

namespace {

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

std::string refusal(const std::string& text) {
    try {
        support::onEngine(text.size(), [&] { (void)Markdown(text, 0).body(); });
    } catch (const MarkdownException& e) {
        return e.message();
    }
    return "accepted";
}

std::string bodyOf(const std::string& text) {
    return support::engineBody(text, 0).value();
}

} // namespace

TEST(MarkdownBadInput, NulBytesAreDroppedByTheEngineAndTheRestIsKept) {
    const std::string text("one\0two\n\nthree\0\n", 16);
    EXPECT_EQ(bodyOf(text), "<p>onetwo</p>\n\n<p>three</p>");
}

TEST(MarkdownBadInput, InvalidUtf8PassesAsBytesAndNothingAfterItIsLost) {
    const std::string text = "bad \xC3 lone \x80\x80 and \xFE\xFF end\n\nnext \xFF paragraph\n";
    EXPECT_EQ(bodyOf(text), "<p>bad \xC3 lone \x80\x80 and \xFE\xFF end</p>\n\n<p>next \xFF paragraph</p>");
}

TEST(MarkdownBadInput, ByteFFInAHeaderLineKeepsTheHeader) {
    support::onEngine([] {
        Markdown md("% Ti\xFFtle\n% A\n% D\n\nbody\n", 0);
        EXPECT_EQ(md.title().value(), "Ti\xFFtle");
        EXPECT_EQ(md.body().value(), "<p>body</p>");
    });
}

TEST(MarkdownBadInput, FiftyMegabyteDocumentConverts) {
    const std::string paragraph =
        "A paragraph with *some* emphasis, a [link](http://example.invalid/) and `code`.\n\n";
    const std::size_t size = largeSize(50'000'000, 512);
    const std::string text = repeat("## Heading\n\n" + repeat(paragraph, 20), size / (paragraph.size() * 20));
    ASSERT_GE(text.size(), size);
    const std::string body = bodyOf(text);
    EXPECT_GT(body.size(), text.size());
    EXPECT_EQ(body.substr(body.size() - 4), "</p>");
}

TEST(MarkdownBadInput, TenMegabyteLineConverts) {
    const std::string text = repeat("word ", largeSize(2'000'000, 512)) + "\n";
    const std::string body = bodyOf(text);
    EXPECT_EQ(body.size(), text.size() - 1 - 1 + 7); // "<p>", the words without the last blank, "</p>"
}

// The engine frees its lines and blocks recursively: millions of them must
// not overflow the stack when the document is released.
struct ManyLines {
    const char* name;
    std::string line;
};

class MarkdownManyLines : public testing::TestWithParam<ManyLines> {};

// A million is beyond what an 8 MB stack survives for every kind.
TEST_P(MarkdownManyLines, AMillionAreConvertedAndReleased) {
    EXPECT_EQ(refusal(repeat(GetParam().line, largeSize(1'000'000, 64))), "accepted");
}

INSTANTIATE_TEST_SUITE_P(Kinds, MarkdownManyLines,
                         testing::Values(ManyLines{"LinesOfOneParagraph", "word\n"},
                                         ManyLines{"Paragraphs", "word\n\n"},
                                         ManyLines{"ListItems", "- item\n"},
                                         ManyLines{"QuoteLines", "> quote\n"},
                                         ManyLines{"CodeLines", "    code\n"}),
                         [](const auto& info) { return info.param.name; });

TEST(MarkdownManyLines, AMillionAreReleasedUncompiledToo) {
    const std::string text = repeat("word\n", 1'000'000);
    bool made = false;
    support::onEngine(text.size(), [&] {
        const Markdown md(text, 0);
        made = true;
    });
    EXPECT_TRUE(made);
}

// Texts that nest as deep as their length allows, each beyond what a
// default 8 MB stack holds: the engine recurses once per level (or per
// byte of an emphasis run), and every text up to the size limit must
// convert. The first three brought the program down before.
struct Nesting {
    const char* name;
    std::string text;
};

class MarkdownNesting : public testing::TestWithParam<Nesting> {};

TEST_P(MarkdownNesting, ConvertsAndIsReleased) {
    const std::string& text = GetParam().text;
    support::onEngine(text.size(), [&] {
        Markdown md(text, flagToc);
        EXPECT_FALSE(md.body().value().empty());
        (void)md.toc();
    });
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MarkdownNesting,
    testing::Values(Nesting{"QuoteMarksEachAloneOnALine", repeat(">\r", 40'000)},
                    Nesting{"LongOrdinalsOpeningAListEach", repeat("12345678901. ", 40'000) + "x"},
                    Nesting{"EmphasisMarksAroundAWord", repeat("*", 160'000) + "x" + repeat("*", 160'000)},
                    Nesting{"BlockQuotes", repeat(">", 50'000) + "x"},
                    Nesting{"BulletLists", repeat("+ ", 50'000) + "x"},
                    Nesting{"ListsInQuotes", repeat("> - ", 40'000) + "x"},
                    Nesting{"Underscores", repeat("_", 160'000) + "x" + repeat("_", 160'000)},
                    Nesting{"LinksInLinks", repeat("[", 20'000) + "x" + repeat("](u)", 20'000)}),
    [](const auto& info) { return info.param.name; });

TEST(MarkdownSize, TextsOverTheLimitAreRefusedWithAClearMessage) {
    EXPECT_EQ(refusal(std::string(maxTextBytes + 1, '\n')),
              "vorn.text.markdown.Markdown.Markdown text longer than 134217728 bytes");
}

// The engine's memory weighed before it runs: a text that would need more
// than the process can be given is refused with a clear error, and one
// that fits converts as before.
constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;

TEST(MarkdownMemory, TextsAreWeighedByWhatTheyHoldAgainstThreeQuartersOfTheLimit) {
    // 8 MiB can be given: the engine may take 6 MiB of it. A line is
    // estimated at 206 bytes, "*a" in one paragraph at 624, plus 2 MiB
    // (EngineMemory.cpp). Small texts: the sanitizer lane converts those
    // that fit.
    struct Case {
        const char* name;
        std::uint64_t limit;
        std::string text;
        std::string expected;
    };
    const std::string refused = std::string(Markdown::className) + " text needs about ";
    const Case cases[] = {
        {"a file of newlines that needs more is refused", 8 * mebibyte, repeat("\n", 21'000),
         refused + "7 MB of memory, more than the 6 MB this program can be given"},
        {"a file of fewer newlines converts", 8 * mebibyte, repeat("\n", 20'000), "accepted"},
        {"a paragraph of emphasis marks that needs more is refused", 8 * mebibyte, repeat("*a", 7'000),
         refused + "7 MB of memory, more than the 6 MB this program can be given"},
        {"a paragraph of fewer converts", 8 * mebibyte, repeat("*a", 6'500), "accepted"},
        {"as many marks in paragraphs of their own convert", 8 * mebibyte, repeat("*a\n\n", 7'000),
         "accepted"},
        {"a larger limit takes the longer file", 12 * mebibyte, repeat("\n", 21'000), "accepted"},
        {"a platform that tells no limit refuses nothing", 0, repeat("\n", 21'000), "accepted"},
    };
    for (const auto& c : cases) {
        const support::ScopedMemoryLimit limit(c.limit);
        EXPECT_EQ(refusal(c.text), c.expected) << c.name;
    }
}

// The limit whose budget (three quarters of it) is exactly the bytes.
std::uint64_t limitForBudget(std::uint64_t budget) {
    for (std::uint64_t limit = budget + budget / 3 - 4;; ++limit) {
        if (limit - limit / 4 == budget) {
            return limit;
        }
    }
}

TEST(MarkdownMemory, ATextIsRefusedExactlyWhenItsEstimateIsOverTheBudget) {
    // Short texts of the dearest kinds per byte, against a budget at their
    // estimate and one byte under it: a text is never let through unweighed
    // when its estimate would refuse it.
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"list markers and emphasis marks in an underlined heading", "# " + repeat("* ", 2'000) + "\n=\n"},
        {"emphasis marks in one paragraph", repeat("*a", 2'000)},
        {"quotes nested one level a byte", repeat(">", 4'000)},
        {"empty lines", repeat("\n", 4'000)},
    };
    for (const auto& c : cases) {
        const std::uint64_t estimate = vorn::text::markdown::engineMemoryFor(c.text);
        {
            const support::ScopedMemoryLimit limit(limitForBudget(estimate));
            EXPECT_EQ(vorn::text::markdown::engineMemoryRefusal(c.text), std::nullopt) << c.name;
        }
        const support::ScopedMemoryLimit limit(limitForBudget(estimate - 1));
        EXPECT_NE(vorn::text::markdown::engineMemoryRefusal(c.text), std::nullopt) << c.name;
    }
}

TEST(MarkdownMemory, TheMachinesOwnLimitTakesEveryTextOfTheTests) {
    // The million lines the tests above convert fit what this machine can
    // give: the check refuses none of them.
    EXPECT_GT(vorn::text::markdown::engineMemoryBudget(),
              vorn::text::markdown::engineMemoryFor(repeat("word\n", 1'000'000)));
}

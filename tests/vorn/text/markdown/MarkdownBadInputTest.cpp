// Input the engine may choke on: each gives the engine's output or a clear
// MarkdownException, never a crash, and never silently loses text.
#include "support/LargeSizes.h"
#include "vorn/text/markdown/Markdown.h"

#include <gtest/gtest.h>

using support::largeSize;
using vorn::text::markdown::Markdown;
using vorn::text::markdown::MarkdownException;
using vorn::text::markdown::maxLines;
using vorn::text::markdown::maxNestingDepth;
using vorn::text::markdown::nestingDepth;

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
        Markdown md(text, 0);
        (void)md.body();
    } catch (const MarkdownException& e) {
        return e.message();
    }
    return "accepted";
}

} // namespace

TEST(MarkdownBadInput, NulBytesAreDroppedByTheEngineAndTheRestIsKept) {
    const std::string text("one\0two\n\nthree\0\n", 16);
    EXPECT_EQ(Markdown(text, 0).body().value(), "<p>onetwo</p>\n\n<p>three</p>");
}

TEST(MarkdownBadInput, InvalidUtf8PassesAsBytesAndNothingAfterItIsLost) {
    const std::string text = "bad \xC3 lone \x80\x80 and \xFE\xFF end\n\nnext \xFF paragraph\n";
    EXPECT_EQ(Markdown(text, 0).body().value(),
              "<p>bad \xC3 lone \x80\x80 and \xFE\xFF end</p>\n\n<p>next \xFF paragraph</p>");
}

TEST(MarkdownBadInput, ByteFFInAHeaderLineKeepsTheHeader) {
    Markdown md("% Ti\xFFtle\n% A\n% D\n\nbody\n", 0);
    EXPECT_EQ(md.title().value(), "Ti\xFFtle");
    EXPECT_EQ(md.body().value(), "<p>body</p>");
}

TEST(MarkdownBadInput, FiftyMegabyteDocumentConverts) {
    const std::string paragraph =
        "A paragraph with *some* emphasis, a [link](http://example.invalid/) and `code`.\n\n";
    const std::size_t size = largeSize(50'000'000, 512);
    const std::string text = repeat("## Heading\n\n" + repeat(paragraph, 20), size / (paragraph.size() * 20));
    ASSERT_GE(text.size(), size);
    const std::string body = Markdown(text, 0).body().value();
    EXPECT_GT(body.size(), text.size());
    EXPECT_EQ(body.substr(body.size() - 4), "</p>");
}

TEST(MarkdownBadInput, TenMegabyteLineConverts) {
    const std::string text = repeat("word ", largeSize(2'000'000, 512)) + "\n";
    const std::string body = Markdown(text, 0).body().value();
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
    Markdown md(repeat("word\n", 1'000'000), 0);
}

TEST(MarkdownManyLines, MoreLinesThanTheReleaseStackHoldsAreRefused) {
    EXPECT_EQ(refusal(std::string(maxLines, '\n')),
              "vorn.text.markdown.Markdown.Markdown text longer than 16777216 lines");
}

struct Nesting {
    const char* name;
    std::string piece;
};

class MarkdownNesting : public testing::TestWithParam<Nesting> {};

TEST_P(MarkdownNesting, HundredThousandLevelsAreRefusedWithAClearMessage) {
    EXPECT_EQ(refusal(repeat(GetParam().piece, 100'000) + "x\n"),
              "vorn.text.markdown.Markdown.Markdown text nested deeper than 10000 levels");
}

TEST_P(MarkdownNesting, LevelsUpToTheLimitConvert) {
    EXPECT_EQ(refusal(repeat(GetParam().piece, maxNestingDepth) + "x\n"), "accepted");
}

INSTANTIATE_TEST_SUITE_P(Kinds, MarkdownNesting,
                         testing::Values(Nesting{"BlockQuotes", ">"}, Nesting{"SpacedBlockQuotes", "> "},
                                         Nesting{"BulletLists", "- "}, Nesting{"NumberedLists", "1. "},
                                         Nesting{"LetteredLists", "a. "}),
                         [](const auto& info) { return info.param.name; });

// The check looks closely only at lines longer than the limit: a deep line
// is found wherever it stands among short ones.
TEST(MarkdownNesting, DeepLineIsFoundAmongShortLines) {
    const std::string shortLines = repeat("> a\n- b\n", 3000);
    const std::string deep = std::string(maxNestingDepth + 1, '>') + " x";
    const std::string atLimit = std::string(maxNestingDepth, '>') + " x";
    const std::string refused = "vorn.text.markdown.Markdown.Markdown text nested deeper than 10000 levels";
    EXPECT_EQ(refusal(shortLines + deep + "\n" + shortLines), refused);
    EXPECT_EQ(refusal(shortLines + deep), refused);
    EXPECT_EQ(refusal(deep + "\n" + shortLines), refused);
    EXPECT_EQ(refusal(shortLines + std::string(7, ' ') + deep + "\n"), refused);
    EXPECT_EQ(refusal(shortLines + atLimit + "\n" + shortLines + atLimit), "accepted");
}

TEST(MarkdownNesting, IndentedListsCountFourColumnsPerLevel) {
    std::string text;
    for (std::size_t level = 0; level <= maxNestingDepth / 4; ++level) {
        text += std::string(level * 4, ' ') + "- item\n";
    }
    EXPECT_EQ(nestingDepth(text), maxNestingDepth / 4 + 1);
    EXPECT_EQ(nestingDepth(std::string(4 * maxNestingDepth, ' ') + "- deep\n"), maxNestingDepth + 1);
}

TEST(MarkdownNesting, DepthIsTheDeepestLine) {
    struct Row {
        const char* text;
        std::size_t depth;
    } rows[] = {
        {"", 0},
        {"plain text\n", 0},
        {"    indented code without a marker\n", 0},
        {"> quote\n", 1},
        {">>> x\n> y\n", 3},
        {"> - 1. a) x\n", 4},
        {"        - x\n", 3},
        {"\t\t* x\n", 3},
        {"* * *\n", 2},
        {"-   - x\n", 2},
        {"-     - x\n", 3},
        {"text > not a quote\n", 0},
        {"-not a list\n", 0},
        {"12345678901. too long for an ordinal\n", 0},
        {"one\n\n>> two\n> three", 2},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(nestingDepth(row.text), row.depth) << '"' << row.text << '"';
    }
}

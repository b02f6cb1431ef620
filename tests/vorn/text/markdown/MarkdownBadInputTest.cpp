// Input the engine may choke on: each gives the engine's output or a clear
// MarkdownException, never a crash, and never silently loses text.
#include "support/LargeSizes.h"
#include "support/Repeat.h"
#include "support/EngineBody.h"
#include "vorn/text/markdown/Markdown.h"

#include <gtest/gtest.h>
#include <optional>

using support::largeSize;
using support::repeat;
using vorn::text::markdown::flagToc;
using vorn::text::markdown::Markdown;
using vorn::text::markdown::MarkdownException;
using vorn::text::markdown::maxTextBytes;

namespace {

std::string refusal(const std::string& text) {
    try {
        (void)Markdown(text, 0).body();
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
    EXPECT_NO_THROW(Markdown(repeat("word\n", 1'000'000), 0));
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
    Markdown md(text, flagToc);
    EXPECT_FALSE(md.body().value().empty());
    (void)md.toc();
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

#include "markdown/page/SyntaxGuide.h"

#include "support/EngineBody.h"
#include "vorn/text/markdown/Markdown.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace engine = vorn::text::markdown;
using markdown::page::syntaxGuide;

std::vector<std::string_view> crlfLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(SyntaxGuideTest, EmbeddedTextIsSyntaxTxtByteForByte) {
    std::ifstream file(PELLORA_SOURCE_DIR "/resources/syntax.txt", std::ios::binary);
    ASSERT_TRUE(file) << "resources/syntax.txt is missing";
    const std::string shipped{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(syntaxGuide(), shipped);
}

TEST(SyntaxGuideTest, IsSevenBitAsciiWithCrlfAfterEveryLine) {
    const std::string& guide = syntaxGuide();
    for (std::size_t i = 0; i < guide.size(); ++i) {
        const auto byte = static_cast<unsigned char>(guide[i]);
        ASSERT_LT(byte, 0x80) << "byte " << i;
        if (byte == '\n') {
            ASSERT_TRUE(i > 0 && guide[i - 1] == '\r') << "bare line feed at byte " << i;
        }
        if (byte == '\r') {
            ASSERT_TRUE(i + 1 < guide.size() && guide[i + 1] == '\n') << "bare carriage return at byte " << i;
        }
    }
    // The last line of text is followed by one empty line, and nothing after it.
    ASSERT_GE(guide.size(), 4u);
    EXPECT_TRUE(guide.ends_with("\r\n\r\n"));
    EXPECT_FALSE(guide.ends_with("\r\n\r\n\r\n"));
}

TEST(SyntaxGuideTest, IsAboutThirtyThousandCharacters) {
    EXPECT_GE(syntaxGuide().size(), 28000u);
    EXPECT_LE(syntaxGuide().size(), 32000u);
}

TEST(SyntaxGuideTest, OpensWithExactlyThreeHeaderLines) {
    const auto lines = crlfLines(syntaxGuide());
    ASSERT_GE(lines.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(lines[i].starts_with("% ") && lines[i].size() > 2)
            << "line " << i + 1 << ": " << lines[i];
    }
    EXPECT_FALSE(lines[3].starts_with("%"));
}

// What the guide must explain: every engine switch by its settings key and
// every template macro by its name.
TEST(SyntaxGuideTest, NamesEverySwitchKeyAndEveryMacro) {
    const std::string_view names[] = {
        "mkdNolinks", "mkdNoimage", "mkdNohtml", "mkdNopants",  "mkdTagtext",  "mkdNoExt",
        "mkdCdata",   "mkdStrict",  "mkdToc",    "mkdNoheader", "mkdTabstop",  "%%body",
        "%%title",    "%%date",     "%%author",  "%%toc",       "%%generator",
    };
    for (const std::string_view name : names) {
        EXPECT_NE(syntaxGuide().find(name), std::string::npos) << name;
    }
    // The table-of-contents macro comes up again near the end.
    EXPECT_GT(syntaxGuide().rfind("%%toc"), syntaxGuide().size() * 9 / 10);
}

// The engine flag word of the default switches: mkdToc alone.
constexpr std::uint32_t defaultSwitches = engine::flagToc;

TEST(SyntaxGuideTest, EngineTakesTheHeaderLinesAsTitleAuthorAndDate) {
    const auto lines = crlfLines(syntaxGuide());
    ASSERT_GE(lines.size(), 3u);
    engine::Markdown converted(syntaxGuide(), defaultSwitches);
    const auto body = converted.body();
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(converted.title(), lines[0].substr(2));
    EXPECT_EQ(converted.author(), lines[1].substr(2));
    EXPECT_EQ(converted.date(), lines[2].substr(2));
    EXPECT_EQ(body->find(lines[0]), std::string::npos) << "the header lines leaked into the body";
    // The guide tells its readers that every header carries such an id.
    EXPECT_NE(body->find("<h1 id=\"Template-macros\">"), std::string::npos);
}

// A batch fills the macros of the guide's own HTML except where a backquote
// stands directly next to one. The guide writes every macro name so that such
// a backquote survives into the HTML, so syntax.html shows the names, not the
// values, whatever the engine switches.
struct EngineSwitches {
    const char* name;
    std::uint32_t flags;
};

void PrintTo(const EngineSwitches& switches, std::ostream* out) {
    *out << switches.name;
}

class MacroNamesInTheGuidesHtml : public testing::TestWithParam<EngineSwitches> {};

TEST_P(MacroNamesInTheGuidesHtml, AreAllGuardedByABackquote) {
    const std::string body = support::engineBody(syntaxGuide(), GetParam().flags).value_or("");
    for (const std::string_view macro : {"%%body", "%%title", "%%date", "%%author", "%%toc", "%%generator"}) {
        std::size_t found = 0;
        for (std::size_t at = body.find(macro); at != std::string::npos; at = body.find(macro, at + 1)) {
            ++found;
            const bool before = at > 0 && body[at - 1] == '`';
            const bool after = at + macro.size() < body.size() && body[at + macro.size()] == '`';
            EXPECT_TRUE(before || after) << macro << " unguarded at " << at << ": "
                                         << body.substr(at > 40 ? at - 40 : 0, 80 + macro.size());
        }
        EXPECT_GT(found, 0u) << macro << " does not reach the HTML";
    }
}

INSTANTIATE_TEST_SUITE_P(
    SyntaxGuideTest, MacroNamesInTheGuidesHtml,
    testing::Values(EngineSwitches{"WithTheDefaultSwitches", defaultSwitches},
                    EngineSwitches{"WithEverySwitchOff", 0},
                    EngineSwitches{"WithTagTextAndNoHtml", engine::flagTagtext | engine::flagNohtml},
                    EngineSwitches{"WithStrictNoPantsAndNoExtensions",
                                   engine::flagStrict | engine::flagNopants | engine::flagNoExt},
                    EngineSwitches{"WithNoHeader", engine::flagNoheader | defaultSwitches}),
    [](const testing::TestParamInfo<EngineSwitches>& info) { return std::string(info.param.name); });

} // namespace

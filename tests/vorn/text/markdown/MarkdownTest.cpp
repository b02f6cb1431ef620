/*
 * Tests the Markdown wrapper, which takes source text and flag bits and answers body, header,
 * table-of-contents and CSS queries. support::engineBody gives a reference body made with the
 * given flags, used where the wrapper's own output is not checked. Several tests call the queries
 * in different orders or more than once, which pins down that each call's answer does not depend
 * on which query came first. Others check that header strings and engine buffers are handled
 * without copies or leaks.
 */
#include "vorn/text/markdown/Markdown.h"

#include "support/EngineBody.h"

#include <gtest/gtest.h>

using vorn::text::markdown::flagNoheader;
using vorn::text::markdown::flagTabstop;
using vorn::text::markdown::flagToc;
using vorn::text::markdown::Markdown;

namespace {

// Three leading % lines give title, author and date, in that order; the blank line ends the header
// block.
const std::string headed = "% The Title\n% Ann Author\n% 2024-05-01\n\nSome *text*.\n";
// A level-one and a level-two heading, so the table of contents has entries at two depths.
const std::string headings = "# First\n\ntext\n\n## Second\n";

// value() throws when the helper returns no body, which makes the calling test fail instead of
// comparing against an empty string.
std::string bodyOf(const std::string& text, std::uint32_t flags) {
    return support::engineBody(text, flags).value();
}

} // namespace

TEST(Markdown, EmptyTextGivesEmptyBodyAndNoHeaderOrTableEntries) {
    Markdown md("", flagToc);
    // value_or accepts either no body at all or an empty one for empty input; the same holds for
    // toc below.
    EXPECT_EQ(md.body().value_or(""), "");
    EXPECT_FALSE(md.title().has_value());
    EXPECT_FALSE(md.author().has_value());
    EXPECT_FALSE(md.date().has_value());
    EXPECT_EQ(md.toc().value_or(""), "");
}

TEST(Markdown, HeaderLinesAreTitleAuthorAndDateAndLeaveTheBody) {
    Markdown md(headed, 0);
    EXPECT_EQ(md.title().value(), "The Title");
    EXPECT_EQ(md.author().value(), "Ann Author");
    EXPECT_EQ(md.date().value(), "2024-05-01");
    EXPECT_EQ(md.body().value(), "<p>Some <em>text</em>.</p>");
}

TEST(Markdown, NoheaderBitKeepsHeaderLinesInTheBody) {
    Markdown md(headed, flagNoheader);
    EXPECT_FALSE(md.title().has_value());
    EXPECT_FALSE(md.author().has_value());
    EXPECT_FALSE(md.date().has_value());
    // Only the presence of the raw header text is checked, not its surrounding markup.
    EXPECT_NE(md.body().value().find("% The Title"), std::string::npos);
}

// The installed engine numbers 0x100 and 0x200 as "no superscript" and "no
// relaxed emphasis": an untranslated word would show here.
TEST(Markdown, HeaderAndTabBitsDoNotReachTheEngineAsOtherSwitches) {
    EXPECT_NE(bodyOf("a^b\n", flagNoheader).find("<sup>b</sup>"), std::string::npos);
    // With the tab bit set, underscores inside a word must stay literal rather than becoming
    // emphasis.
    EXPECT_EQ(bodyOf("snake_case_name\n", flagTabstop), "<p>snake_case_name</p>");
}

TEST(Markdown, HeaderLinesAreTheEnginesOwnTextNotCopies) {
    Markdown md(headed, 0);
    // Pointers are taken before body() runs, so the equality checks below prove that compiling
    // leaves the header strings at the same addresses.
    const char* title = md.title()->data();
    const char* author = md.author()->data();
    const char* date = md.date()->data();
    (void)md.body();
    EXPECT_EQ(md.title()->data(), title);
    EXPECT_EQ(md.author()->data(), author);
    EXPECT_EQ(md.date()->data(), date);
}

TEST(Markdown, TitleBeforeBodyCompilesAndBodyIsStable) {
    // Title is read first here, so header parsing must work before any body call.
    Markdown md(headed, 0);
    EXPECT_EQ(md.title().value(), "The Title");
    const std::string once = md.body().value();
    EXPECT_EQ(md.body().value(), once);
}

TEST(Markdown, WithoutTocBitNoTableAndNoIdAttributes) {
    Markdown md(headings, 0);
    EXPECT_FALSE(md.toc().has_value());
    EXPECT_EQ(md.body().value().find("id="), std::string::npos);
}

TEST(Markdown, TocBitListsHeadingsAndGivesThemIdAttributes) {
    Markdown md(headings, flagToc);
    const std::string body = md.body().value();
    EXPECT_NE(body.find("<h1 id=\"First\">First</h1>"), std::string::npos);
    EXPECT_NE(body.find("<h2 id=\"Second\">Second</h2>"), std::string::npos);
    const std::string toc = md.toc().value();
    EXPECT_NE(toc.find("<a href=\"#First\">First</a>"), std::string::npos);
    EXPECT_NE(toc.find("<a href=\"#Second\">Second</a>"), std::string::npos);
}

// The body seen in place, and the table made with it, are what the
// separate calls give; a second table is asked of the engine again.
TEST(Markdown, BodyViewAndTheTableMadeWithItEqualTheSeparateCalls) {
    // Without flagToc, both toc() results are expected to be empty optionals, so their equality
    // still checks the no-table case.
    for (const std::uint32_t flags : {0u, flagToc}) {
        Markdown separate(headed + headings, flags);
        const std::optional<std::string> body = separate.body();
        const std::optional<std::string> toc = separate.toc();
        Markdown together(headed + headings, flags);
        EXPECT_EQ(std::string(together.bodyView().value()), body.value());
        EXPECT_EQ(together.toc(), toc);
        EXPECT_EQ(together.toc(), toc);
        EXPECT_EQ(std::string(together.bodyView().value()), body.value());
        EXPECT_EQ(together.title().value(), "The Title");
    }
}

TEST(Markdown, SetFlagsChangesTheBitTestsButNotTheCompiledDocument) {
    Markdown md(headed + headings, flagToc);
    const std::string body = md.body().value();
    // flagToc is dropped here, so title and toc go absent, while the body already compiled stays
    // identical.
    md.setFlags(flagNoheader);
    EXPECT_EQ(md.flags(), flagNoheader);
    EXPECT_FALSE(md.title().has_value());
    EXPECT_FALSE(md.toc().has_value());
    EXPECT_EQ(md.body().value(), body);
}

TEST(Markdown, NonAsciiBytesPassUnchanged) {
    // The UTF-8 bytes in header lines and body must come through unchanged.
    Markdown md("% Überschrift\n% Zoë\n% 一月\n\nGrüße, мир, 日本語 — ✓\n", 0);
    EXPECT_EQ(md.body().value(), "<p>Grüße, мир, 日本語 — ✓</p>");
    EXPECT_EQ(md.title().value(), "Überschrift");
    EXPECT_EQ(md.author().value(), "Zoë");
    EXPECT_EQ(md.date().value(), "一月");
}

TEST(Markdown, StyleBlocksAreCollectedAsCss) {
    Markdown md("<style>p { color: red; }</style>\n\ntext\n", 0);
    EXPECT_NE(md.css().value().find("color: red;"), std::string::npos);
    // The style rule must not also appear in the body.
    EXPECT_EQ(md.body().value().find("color"), std::string::npos);
}

TEST(Markdown, BaseAddressPrefixesSiteRelativeLinks) {
    Markdown md("[a](/page.html)\n", 0);
    // setBase is called after construction but before body(), so the base applies when the body is
    // compiled.
    md.setBase("http://example.invalid");
    EXPECT_NE(md.body().value().find("href=\"http://example.invalid/page.html\""), std::string::npos);
}

// The engine hands the table and the styles over in buffers of their own; the
// sanitizer lane's leak checker fails this test when they are not freed.
TEST(Markdown, TableOfContentsAndStylesLeaveNothingAllocated) {
    Markdown md("<style>p { color: red; }</style>\n\n" + headings, flagToc);
    // Reading twice means each call's separate engine buffer must be released both times.
    for (int read = 0; read < 2; ++read) {
        EXPECT_NE(md.toc().value().find("<a href=\"#Second\">Second</a>"), std::string::npos);
        EXPECT_NE(md.css().value().find("color: red;"), std::string::npos);
    }
}

/*
 * Tests guarded macro substitution. substituteMacro replaces occurrences of a macro left to right
 * without overlap, keeping any occurrence whose neighbour byte lacks a required value or matches a
 * forbidden one; noGuard turns a side off. GuardedSubstitution runs the same walk in two ways:
 * over one text, handing pieces to a consumer that can stop it, or over text already cut into
 * string_view pieces, producing output views under an optional limit. A randomized test holds the
 * piecewise walk to the whole-text result for several guard setups.
 */
#include "markdown/convert/GuardedSubstitution.h"

#include "markdown/convert/Convert.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using markdown::convert::GuardedSubstitution;
using markdown::convert::noGuard;
using markdown::convert::substituteMacro;

namespace {

struct Row {
    const char* name;
    std::string source;
    std::string macro;
    std::string replacement;
    // Guards are ints, so both noGuard and bytes above 0x7F can be given. A required neighbour
    // must be present, so a macro at the text edge is kept. A forbidden neighbour keeps the macro
    // when found.
    int requiredBefore, requiredAfter, forbiddenBefore, forbiddenAfter;
    std::string expected;
};

constexpr int bq = '`';

class SubstituteMacro : public testing::TestWithParam<Row> {};

TEST_P(SubstituteMacro, GivesTheExpectedText) {
    const Row& r = GetParam();
    EXPECT_EQ(substituteMacro(r.source, r.macro, r.replacement, r.requiredBefore, r.requiredAfter,
                              r.forbiddenBefore, r.forbiddenAfter),
              r.expected);
}

// Guards look at neighbours in the source, not in the output. In "a$b$$`$" the third '$' has a '$'
// before it but '`' after it, so it stays. In "%%%%%%" the first match takes bytes 0 to 3, and the
// two bytes left cannot match, giving "X%%".
const Row rows[] = {
    {"EveryUnguardedOccurrenceIsReplaced", "a%%mb%%m", "%%m", "X", noGuard, noGuard, noGuard, noGuard,
     "aXbX"},
    {"MacroAtStartAndEndHasNoNeighbourThere", "%%m mid %%m", "%%m", "X", noGuard, noGuard, bq, bq, "X mid X"},
    {"BackquoteBeforeKeepsTheMacro", "`%%m", "%%m", "X", noGuard, noGuard, bq, bq, "`%%m"},
    {"BackquoteAfterKeepsTheMacro", "%%m`", "%%m", "X", noGuard, noGuard, bq, bq, "%%m`"},
    {"BackquotesAroundKeepTheMacro", "`%%m`", "%%m", "X", noGuard, noGuard, bq, bq, "`%%m`"},
    {"LettersAroundDoNotGuard", "a%%mb", "%%m", "X", noGuard, noGuard, bq, bq, "aXb"},
    {"RequiredBeforeMissingAtStart", "%%m", "%%m", "X", '[', noGuard, noGuard, noGuard, "%%m"},
    {"RequiredBeforePresent", "[%%m [%%m", "%%m", "X", '[', noGuard, noGuard, noGuard, "[X [X"},
    {"RequiredAfterMissingAtEnd", "%%m] %%m", "%%m", "X", noGuard, ']', noGuard, noGuard, "X] %%m"},
    {"RequiredAndForbiddenTogether", "[%%m` [%%m]", "%%m", "X", '[', noGuard, noGuard, bq, "[%%m` [X]"},
    {"OneByteMacro", "a$b$$`$", "$", "<>", noGuard, noGuard, bq, bq, "a<>b<>$`$"},
    {"OneByteMacroIsItsOwnForbiddenNeighbour", "``", "`", "Q", noGuard, noGuard, bq, bq, "``"},
    {"EmptyMacroGivesTheSourceWhole", "abc", "", "X", noGuard, noGuard, noGuard, noGuard, "abc"},
    {"EmptySourceGivesEmptyText", "", "%%m", "X", noGuard, noGuard, noGuard, noGuard, ""},
    {"EmptyReplacementRemoves", "a%%mb", "%%m", "", noGuard, noGuard, noGuard, noGuard, "ab"},
    {"OccurrencesDoNotOverlap", "%%%%%%", "%%%%", "X", noGuard, noGuard, noGuard, noGuard, "X%%"},
    {"ReplacementIsNotSearchedAgain", "%%m", "%%m", "%%m%%m", noGuard, noGuard, noGuard, noGuard, "%%m%%m"},
    {"BytesAreComparedExactly", "%%M%%m\xFE%%m", "%%m", "X", noGuard, noGuard, noGuard, '\xFE',
     "%%M%%m\xFEX"},
    {"HighGuardBytesWorkAsCharOrAsByte", "\xFE%%m%%m", "%%m", "X", noGuard, noGuard, 0xFE, noGuard,
     "\xFE%%mX"},
    {"PartialMacroAtEndStays", "abc%%", "%%m", "X", noGuard, noGuard, noGuard, noGuard, "abc%%"},
};

// The row name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Rows, SubstituteMacro, testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

// Each occurrence, replaced or kept, splits the text into three parts: the text before it, then
// the replacement or the kept macro, and finally the tail. Empty pieces are handed over too. Here
// the first macro has no left neighbour and is replaced, while the second follows '`' and is kept,
// which gives five pieces.
TEST(GuardedSubstitution, HandsOverPiecesInOrderIncludingEmptyOnes) {
    const GuardedSubstitution walk("%%m-`%%m", "R", "%%m", noGuard, noGuard, bq, bq);
    std::vector<std::string> pieces;
    EXPECT_EQ(walk.forEachPiece([&](std::string_view piece) {
        pieces.emplace_back(piece);
        return 0;
    }),
              0);
    EXPECT_EQ(pieces, (std::vector<std::string>{"", "R", "-`", "%%m", ""}));
}

TEST(GuardedSubstitution, NonZeroFromTheConsumerEndsTheWalk) {
    const GuardedSubstitution walk("a%%mb%%mc", "R", "%%m", noGuard, noGuard, noGuard, noGuard);
    int calls = 0;
    // The first non-zero value from the consumer is returned by forEachPiece and stops the walk,
    // so the call count stays at 2.
    EXPECT_EQ(walk.forEachPiece([&](std::string_view) { return ++calls == 2 ? 7 : 0; }), 7);
    EXPECT_EQ(calls, 2);
}

// The walk over pieces gives exactly the walk over the text made whole,
// however the text is cut: occurrences and guard bytes across borders, in
// empty pieces, at both ends, for every kind of guard and for macros that
// overlap themselves.
struct PiecesRow {
    const char* name;
    std::string macro;
    int requiredBefore, requiredAfter, forbiddenBefore, forbiddenAfter;
};

class SubstituteInPieces : public testing::TestWithParam<PiecesRow> {};

TEST_P(SubstituteInPieces, GivesTheBytesOfTheWalkOverTheWholeText) {
    const PiecesRow& r = GetParam();
    // A fixed seed makes a failing round repeat with the same text and cuts.
    std::mt19937 random(20261212);
    const std::string letters = "%%m`[]xb";
    const std::vector<std::string> replacements = {"", "R", "%%m", "`", "%%m`%"};
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        // Texts are 0 to 23 bytes long. The alphabet is weighted towards '%' and holds the macro
        // and guard bytes, so occurrences and guards often fall across cuts.
        for (std::size_t length = random() % 24; text.size() < length;) {
            text += letters[random() % letters.size()];
        }
        std::vector<std::string_view> pieces;
        // Pieces are 0 to 4 bytes long, so empty pieces appear in the middle. Once the text is
        // used up, the loop may still add empty pieces at the end, and an empty text can still get
        // pieces.
        for (std::size_t at = 0; at < text.size() || random() % 3 == 0;) {
            const std::size_t size = std::min<std::size_t>(random() % 5, text.size() - at);
            pieces.push_back(std::string_view(text).substr(at, size));
            at += size;
        }
        const std::string& replacement = replacements[random() % replacements.size()];
        // The text argument is empty here; the pieces are the input of this walk.
        const GuardedSubstitution walk({}, replacement, r.macro, r.requiredBefore, r.requiredAfter,
                                       r.forbiddenBefore, r.forbiddenAfter);
        std::vector<std::string_view> output;
        walk.substituteInPieces(pieces, output);
        std::string joined;
        for (const std::string_view piece : output) {
            joined += piece;
        }
        // ASSERT ends the test at the first failing round, so one bad case does not report 4000
        // failures.
        ASSERT_EQ(joined, substituteMacro(text, r.macro, replacement, r.requiredBefore, r.requiredAfter,
                                          r.forbiddenBefore, r.forbiddenAfter))
            << "text \"" << text << "\" in " << pieces.size() << " pieces, replacement \"" << replacement
            << "\"";
    }
}

// "%%%" lets a candidate match start inside an earlier one, and across a cut. The one-byte "`"
// macro is its own forbidden neighbour.
const PiecesRow piecesRows[] = {
    {"BackquoteGuardsAsTheConversionUsesThem", "%%m", noGuard, noGuard, bq, bq},
    {"NoGuards", "%%m", noGuard, noGuard, noGuard, noGuard},
    {"RequiredNeighbours", "%%m", '[', ']', noGuard, noGuard},
    {"SelfOverlappingMacro", "%%%", noGuard, noGuard, bq, bq},
    {"OneByteMacro", "`", noGuard, noGuard, bq, bq},
    {"EmptyMacro", "", noGuard, noGuard, bq, bq},
};

INSTANTIATE_TEST_SUITE_P(Rows, SubstituteInPieces, testing::ValuesIn(piecesRows),
                         [](const auto& info) { return std::string(info.param.name); });

// With an empty replacement, the three macros vanish and the empty input piece adds nothing. Only
// the 1000 'x' bytes remain, as one piece with no empty neighbours.
TEST(SubstituteInPiecesOutput, HoldsNoEmptyPieceHoweverOftenAnEmptyValueGoesIn) {
    const std::string text = "%%m%%m" + std::string(1000, 'x') + "%%m";
    const std::vector<std::string_view> pieces{std::string_view(text).substr(0, 4), "",
                                               std::string_view(text).substr(4)};
    const GuardedSubstitution walk({}, "", "%%m", noGuard, noGuard, bq, bq);
    std::vector<std::string_view> output;
    EXPECT_TRUE(walk.substituteInPieces(pieces, output));
    EXPECT_EQ(output, (std::vector<std::string_view>{std::string(1000, 'x')}));
    const std::vector<std::string_view> onlyMacros(1000, "%%m");
    // The output already holds the previous result and is expected to come back empty, so
    // substituteInPieces must clear or overwrite it.
    EXPECT_TRUE(walk.substituteInPieces(onlyMacros, output));
    EXPECT_TRUE(output.empty());
}

TEST(SubstituteInPiecesOutput, StopsWhereItsBytesAndPiecesWouldPassTheLimit) {
    // "ab", "XYZ" and "cd": 7 bytes in 3 pieces.
    const std::uint64_t cost = 7 + 3 * sizeof(std::string_view);
    // The limit counts output bytes plus one string_view per output piece. Where string_view is 16
    // bytes, cost is 7 + 48 = 55 and twoPieces is 39.
    const std::uint64_t twoPieces = 7 + 2 * sizeof(std::string_view); // the same bytes in two pieces
    struct Case {
        const char* name;
        std::vector<std::string_view> pieces;
        std::string macro;
        std::uint64_t limit;
        bool fits;
    };
    // The third case fails because the 3-byte "XYZ" alone exceeds a limit of 2. The no-macro cases
    // show that the input pieces themselves are charged.
    const Case cases[] = {
        {"an output that costs exactly the limit", {"ab%%m", "cd"}, "%%m", cost, true},
        {"an output one byte over the limit", {"ab%%m", "cd"}, "%%m", cost - 1, false},
        {"an inserted value that alone passes the limit", {"%%m"}, "%%m", 2, false},
        {"a text without the macro, in pieces that cost one byte over",
         {"abXYZ", "cd"},
         "%%m",
         twoPieces - 1,
         false},
        {"no macro: the text as it is, one byte over", {"abXYZ", "cd"}, "", twoPieces - 1, false},
        {"no macro: the text as it is, at the limit", {"abXYZ", "cd"}, "", twoPieces, true},
    };
    for (const auto& c : cases) {
        const GuardedSubstitution walk({}, "XYZ", c.macro, noGuard, noGuard, bq, bq);
        std::vector<std::string_view> output;
        EXPECT_EQ(walk.substituteInPieces(c.pieces, output, c.limit), c.fits) << c.name;
        std::string joined;
        for (const std::string_view piece : output) {
            joined += piece;
        }
        if (c.fits) {
            EXPECT_EQ(joined, "abXYZcd") << c.name;
        } else {
            // On refusal the output may hold a partial result, and that partial result must itself
            // stay within the limit.
            EXPECT_LE(joined.size() + output.size() * sizeof(std::string_view), c.limit) << c.name;
        }
    }
}

} // namespace

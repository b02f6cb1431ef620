/*
 * Checks patternMatch(path, pattern), a glob match against the whole path. A star takes any run of
 * bytes including separators and a question mark takes one byte. A bracket class takes one listed
 * byte, or any other after '!'. ASCII letters compare without case, and a '[' with no closing ']'
 * is an ordinary byte. Named rows pin single cases, a plain recursive reference is compared on
 * random short texts, a long path checks many stars still finish, and truncated views check
 * nothing past the view is read.
 */
#include "narv/io/PathPattern.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

using narv::io::patternMatch;

namespace {

// One case: a name that becomes the test's name, the pattern, the path, and whether they should
// match.
struct Row {
    const char* name;
    const char* pattern;
    const char* path;
    bool matches;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

class PathPatternRows : public ::testing::TestWithParam<Row> {};

TEST_P(PathPatternRows, Match) {
    const Row& row = GetParam();
    EXPECT_EQ(patternMatch(row.path, row.pattern), row.matches) << row.pattern << " against " << row.path;
}

const Row rows[] = {
    {"LeadingStarFindsTheNameInAnyFolder", "*syntax.txt", R"(C:\docs\deep\syntax.txt)", true},
    {"LeadingStarAlsoTakesALongerName", "*syntax.txt", "/home/u/mysyntax.txt", true},
    {"AsciiLettersIgnoreCase", "*syntax.txt", "/home/u/SYNTAX.TXT", true},
    {"NonAsciiBytesAreNotFolded", "*\xc3\xa9.md", "/x/\xc3\x89.md", false},
    {"ABareNameDoesNotMatchAFileInAFolder", "syntax.txt", "/home/u/syntax.txt", false},
    {"StarRunsAcrossFolderNames", "*drafts*", "/home/u/my-drafts/2024/a.md", true},
    {"PatternMustReachTheEndOfThePath", "*.md", "/x/a.md.bak", false},
    {"QuestionMarkTakesExactlyOneByte", "/x/?.md", "/x/ab.md", false},
    {"QuestionMarkFailsAtTheEnd", "/x/a?", "/x/a", false},
    {"ClassTakesOneOfItsCharacters", "/x/[abc].md", "/x/b.md", true},
    {"ClassComparesLettersWithoutCase", "/x/[abc].md", "/x/B.md", true},
    {"NegatedClassRefusesItsCharacters", "/x/[!abc].md", "/x/b.md", false},
    {"NegatedClassTakesAnyOther", "/x/[!abc].md", "/x/d.md", true},
    {"DashInAClassIsNoRange", "/x/[a-c].md", "/x/b.md", false},
    {"DashInAClassIsItself", "/x/[a-c].md", "/x/-.md", true},
    {"ClassFailsAtTheEndOfThePath", "/x/a[bc]", "/x/a", false},
    {"UnclosedBracketIsAnOrdinaryCharacter", "*[draft", "/x/[draft", true},
    {"UnclosedBracketIsNotAClass", "*[ab", "/x/b", false},
    {"EmptyPatternMatchesNoPath", "", "/x/a", false},
    {"LastStarTakesNothing", "/x/a*", "/x/a", true},
    {"TwoTrailingStarsNeedOneMoreByte", "/x/a**", "/x/a", false},
    {"TwoTrailingStarsTakeAnyRest", "/x/a**", "/x/ab", true},
    {"LoneStarMatchesAnything", "*", "/x/a", true},
    {"StarsInTheMiddleMayTakeNothing", "/x/a**b", "/x/ab", true},
    {"DotsAndColonsAreOrdinary", "C:*.md", "C:\\a.md", true},
};

INSTANTIATE_TEST_SUITE_P(Rows, PathPatternRows, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

// The rules written as plainly as they read, trying every position of each
// star: fine for short texts only.
bool reference(std::string_view path, std::string_view pattern) {
    const auto same = [](char a, char b) {
        // Only a to z are folded to upper case, so every other byte, including non-ASCII ones,
        // must be equal exactly.
        const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        return up(a) == up(b);
    };
    // An empty pattern matches only an empty rest of path, which is why an empty pattern never
    // matches a nonempty path.
    if (pattern.empty()) {
        return path.empty();
    }
    const char p = pattern[0];
    if (p == '*') {
        // A star that ends the pattern takes whatever is left, even nothing.
        if (pattern.size() == 1) {
            return true;
        }
        // A star that is not last tries only starts before the end of the path, so the rest of the
        // pattern always gets at least one byte; hence '/x/a**' fails on '/x/a' but matches
        // '/x/ab'.
        for (std::size_t j = 0; j < path.size(); ++j) {
            if (reference(path.substr(j), pattern.substr(1))) {
                return true;
            }
        }
        return false;
    }
    if (path.empty()) {
        return false;
    }
    // A class needs a ']' after the optional '!'; without one the code falls through and '[' is
    // compared below as an ordinary byte.
    if (p == '[') {
        std::size_t at = 1;
        const bool negated = at < pattern.size() && pattern[at] == '!';
        at += negated ? 1 : 0;
        // Searching from after the '!' makes '[]' an empty class that takes no byte and '[!]' a
        // negated empty class that takes any byte.
        const std::size_t close = pattern.find(']', at);
        if (close != std::string_view::npos) {
            bool any = false;
            for (std::size_t i = at; i < close; ++i) {
                any = any || same(pattern[i], path[0]);
            }
            // A hit passes a plain class and fails a negated one; either way the class consumes
            // exactly one path byte.
            return any != negated && reference(path.substr(1), pattern.substr(close + 1));
        }
    }
    return (p == '?' || same(p, path[0])) && reference(path.substr(1), pattern.substr(1));
}

TEST(PathPatternTest, AgreesWithThePlainRulesOnManyShortTexts) {
    // A fixed seed makes every run draw the same cases, so a failure can be repeated.
    std::mt19937 random(20240607);
    const std::string patternBytes = "ab*?[]!A";
    // Paths hold '[', ']' and '!' so classes and unclosed brackets meet those bytes literally, and
    // upper-case letters test case folding.
    const std::string pathBytes = "abAB[]!";
    const auto draw = [&](const std::string& alphabet, std::size_t maxLength) {
        // Lengths run from 0 to maxLength inclusive, so empty patterns and paths are drawn too.
        std::string text(random() % (maxLength + 1), ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        return text;
    };
    for (int i = 0; i < 200000; ++i) {
        const std::string pattern = draw(patternBytes, 7);
        const std::string path = draw(pathBytes, 7);
        ASSERT_EQ(patternMatch(path, pattern), reference(path, pattern))
            << "pattern '" << pattern << "' path '" << path << "'";
    }
}

TEST(PathPatternTest, ManyStarsAgainstALongPathFinish) {
    // Trying every position of every star would not end in any useful time.
    const std::string path(20000, 'a');
    // The path has no 'b', so the pattern cannot match, yet the call must still return quickly;
    // adding the 'b' makes it match.
    EXPECT_FALSE(patternMatch(path, "*a*a*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(patternMatch(path + "b", "*a*a*a*a*a*a*a*a*a*a*a*a*b"));
}

TEST(PathPatternTest, UnclosedBracketReadsNothingBeyondThePattern) {
    // The bytes after the view would close the class if they were read.
    const std::string storage = "*[ab]";
    // Only "*[ab" is in the view; the ']' stored right after it must stay unseen, so the '[' is
    // literal.
    const std::string_view pattern = std::string_view(storage).substr(0, 4);
    EXPECT_FALSE(patternMatch("/x/b", pattern));
    EXPECT_TRUE(patternMatch("/x/[ab", pattern));
    const std::string negated = "*[!ab]";
    EXPECT_TRUE(patternMatch("/x/[!ab", std::string_view(negated).substr(0, 5)));
    // A '[' that ends the pattern is literal and matches the path's final '['.
    EXPECT_TRUE(patternMatch("/x/[", std::string_view(negated).substr(0, 2)));
    // The literal '[' matches, but the '!' then finds no path byte left.
    EXPECT_FALSE(patternMatch("/x/[", std::string_view(negated).substr(0, 3)));
}

} // namespace

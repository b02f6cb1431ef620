/*
 * Checks expandEnvironment, which replaces each %NAME% of a set variable with its value and leaves
 * unset names, empty names and lone percent signs as written. Also checks moduleFileName, which
 * for no module gives the program file. Two variables are set once for the whole suite.
 */
#include "narv/sys/Wrapper.h"

#include "narv/sys/SpecialPath.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace narv::sys;

namespace {

// One expansion row; name becomes the generated test name, so it may hold only letters and digits.
struct Expansion {
    const char* name;
    std::string text;
    std::string expanded;
};

void PrintTo(const Expansion& row, std::ostream* out) {
    *out << row.name;
}

class ExpandEnvironmentTest : public ::testing::TestWithParam<Expansion> {
protected:
    // Runs once before all rows, so every row sees both variables set.
    static void SetUpTestSuite() {
        // putenv keeps the storage: it must outlive the test.
        static char first[] = "PELLORA_PLACES_A=alpha";
        static char second[] = "PELLORA_PLACES_B=C:\\beta";
        ::putenv(first);
        ::putenv(second);
    }
};

} // namespace

TEST_P(ExpandEnvironmentTest, ExpandsAsTheShellDoes) {
    EXPECT_EQ(expandEnvironment(GetParam().text), GetParam().expanded);
}

// In the unset-reference row, the first pair of signs names an unset variable, so it is kept whole
// and scanning resumes after its closing sign; the name that follows then lacks an opening sign
// and stays as written. In the empty-name row, "%%" is an empty name passed over whole at each
// end, leaving the variable unreplaced.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExpandEnvironmentTest,
    ::testing::Values(
        Expansion{"TextWithoutReferencesIsUnchanged", "plain text, no references",
                  "plain text, no references"},
        Expansion{"EmptyTextStaysEmpty", "", ""},
        Expansion{"AReferenceIsReplacedByItsValue", "%PELLORA_PLACES_A%", "alpha"},
        Expansion{"ReferencesInsideTextAreReplaced", "x %PELLORA_PLACES_A%-%PELLORA_PLACES_B%\\y",
                  "x alpha-C:\\beta\\y"},
        Expansion{"AdjacentReferencesAreBothReplaced", "%PELLORA_PLACES_A%%PELLORA_PLACES_A%", "alphaalpha"},
        Expansion{"AnUnsetVariableStaysAsWritten", "<%PELLORA_PLACES_UNSET%>", "<%PELLORA_PLACES_UNSET%>"},
        Expansion{"AnUnsetReferenceIsPassedOverWhole", "%PELLORA_PLACES_UNSET%PELLORA_PLACES_A%",
                  "%PELLORA_PLACES_UNSET%PELLORA_PLACES_A%"},
        Expansion{"AnEmptyNameIsPassedOverWhole", "%%PELLORA_PLACES_A%%", "%%PELLORA_PLACES_A%%"},
        Expansion{"LonePercentSignsStay", "100% and %% and %", "100% and %% and %"},
        Expansion{"TextOutsideAsciiPassesThrough", "Grüße %PELLORA_PLACES_A% 日本", "Grüße alpha 日本"}),
    [](const ::testing::TestParamInfo<Expansion>& row) { return std::string(row.param.name); });

// A null module stands for the running program itself, so the name must match programFile().
TEST(ModuleFileNameTest, NoModuleIsTheProgramFile) {
    EXPECT_FALSE(moduleFileName(nullptr).empty());
    EXPECT_EQ(moduleFileName(nullptr), programFile());
}

/*
 * Checks document conversion from end to end. A golden suite runs convertDocument on every case
 * folder under the test data and compares the result byte for byte with that folder's expected
 * HTML. Further tests check that engine errors reach the caller, that outputs over a scoped memory
 * budget are refused with an OutputTooLarge message, and that the generator macro expands. Each
 * fixture holds a ScopedSettingsModule member, so it is built before each test body and destroyed
 * after it.
 */
#include "markdown/convert/Convert.h"

#include "markdown/config/Config.h"
#include "markdown/convert/OutputTooLarge.h"
#include "support/LargeSizes.h"
#include "support/ScopedMemoryLimit.h"
#include "support/ScopedSettingsModule.h"
#include "vorn/text/markdown/Markdown.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using markdown::convert::convertDocument;

namespace {

const fs::path cases = fs::path(PELLORA_TEST_DATA) / "convert";

// Reads the file in binary mode, so line endings are compared as stored. A file that cannot be
// opened gives an empty string, so a case without a switches or template file runs with none.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each subfolder is one test case. The names are sorted because directory_iterator yields entries
// in no set order, which keeps test names and their order stable. Plain files in the folder are
// skipped.
std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(cases)) {
        if (entry.is_directory()) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Only the first '=' splits a line, and the value counts as true only when it is exactly "true".
// So "a=b=true" sets key "a" to false, and so does a line ending in '\r', since the file is read
// in binary. Lines without '=' are skipped.
void setSwitches(const std::string& lines) {
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) {
            markdown::config::config().getStore().setValue(line.substr(0, eq), line.substr(eq + 1) == "true");
        }
    }
}

class ConvertGolden : public testing::TestWithParam<std::string> {
protected:
    support::ScopedSettingsModule settings;
};

TEST_P(ConvertGolden, OutputIsExactlyTheExpectedHtml) {
    const fs::path dir = cases / GetParam();
    setSwitches(readFile(dir / "switches"));
    std::string expected = readFile(dir / "expected.html");
    const std::string marker = "@generator@";
    // The search resumes after the inserted text, so a marker inside the generator text is not
    // replaced again. For example, "x@generator@y" with generator text "G" becomes "xGy", and the
    // next search starts at 2.
    for (auto at = expected.find(marker); at != std::string::npos; at = expected.find(marker, at)) {
        expected.replace(at, marker.size(), markdown::config::generatorText());
        at += markdown::config::generatorText().size();
    }
    EXPECT_EQ(convertDocument(readFile(dir / "text.md"), readFile(dir / "template.html")), expected);
}

// Folder names become test names, so each must be a valid gtest name made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertGolden, testing::ValuesIn(caseNames()),
                         [](const auto& info) { return info.param; });

class Convert : public testing::Test {
protected:
    support::ScopedSettingsModule settings;
};

// Text one byte over the engine's maxTextBytes is expected to throw the engine's own
// MarkdownException out of convertDocument, not a wrapped one.
TEST_F(Convert, EngineErrorsReachTheCaller) {
    EXPECT_THROW(convertDocument(std::string(vorn::text::markdown::maxTextBytes + 1, '>'), "%%body"),
                 vorn::text::markdown::MarkdownException);
}

// Gives an empty string when times is zero or negative.
std::string repeated(std::string_view text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

TEST_F(Convert, AnOutputOverTheMemoryBudgetIsRefusedBeforeItIsBuilt) {
    // 1 GiB to be had, of which 768 MiB for the output. A 1 MB value put in
    // 4 000 times would make 4 GB. (A sixteenth of each in the sanitizer
    // lane, where the engine takes long over a line of 1 MB.)
    const std::uint64_t memory = support::largeSize(std::size_t{1} << 30, 16);
    // The limit lasts for the rest of the test, including the within-budget conversion at the end.
    const support::ScopedMemoryLimit limit(memory);
    const std::size_t valueBytes = support::largeSize(1 << 20, 16);
    const std::string title(valueBytes, 't');
    const std::string header = "% " + title + "\n% author\n% date\n\n"; // the engine needs all three lines
    struct Case {
        const char* name;
        std::string text;
        std::string templateText;
    };
    // Each case multiplies a valueBytes-long value by thousands of insertions. The last one builds
    // a title from 1000 %%date macros, each holding the valueBytes-long date, and puts that title
    // in 10 times, which makes 10 000 copies.
    const Case cases[] = {
        {"the title macro written in the text", header + repeated("%%title ", 4000), ""},
        {"the title macro written in the template", header + "body\n", repeated("%%title", 4000)},
        {"the body put into the template many times", std::string(valueBytes, 'b'), repeated("%%body", 4000)},
        {"a title that holds the date, put in many times",
         "% " + repeated("%%date", 1000) + "\n% \n% " + std::string(valueBytes, 'd') + "\n\n" +
             repeated("%%title ", 10),
         ""},
    };
    for (const auto& c : cases) {
        try {
            convertDocument(c.text, c.templateText);
            // Reaching this line means the conversion finished, which fails only this case. Any
            // exception other than OutputTooLarge propagates and fails the test.
            ADD_FAILURE() << c.name << ": converted";
        } catch (const markdown::convert::OutputTooLarge& e) {
            // The budget named in the message is three quarters of the memory limit, in MiB: (2^30
            // / 4 * 3) >> 20 = 768.
            EXPECT_EQ(e.message(), "the output would need more than the " +
                                       std::to_string((memory / 4 * 3) >> 20) +
                                       " MB of memory this program can be given")
                << c.name;
        }
    }
    // Within the budget the same kind of output is built whole.
    const std::string html = convertDocument(header + repeated("%%title ", 100), "");
    // The test expects each of the 100 titles, the 99 spaces between them and the 7 bytes of an
    // empty paragraph; the trailing space adds nothing.
    EXPECT_EQ(html.size(), std::string("<p></p>").size() + 100 * title.size() + 99);
}

TEST_F(Convert, GeneratorTextIsNotEmpty) {
    // An empty text with a template of only %%generator must give exactly the generator text. The
    // next check keeps this from passing with an empty generator text.
    EXPECT_EQ(convertDocument("", "%%generator"), markdown::config::generatorText());
    EXPECT_FALSE(markdown::config::generatorText().empty());
}

} // namespace

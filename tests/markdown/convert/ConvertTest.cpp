#include "markdown/convert/Convert.h"

#include "markdown/config/Config.h"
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

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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
    for (auto at = expected.find(marker); at != std::string::npos; at = expected.find(marker, at)) {
        expected.replace(at, marker.size(), markdown::config::generatorText());
        at += markdown::config::generatorText().size();
    }
    EXPECT_EQ(convertDocument(readFile(dir / "text.md"), readFile(dir / "template.html")), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvertGolden, testing::ValuesIn(caseNames()),
                         [](const auto& info) { return info.param; });

class Convert : public testing::Test {
protected:
    support::ScopedSettingsModule settings;
};

TEST_F(Convert, EngineErrorsReachTheCaller) {
    EXPECT_THROW(convertDocument(std::string(vorn::text::markdown::maxTextBytes + 1, '>'), "%%body"),
                 vorn::text::markdown::MarkdownException);
}

TEST_F(Convert, GeneratorTextIsNotEmpty) {
    EXPECT_EQ(convertDocument("", "%%generator"), markdown::config::generatorText());
    EXPECT_FALSE(markdown::config::generatorText().empty());
}

} // namespace

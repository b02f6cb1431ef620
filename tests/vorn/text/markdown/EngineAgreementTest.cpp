// The binding drives the real engine: for the same text and switches, its
// body equals what discount's own command prints.
#include "support/EngineBody.h"
#include "vorn/text/markdown/Markdown.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vorn::text::markdown::Markdown;

namespace {

const char* const markdownCommand = "/usr/bin/markdown";

const std::vector<std::pair<std::string, std::string>> documents = {
    {"Header",
     "% A Title\n% Someone\n% Today\n\n# Heading\n\nSome *text* and **more**, \"quoted\" -- dashed...\n"},
    {"Links", "A [link](http://example.invalid/a \"t\"), ![img](pic.png), <http://example.invalid/>,\n"
              "[ref][r] and a [call](javascript:alert(1)).\n\n[r]: /ref.html\n"},
    {"Html", "<div class=\"x\">raw <b>html</b></div>\n\nInline <span>tag *em*</span> & a < b.\n"},
    {"Lists", "1. one\n2. two\n    * nested\n\t* tabbed\n\n> quote with `code`\n\n\tcode\tblock\n"},
    {"Headings", "# One\n\ntext\n\n## Two\n\n### Three ä\n\nsuper^script and snake_case_word\n"},
    {"Bytes", "Grüße — 日本語 and bad \xC3 bytes \xFF here\n\nafter the byte\n"},
};

// The binding's flag word and the command's switch names for it.
const std::vector<std::tuple<std::string, std::uint32_t, std::string>> switchSets = {
    {"Defaults", 0, ""},
    {"NoLinksImagesPants", 0x1 | 0x2 | 0x4, "nolinks,noimage,nopants"},
    {"NoHtmlStrict", 0x8 | 0x10, "nohtml,strict"},
    // Not cdata: the command applies it when it writes the body out, and the
    // body the engine hands over never has it.
    {"NoExt", 0x40, "noext"},
    {"NoheaderTabstop", 0x100 | 0x200, "noheader,tabstop"},
    {"Toc", 0x1000, "toc,idanchor"},
};

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), n);
    }
    pclose(pipe);
    return out;
}

class EngineAgreement : public testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(EngineAgreement, BodyEqualsTheMarkdownCommandsOutput) {
    if (!fs::exists(markdownCommand)) {
        GTEST_SKIP() << markdownCommand
                     << " is missing: install the Debian package discount to compare with it";
    }
    const auto& [name, text] = documents[std::get<0>(GetParam())];
    const auto& [setName, flags, switches] = switchSets[std::get<1>(GetParam())];

    const fs::path file =
        fs::temp_directory_path() / ("engine-agreement-" + std::to_string(getpid()) + ".md");
    std::ofstream(file, std::ios::binary) << text;
    std::string command = markdownCommand;
    if (!switches.empty()) {
        command += " -f " + switches;
    }
    const std::string expected = run(command + " '" + file.string() + "'");
    fs::remove(file);
    ASSERT_FALSE(expected.empty());

    // The command ends the body with a line feed of its own.
    EXPECT_EQ(support::engineBody(text, flags).value() + "\n", expected);
}

INSTANTIATE_TEST_SUITE_P(DocumentsAndSwitches, EngineAgreement,
                         testing::Combine(testing::Range<std::size_t>(0, documents.size()),
                                          testing::Range<std::size_t>(0, switchSets.size())),
                         [](const auto& info) {
                             return documents[std::get<0>(info.param)].first + "With" +
                                    std::get<0>(switchSets[std::get<1>(info.param)]);
                         });

} // namespace

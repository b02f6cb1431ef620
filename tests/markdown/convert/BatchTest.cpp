/*
 * Runs Batch over a temporary source tree and a temporary destination tree, writing its settings
 * into the store first. Each report's text, info flag and milliseconds are recorded, and the test
 * checks which outputs exist and which reports came. The onReport hook lets a test act between two
 * outputs, for example to change the destination or delete sources. The cases cover templates, the
 * age filter, refused entries, memory and disk limits, outputs that collide with sources, the
 * template or each other, and output naming.
 */
#include "markdown/convert/Batch.h"

#include "markdown/config/Config.h"
#include "support/FileSizeLimit.h"
#include "support/LargeSizes.h"
#include "support/ScopedMemoryLimit.h"
#include "support/ScopedSettingsModule.h"
#include "support/TempTree.h"
#include "support/Watchdog.h"
#include "vorn/text/markdown/Markdown.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using markdown::convert::Batch;
using support::namesIn;
using support::TempTree;
namespace fs = std::filesystem;

namespace {

// One call of the batch's reporter. Equality lets whole lists of reports be compared in one check.
struct Report {
    std::string text;
    bool isInfo;
    std::uint32_t milliseconds;
    bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Report& report) {
    return out << (report.isInfo ? "info " : "error ") << report.text << " (" << report.milliseconds
               << " ms)";
}

// The info report for one written output.
Report saved(const std::string& path) {
    return {"Saved to " + path, true, 1000};
}
// The error report when the batch stops; message holds the path and the reason.
Report failed(const std::string& message) {
    return {"onConvert catch Exception " + message, false, 1000};
}

class BatchTest : public ::testing::Test {
protected:
    // Each test starts with its own two trees, only .md sources, no age limit and no template.
    // Tests change these keys before calling run().
    void SetUp() override {
        set("sourceDirectory", source.root());
        set("destinationDirectory", destination.root());
        set("fileNameFilter", "*.md");
        set("timeModifiedFilter", "all");
        set("templateFile", "");
    }

    static void set(const char* key, const std::string& value) {
        markdown::config::config().getStore().setValue(key, value);
    }

    // Each run builds a fresh Batch, which reads the current settings. A report is recorded before
    // onReport is called, so the hook sees it as reports.back() and can act before the next file.
    bool run() {
        return Batch([this](const std::string& text, bool isInfo, std::uint32_t milliseconds) {
                   reports.push_back({text, isInfo, milliseconds});
                   if (onReport) {
                       onReport(reports.back());
                   }
                   return isInfo;
               })
            .run();
    }

    // Outputs lie directly in the destination folder.
    std::string output(const char* name) const { return destination.path(name); }

    support::ScopedSettingsModule settings;
    TempTree source;
    TempTree destination;
    std::vector<Report> reports;
    std::function<void(const Report&)> onReport;
};

TEST_F(BatchTest, EveryMatchingFileOfTheTreeLandsInTheDestinationInTheTemplate) {
    source.file("a.md", "# Alpha\n");
    // A source two folders down still gets its output directly in the destination: b.html, not
    // sub/deeper/b.html.
    source.file("sub/deeper/b.md", "Beta *text*\n");
    // c.txt does not match *.md and gets no output.
    source.file("c.txt", "not matched");
    set("templateFile",
        "  " +
            destination.file("../" + fs::path(destination.root()).filename().string() + "-template.html",
                             "<main>%%body</main>`%%body`") +
            " ");
    // The template path was set with blanks around it and still works. It lies beside the
    // destination folder, so the listing below holds only outputs.
    EXPECT_TRUE(run());
    EXPECT_EQ(namesIn(destination.root()), (std::vector<std::string>{"a.html", "b.html"}));
    EXPECT_NE(TempTree::read(output("a.html")).find("<main><h1"), std::string::npos);
    // The body fills the %%body inside main, and the backquoted %%body after it stays as written.
    EXPECT_NE(TempTree::read(output("b.html")).find("<em>text</em></p></main>`%%body`"), std::string::npos);
    ASSERT_EQ(reports.size(), 2u);
    // The reports are compared as a set, because the sweep may meet a.md and b.md in either order.
    const std::set<std::string> texts{reports[0].text, reports[1].text};
    EXPECT_EQ(texts, (std::set<std::string>{saved(output("a.html")).text, saved(output("b.html")).text}));
    EXPECT_TRUE(reports[0].isInfo);
    EXPECT_EQ(reports[0].milliseconds, 1000u);
    // The template lies outside both trees, so it is removed by hand.
    fs::remove(destination.root() + "-template.html");
}

TEST_F(BatchTest, WithoutATemplateFileEachDocumentIsItsOwnTemplate) {
    source.file("a.md", "Plain\n");
    // An empty setting and a template path that does not exist both make the document its own
    // template, so the output is the bare HTML of the body.
    for (const std::string& setting : {std::string(), source.path("missing.html")}) {
        set("templateFile", setting);
        reports.clear();
        EXPECT_TRUE(run());
        EXPECT_EQ(TempTree::read(output("a.html")), "<p>Plain</p>");
        EXPECT_EQ(reports, std::vector<Report>{saved(output("a.html"))});
    }
}

TEST_F(BatchTest, NothingFoundIsReportedWithTheSourceDirectoryAndNothingIsWritten) {
    source.folder("only/folders");
    source.file("notes.txt");
    const std::string missing = source.path("missing");
    // A tree with no match, a folder that does not exist and an empty setting all end with the
    // same error-level report naming the folder as set. run() still returns true.
    for (const std::string& folder : {source.root(), missing, std::string()}) {
        set("sourceDirectory", folder);
        reports.clear();
        EXPECT_TRUE(run());
        EXPECT_EQ(reports, (std::vector<Report>{{"Fond Nothing in " + folder, false, 1000}}));
    }
    // None of the three runs writes anything.
    EXPECT_TRUE(namesIn(destination.root()).empty());
}

TEST_F(BatchTest, ATemplateThatIsAFolderStopsTheBatchBeforeAnyOutput) {
    source.file("a.md", "x");
    set("templateFile", source.folder("template.html"));
    // A template that is a folder stops the batch before any source is converted, and run()
    // returns false.
    EXPECT_FALSE(run());
    EXPECT_EQ(reports, std::vector<Report>{failed(source.path("template.html") + " :: Is a directory")});
    EXPECT_TRUE(namesIn(destination.root()).empty());
}

TEST_F(BatchTest, OnlyRegularFilesTheEngineAcceptsAreReadAndAnythingElseStopsTheBatch) {
    // Each case lays out one entry to be refused and returns its path; the batch stops there and
    // run() returns false.
    struct Case {
        const char* name;
        std::function<std::string()> layOut; // returns the path refused
        std::string reason;
    };
    const Case cases[] = {
        {"a FIFO named like a source",
         [&] {
             ::mkfifo(source.path("pipe.md").c_str(), 0600);
             return source.path("pipe.md");
         },
         "is not a regular file"},
        {"a link to an endless device",
         [&] {
             // The link matches *.md but leads to a device, which is not a regular file.
             fs::create_symlink("/dev/zero", source.path("zero.md"));
             return source.path("zero.md");
         },
         "is not a regular file"},
        {"a source larger than the engine accepts",
         [&] {
             // One byte past the engine's maxTextBytes; the reason gives that limit as 134217728
             // bytes.
             fs::resize_file(source.file("huge.md"), vorn::text::markdown::maxTextBytes + 1);
             return source.path("huge.md");
         },
         "is larger than 134217728 bytes"},
        {"a FIFO as the template",
         [&] {
             source.file("a.md", "a");
             ::mkfifo(source.path("template.pipe").c_str(), 0600);
             set("templateFile", source.path("template.pipe"));
             return source.path("template.pipe");
         },
         "is not a regular file"},
    };
    const support::Watchdog watchdog(60);
    for (const auto& c : cases) {
        // The source tree is emptied and the template cleared before each case, so only that
        // case's entry can be refused.
        for (const auto& entry : fs::directory_iterator(source.root())) {
            fs::remove_all(entry.path());
        }
        set("templateFile", "");
        const std::string refused = c.layOut();
        reports.clear();
        EXPECT_FALSE(run()) << c.name;
        EXPECT_EQ(reports, std::vector<Report>{failed(refused + " :: " + c.reason)}) << c.name;
    }
    EXPECT_TRUE(namesIn(destination.root()).empty());
}

TEST_F(BatchTest, ASourceTheEngineHasNoMemoryForStopsTheBatchNamingItAndEarlierOutputsRemain) {
    if (support::sanitized) {
        GTEST_SKIP() << "the engine's process has no memory limit under the sanitizers";
    }
    // 256 MiB can be given: the engine's process may take 192 MiB of it.
    // Nested superscripts take the engine memory by the square of their
    // length: 64 KB of them would take 600 MB.
    const support::ScopedMemoryLimit limit(std::uint64_t{256} << 20);
    const support::Watchdog watchdog(60);
    for (const char* name : {"a.md", "b.md", "c.md"}) {
        source.file(name, name);
    }
    std::string nested;
    // 16384 openers of three bytes, then x and 16384 closers, make the 64 KB of nested
    // superscripts that the comment above describes.
    for (int level = 0; level < 16'384; ++level) {
        nested += "a^(";
    }
    source.file("nested.md", nested + "x" + std::string(16'384, ')'));
    EXPECT_FALSE(run());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(),
              failed(source.path("nested.md") + " :: the engine needed more than 192 MiB of memory for this document"));
    // Like any source refused: the sources met before it are converted,
    // none after it, and it has no output.
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_TRUE(reports[i].isInfo) << reports[i];
    }
    // There is one output for each saved report and none for nested.md.
    EXPECT_EQ(namesIn(destination.root()).size(), reports.size() - 1);
    EXPECT_FALSE(fs::exists(output("nested.html")));
    // The batch after it converts in a new engine process.
    fs::remove(source.path("nested.md"));
    reports.clear();
    // With nested.md removed, the next batch converts the rest and succeeds.
    EXPECT_TRUE(run());
}

TEST_F(BatchTest, AnOutputOverTheMemoryBudgetStopsTheBatchNamingItsSource) {
    // 4 000 times a 1 MB title would make 4 GB; 768 MiB may be used (a
    // sixteenth of each in the sanitizer lane).
    const std::uint64_t memory = support::largeSize(std::size_t{1} << 30, 16);
    // With 1 GiB the budget named in the message is (1073741824 / 4 * 3) >> 20 = 768 MB, the 768
    // MiB of the comment above.
    const support::ScopedMemoryLimit limit(memory);
    std::string manyTitles;
    // The first three lines of big.md starting with % give title, author and date. Each of the
    // 4000 %%title placeholders takes the whole 1 MB title.
    for (int i = 0; i < 4000; ++i) {
        manyTitles += "%%title";
    }
    set("templateFile",
        destination.file("../" + fs::path(destination.root()).filename().string() + "-titles.html",
                         manyTitles));
    source.file("big.md",
                "% " + std::string(support::largeSize(1 << 20, 16), 't') + "\n% author\n% date\n\nbody\n");
    EXPECT_FALSE(run());
    EXPECT_EQ(reports,
              std::vector<Report>{failed(source.path("big.md") + " :: the output would need more than the " +
                                         std::to_string((memory / 4 * 3) >> 20) +
                                         " MB of memory this program can be given")});
    // The output is refused before it is written, so the destination stays empty.
    EXPECT_TRUE(namesIn(destination.root()).empty());
    fs::remove(destination.root() + "-titles.html");
}

TEST_F(BatchTest, AStaleLinkNamedLikeASourceIsSkippedAndTheRestConverted) {
    source.file("sub/a.md", "a");
    // A link to a missing file and a link to itself both match *.md. With or without an age
    // filter, both are skipped without a report.
    fs::create_symlink(source.path("sub/gone.md"), source.path("sub/stale.md"));
    fs::create_symlink("loop.md", source.path("sub/loop.md"));
    for (const char* filter : {"all", "<60"}) {
        set("timeModifiedFilter", filter);
        reports.clear();
        EXPECT_TRUE(run()) << filter;
        EXPECT_EQ(reports, std::vector<Report>{saved(output("a.html"))}) << filter;
    }
}

TEST_F(BatchTest, AnUnusableDestinationStopsTheBatchWithAClearError) {
    source.file("a.md", "x");
    const std::string file = destination.file("plain-file", "keep");
    struct Case {
        std::string setting;
        std::string message;
    };
    // A plain file and a missing folder as destination fail with the system's error on the output
    // path. An empty setting fails with its own message rather than writing at the root.
    const Case cases[] = {
        {file, file + "/a.html :: Not a directory"},
        {destination.path("missing"), destination.path("missing/a.html") + " :: No such file or directory"},
        {"", "Destination Directory is required but not discoreved"},
    };
    for (const auto& [setting, message] : cases) {
        set("destinationDirectory", setting);
        reports.clear();
        EXPECT_FALSE(run()) << setting;
        EXPECT_EQ(reports, std::vector<Report>{failed(message)});
    }
    // The file used as a destination keeps its bytes.
    EXPECT_EQ(TempTree::read(file), "keep");
    EXPECT_EQ(namesIn(destination.root()), std::vector<std::string>{"plain-file"});
    EXPECT_FALSE(fs::exists("/a.html")) << "an empty destination must not become the root folder";
}

TEST_F(BatchTest, ASourceThatCannotBeReadStopsTheBatchAndEarlierOutputsRemain) {
    for (const char* name : {"a.md", "b.md", "c.md"}) {
        source.file(name, name);
    }
    // After the first output the sources not yet converted vanish.
    onReport = [&](const Report& report) {
        // reports.size() == 1 limits this to the first saved output. The sources still without
        // output are removed, so the next read fails.
        if (report.isInfo && reports.size() == 1) {
            for (const char* name : {"a", "b", "c"}) {
                if (!fs::exists(output((std::string(name) + ".html").c_str()))) {
                    fs::remove(source.path(std::string(name) + ".md"));
                }
            }
        }
    };
    EXPECT_FALSE(run());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].isInfo);
    EXPECT_FALSE(reports[1].isInfo);
    // The error names the vanished source with the system's text; run() returns false and one
    // output remains.
    EXPECT_NE(reports[1].text.find(".md :: No such file or directory"), std::string::npos) << reports[1].text;
    EXPECT_EQ(namesIn(destination.root()).size(), 1u);
}

TEST_F(BatchTest, TheDestinationIsReadAgainForEveryFile) {
    source.file("a.md", "a");
    source.file("b.md", "b");
    TempTree second;
    // After each report the destination becomes the second tree with a trailing '/', so the next
    // file goes there. Its report shows the path joined with a single separator.
    onReport = [&](const Report&) { set("destinationDirectory", second.root() + "/"); };
    EXPECT_TRUE(run());
    EXPECT_EQ(namesIn(destination.root()).size(), 1u);
    EXPECT_EQ(namesIn(second.root()).size(), 1u);
    EXPECT_EQ(reports[1].text.rfind("Saved to " + second.root() + "/", 0), 0u) << "one separator only";
}

TEST_F(BatchTest, ASecondSourceOfTheSameOutputStopsTheBatchAndTheFirstOutputStays) {
    struct Case {
        const char* name;
        std::vector<std::string> sources;
        std::string refused;              // the output path as the second source would write it
        std::function<void()> afterFirst; // run once the first output is reported
    };
    // Two sources that map to the same x.html: one name in two folders, one stem with two
    // extensions, or the same destination reached through a link after the first output.
    const Case cases[] = {
        {"one name in two folders", {"a/x.md", "b/x.md"}, output("x.html"), nullptr},
        {"one name with two extensions", {"x.md", "x.txt"}, output("x.html"), nullptr},
        {"the destination named another way after the first output",
         {"x.md", "sub/x.md"},
         source.path("other-name/x.html"),
         [&] {
             fs::create_symlink(destination.root(), source.path("other-name"));
             set("destinationDirectory", source.path("other-name"));
         }},
    };
    for (const auto& c : cases) {
        // Both trees are emptied and the destination and filter reset for each case, because the
        // third case changes the destination.
        for (const auto& folder : {source.root(), destination.root()}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                fs::remove_all(entry.path());
            }
        }
        set("destinationDirectory", destination.root());
        set("fileNameFilter", "*.md|*.txt");
        for (const auto& name : c.sources) {
            source.file(name, name);
        }
        onReport = [&](const Report& report) {
            // afterFirst runs on every info report; only one is expected before the refusal.
            if (report.isInfo && c.afterFirst) {
                c.afterFirst();
            }
        };
        reports.clear();
        EXPECT_FALSE(run()) << c.name;
        ASSERT_EQ(reports.size(), 2u) << c.name;
        EXPECT_TRUE(reports[0].isInfo) << c.name;
        // Whichever source the sweep met first keeps its output; the refusal
        // names the output and both sources.
        const std::string kept = TempTree::read(output("x.html"));
        // The sweep's order is not fixed, so the content of the kept output shows which source
        // came first.
        const bool inOrder = kept == "<p>" + c.sources[0] + "</p>";
        const std::string& first = c.sources[inOrder ? 0 : 1];
        const std::string& second = c.sources[inOrder ? 1 : 0];
        EXPECT_EQ(kept, "<p>" + first + "</p>") << c.name;
        EXPECT_EQ(reports[1], failed(c.refused + " :: already written from " + source.path(first) +
                                     " in this batch; " + source.path(second) + " is not converted"))
            << c.name;
        // Only the first output exists; in the third case the link leads into this same folder.
        EXPECT_EQ(namesIn(destination.root()), std::vector<std::string>{"x.html"}) << c.name;
    }
}

TEST_F(BatchTest, OutputsInsideTheSourceTreeAreNotConvertedInTheSameBatch) {
    source.file("a.md", "a");
    set("destinationDirectory", source.folder("out"));
    set("fileNameFilter", "*");
    // With the output folder inside the source tree and the filter '*', the a.html written there
    // is not read as a source in the same run.
    EXPECT_TRUE(run());
    EXPECT_EQ(reports, std::vector<Report>{saved(source.path("out/a.html"))});
}

TEST_F(BatchTest, ABatchNeverOverwritesOneOfItsSources) {
    set("fileNameFilter", "*");
    set("destinationDirectory", source.root());
    struct Case {
        const char* name;
        std::function<void()> layOut;
        std::string refused;   // the output path refused
        std::string untouched; // a source that keeps its bytes
    };
    // Each case lets an output land on a file the batch also reads as a source. The file may be
    // the output itself, a file renamed from another source's name, or a symlink to a source in
    // another folder.
    const Case cases[] = {
        {"a source named like its own output", [&] { source.file("page.html", "mine"); },
         source.path("page.html"), source.path("page.html")},
        {"an output that would replace another source",
         [&] {
             source.file("page.md", "new");
             source.file("page.txt", "mine");
             std::filesystem::rename(source.path("page.txt"), source.path("page.html"));
         },
         source.path("page.html"), source.path("page.html")},
        {"an output path that is a link to a source",
         [&] {
             source.file("kept/page.md", "mine");
             fs::create_symlink(source.path("kept/page.md"), source.path("page.html"));
             set("fileNameFilter", "*.md");
         },
         source.path("page.html"), source.path("kept/page.md")},
    };
    for (const auto& c : cases) {
        for (const auto& entry : fs::directory_iterator(source.root())) {
            fs::remove_all(entry.path());
        }
        c.layOut();
        reports.clear();
        EXPECT_FALSE(run()) << c.name;
        ASSERT_FALSE(reports.empty()) << c.name;
        EXPECT_EQ(reports.back(),
                  failed(c.refused + " :: is a source file of this batch; it is not overwritten"))
            << c.name;
        // The source keeps its bytes in every case.
        EXPECT_EQ(TempTree::read(c.untouched), "mine") << c.name;
    }
}

TEST_F(BatchTest, ABatchNeverWritesOverItsTemplate) {
    // The source "default.md" becomes "default.html", which each row makes
    // the template, however the paths lead there. The sweep meets "a.md"
    // too, whose output may come first and stays.
    TempTree templates;
    const std::string elsewhere = templates.path("page.html");
    struct Case {
        const char* name;
        std::function<void()> layOut;
        std::string refused;      // the output path refused
        std::string templatePath; // the template file, which keeps its bytes
    };
    // The template is reached five ways: by its own path, through sub/.., through a destination
    // that is a link to its folder, or as an output path that is a symbolic or hard link to a
    // template elsewhere. Each way must be recognised as the same file.
    const Case cases[] = {
        {"the template named like the output in the destination",
         [&] { set("templateFile", destination.file("default.html", "mine %%body")); },
         output("default.html"), output("default.html")},
        {"the template named through a folder and back",
         [&] {
             destination.file("default.html", "mine %%body");
             set("templateFile", destination.folder("sub") + "/../default.html");
         },
         output("default.html"), output("default.html")},
        {"the destination named through a link to the template's folder",
         [&] {
             set("templateFile", destination.file("default.html", "mine %%body"));
             fs::create_symlink(destination.root(), templates.path("to-destination"));
             set("destinationDirectory", templates.path("to-destination"));
         },
         templates.path("to-destination/default.html"), output("default.html")},
        {"an output path that is a link to the template",
         [&] {
             set("templateFile", templates.file("page.html", "mine %%body"));
             fs::create_symlink(elsewhere, output("default.html"));
         },
         output("default.html"), elsewhere},
        {"an output path that is a hard link to the template",
         [&] {
             set("templateFile", templates.file("page.html", "mine %%body"));
             fs::create_hard_link(elsewhere, output("default.html"));
         },
         output("default.html"), elsewhere},
    };
    for (const auto& c : cases) {
        // All three trees are emptied for each case.
        for (const auto& folder : {source.root(), destination.root(), templates.root()}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                fs::remove_all(entry.path());
            }
        }
        set("destinationDirectory", destination.root());
        source.file("default.md", "new");
        source.file("a.md", "a");
        c.layOut();
        reports.clear();
        EXPECT_FALSE(run()) << c.name;
        ASSERT_FALSE(reports.empty()) << c.name;
        EXPECT_EQ(reports.back(),
                  failed(c.refused + " :: is the template of this batch; it is not overwritten"))
            << c.name;
        EXPECT_EQ(TempTree::read(c.templatePath), "mine %%body") << c.name;
        // symlink_status checks that the template is still a regular file and was not replaced by
        // a link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.templatePath))) << c.name;
    }
}

TEST_F(BatchTest, AFailedWriteLeavesThePreviousOutputAndNoTemporaryFile) {
    source.file("big.md", std::string(100000, 'x'));
    destination.file("big.html", "previous");
    bool ok = true;
    {
        // A 100000-byte source gives an output larger than the limit set here, so its write fails
        // with File too large.
        const support::FileSizeLimit diskFull(4096);
        ok = run();
    }

    EXPECT_FALSE(ok);
    EXPECT_EQ(reports, std::vector<Report>{failed(output("big.html") + " :: File too large")});
    // The old output keeps its content, and the listing shows no temporary file left beside it.
    EXPECT_EQ(TempTree::read(output("big.html")), "previous");
    EXPECT_EQ(namesIn(destination.root()), std::vector<std::string>{"big.html"});
}

TEST_F(BatchTest, AnOutputReplacedKeepsItsPermissions) {
    source.file("a.md", "a");
    const std::string old = destination.file("a.html", "old");
    // An existing output with owner-only read and write is replaced, and its mode is kept.
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(run());
    EXPECT_EQ(fs::status(old).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(TempTree::read(old), "<p>a</p>");
}

TEST_F(BatchTest, BinaryAndVeryLargeSourcesAreConverted) {
    // The fixed seed makes the 64 KiB of random bytes the same on every run.
    std::mt19937 random(7);
    std::string binary(64 * 1024, '\0');
    for (char& c : binary) {
        c = static_cast<char>(random());
    }
    source.file("binary.md", binary);
    std::string large;
    const std::string paragraph = "A line of *Markdown* text with a [link](http://example.com) in it.\n\n";
    // Paragraphs are added until the source reaches largeSize(50 MiB, 512); the HTML must come out
    // larger than the source.
    while (large.size() < support::largeSize(50 * 1024 * 1024, 512)) {
        large += paragraph;
    }
    source.file("large.md", large);
    EXPECT_TRUE(run());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(fs::exists(output("binary.html")));
    EXPECT_GT(fs::file_size(output("large.html")), large.size());
}

TEST_F(BatchTest, AnInvalidTimeFilterIsReportedAndTheBatchGoesOnWithoutALimit) {
    source.file("a.md", "a");
    set("timeModifiedFilter", "<+-");
    // '<+-' has signs but no digits, so it is reported as invalid at error level. The batch goes
    // on without an age limit, converts a.md and returns true.
    EXPECT_TRUE(run());
    EXPECT_EQ(reports, (std::vector<Report>{{"Invalid Time Modified Filter: <+-", false, 1000},
                                            saved(output("a.html"))}));
}

TEST_F(BatchTest, AHundredThousandFileTreeGivesOnlyItsMatches) {
    // Written with bare system calls: the tree costs seconds otherwise.
    for (int folder = 0; folder < 100; ++folder) {
        const std::string path = source.folder("f" + std::to_string(folder));
        // Files are created relative to an open folder descriptor, one openat per file.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        for (int file = 0; file < 1000; ++file) {
            // In folder 42, every 250th file (0, 250, 500 and 750) ends in .md; the other 99996
            // files end in .txt.
            const std::string name =
                "n" + std::to_string(file) + (folder == 42 && file % 250 == 0 ? ".md" : ".txt");
            ::close(::openat(fd, name.c_str(), O_WRONLY | O_CREAT, 0644));
        }
        ::close(fd);
    }
    EXPECT_TRUE(run());
    // The four matches of f42 land directly in the destination.
    EXPECT_EQ(namesIn(destination.root()),
              (std::vector<std::string>{"n0.html", "n250.html", "n500.html", "n750.html"}));
}

TEST(BatchNameTest, TheOutputNameDropsTheLastExtension) {
    // A name starting with a dot keeps it whole, and a name without an extension just gains .html.
    // 'a.' and 'a..md' both give a.html, so a dot left at the end is dropped too.
    const std::pair<const char*, const char*> rows[] = {
        {"notes.old.md", "notes.old.html"},
        {"README", "README.html"},
        {".profile", ".profile.html"},
        {"a..md", "a.html"},
        {"a.", "a.html"},
        {"syntax.txt", "syntax.html"},
    };
    for (const auto& [name, expected] : rows) {
        EXPECT_EQ(Batch::outputName(name), expected) << name;
    }
    EXPECT_EQ(Batch::outputPath("/out", "a.md"), "/out/a.html");
    // A trailing '/' on the folder does not double the separator.
    EXPECT_EQ(Batch::outputPath("/out/", "a.md"), "/out/a.html");
}

} // namespace

// convertDocument against the bare engine calls on the same texts, in the
// same run, on four sets: the real corpus and a document just over 50 000
// lines made of its texts, which the binding treats apart (goal: ratio
// <= 1.05, as for the corpus it stands in for when the corpus has no such
// document), then one of 50 MB made the same way and a heading-heavy one
// (goal for these two: <= 1.10).
// Usage: ConvertBench [rounds] (default 21; the 50 MB document takes 7 at most).
//
// Settings come from a scratch data folder: the defaults, with the table of
// contents on, and the template below asks for one. Both sides run on a
// thread with a large stack, which the bare calls need for long texts as
// the binding does.
#include "BenchCorpus.h"
#include "BenchRounds.h"
#include "markdown/config/Config.h"
#include "markdown/convert/Convert.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int defaultRounds = 21;
constexpr int largeRounds = 7;
constexpr double corpusGoal = 1.05;
constexpr double documentGoal = 1.10;

// Like the program's default template.
const std::string templateText = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                 "<meta name=\"generator\" content=\"%%generator\">\n"
                                 "<meta name=\"author\" content=\"%%author\">\n"
                                 "<meta name=\"date\" content=\"%%date\">\n<title>%%title</title>\n</head>\n"
                                 "<body>\n%%toc\n%%body\n</body>\n</html>\n";

// What the binding asks of the engine for one conversion with this
// template: read, compile, body, the three header lines, the table.
std::size_t bare(const std::string& text, std::uint32_t engineFlags, bool headers, bool toc) {
    bench::BareDocument doc(text, engineFlags);
    std::size_t total = doc.body().size();
    if (headers) {
        total += doc.title().size() + doc.date().size() + doc.author().size();
    }
    if (toc) {
        total += doc.toc().size();
    }
    return total;
}

struct Set {
    std::string name;
    std::vector<std::string> texts;
    double goal;
    int rounds;
};

// True when the set met its goal.
bool measure(const Set& set, std::uint32_t engineFlags, bool headers, bool toc) {
    std::size_t bytes = 0;
    std::size_t lines = 0;
    for (const std::string& text : set.texts) {
        bytes += text.size();
        lines += bench::lineCount(text);
    }
    std::size_t sink = 0;
    const bench::Rounds rounds = bench::alternate(
        set.rounds,
        [&] {
            for (const std::string& text : set.texts) {
                sink += markdown::convert::convertDocument(text, templateText).size();
            }
        },
        [&] {
            for (const std::string& text : set.texts) {
                sink += bare(text, engineFlags, headers, toc);
            }
        });
    std::printf("%s: %zu texts, %zu KiB, %zu lines\n", set.name.c_str(), set.texts.size(), bytes / 1024,
                lines);
    std::printf(
        "  convertDocument: median %.2f ms per pass; bare engine: median %.2f ms per pass (checksum %zu)\n",
        rounds.measuredMs(), rounds.referenceMs(), sink);
    return bench::printRatios("  " + set.name + ", convertDocument / bare engine", rounds.ratios(), set.goal);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultRounds;
    char scratch[] = "/tmp/convert-bench-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        std::cerr << "cannot make a scratch data folder\n";
        return 1;
    }
    setenv("XDG_DATA_HOME", scratch, 1);
    markdown::config::initSettingsModule();

    const std::uint32_t flags = markdown::config::config().flagMask();
    const bool toc = (flags & markdown::config::mkdTocBit) != 0;
    const bool headers = (flags & markdown::config::mkdNoheaderBit) == 0;
    const std::uint32_t engineFlags = vorn::text::markdown::engineFlags(flags);

    int status = 0;
    try {
        const std::vector<bench::Document> corpus = bench::realDocuments();
        std::vector<std::string> texts;
        for (const bench::Document& document : corpus) {
            texts.push_back(document.text);
        }
        const int fewer = std::min(rounds, largeRounds);
        const std::vector<Set> sets = {
            {"corpus", texts, corpusGoal, rounds},
            {"over 50 000 lines", {bench::concatenated(corpus, 50'001, 0)}, corpusGoal, rounds},
            {"50 MB", {bench::concatenated(corpus, 0, std::size_t{50} << 20)}, documentGoal, fewer},
            {"heading-heavy", {bench::headingHeavy(10'000)}, documentGoal, rounds},
        };
        bool allMet = true;
        bench::onLargeStack([&] {
            for (const Set& set : sets) {
                allMet = measure(set, engineFlags, headers, toc) && allMet;
                std::fflush(stdout);
            }
        });
        std::printf("goals %s\n", allMet ? "all met" : "not all met (or no verdict)");
    } catch (const std::exception& e) {
        std::cerr << "ConvertBench: " << e.what() << "\n";
        status = 1;
    }

    markdown::config::closeSettingsModule();
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return status;
}

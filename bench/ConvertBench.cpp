// convertDocument against the bare engine calls on the same texts, in the
// same run, on four sets: the real corpus, then single documents made of its
// texts: one just over 50 000 lines, one of 50 MB, and a heading-heavy one.
// Goal for each: ratio <= 1.15, in wall-clock and in processor time.
// Usage: ConvertBench [rounds] (default 21; the 50 MB document takes 7 at most).
// A round converts each corpus text twice on each side, the 50 MB document
// 3 times, and the other two documents 8 times.
//
// Settings come from a scratch data folder: the defaults, with the table of
// contents on, and the template below asks for one. Each side's whole work
// is inside its turn: convertDocument returns only once its engine thread has
// read, compiled, assembled and released the document, and the bare side
// frees its document before its turn ends. Both sides are called from one
// thread of the benchmark, with a stack large enough for long texts, as a
// plain program's main thread would be: the bare calls run right there,
// convertDocument hands its work to its engine thread and waits, as in the
// program. Each turn is timed on that thread with the wall clock and the
// whole process's processor time, so the engine thread's work counts for
// convertDocument; during a bare turn no other thread of the process works
// (the engine's kept thread waits idle), so the process's time is the bare
// calls' own. The two take turns text by text (bench::alternateByPart).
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
constexpr double goal = 1.15;

// One conversion of a single document varies by a third from round to
// round on a virtual machine, a pass over the corpus by a tenth; a round
// converts each text several times on each side, in turn, so that its
// ratio is not one conversion's luck.
constexpr int corpusConversions = 2;
constexpr int singleDocumentConversions = 8;
constexpr int largeDocumentConversions = 3;

struct Set {
    std::string name;
    std::vector<std::string> texts;
    int rounds;
    int conversions = 1; // of each text per round and side
};

// True when the set met its goal in wall-clock and processor time.
bool measure(const Set& set, const bench::ScratchSettings& settings) {
    std::size_t bytes = 0;
    std::size_t lines = 0;
    for (const std::string& text : set.texts) {
        bytes += text.size();
        lines += bench::lineCount(text);
    }
    std::size_t sink = 0;
    const std::size_t count = set.texts.size();
    bench::Rounds rounds;
    bench::onLargeStack([&] {
        rounds = bench::alternateByPart(
            set.rounds, count * static_cast<std::size_t>(set.conversions),
            [&](std::size_t i) {
                sink +=
                    markdown::convert::convertDocument(set.texts[i % count], bench::documentTemplate).size();
            },
            [&](std::size_t i) { sink += bench::bareConversion(set.texts[i % count], settings); });
    });
    std::printf("%s: %zu texts, %zu KiB, %zu lines; %d pass(es) per round\n", set.name.c_str(), count,
                bytes / 1024, lines, set.conversions);
    std::printf("  convertDocument: median %.2f ms (%.2f ms processor) per pass; bare engine: median %.2f ms "
                "(%.2f ms processor) per pass (checksum %zu)\n",
                rounds.measuredMs() / set.conversions, rounds.measuredCpuMs() / set.conversions,
                rounds.referenceMs() / set.conversions, rounds.referenceCpuMs() / set.conversions, sink);
    const bool wall = bench::printRatios("  " + set.name + ", convertDocument / bare engine, wall clock",
                                         rounds.ratios(), goal);
    const bool cpu = bench::printRatios("  " + set.name + ", convertDocument / bare engine, processor",
                                        rounds.cpuRatios(), goal);
    return wall && cpu;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultRounds;
    try {
        const bench::ScratchSettings settings;
        const std::vector<bench::Document> corpus = bench::realDocuments();
        std::vector<std::string> texts;
        for (const bench::Document& document : corpus) {
            texts.push_back(document.text);
        }
        const int fewer = std::min(rounds, largeRounds);
        const std::vector<Set> sets = {
            {"corpus", texts, rounds, corpusConversions},
            {"over 50 000 lines",
             {bench::concatenated(corpus, 50'001, 0)},
             rounds,
             singleDocumentConversions},
            {"50 MB",
             {bench::concatenated(corpus, 0, std::size_t{50} << 20)},
             fewer,
             largeDocumentConversions},
            {"heading-heavy", {bench::headingHeavy(10'000)}, rounds, singleDocumentConversions},
        };
        bool allMet = true;
        for (const Set& set : sets) {
            allMet = measure(set, settings) && allMet;
            std::fflush(stdout);
        }
        std::printf("goals %s\n", allMet ? "all met" : "not all met (or no verdict)");
    } catch (const std::exception& e) {
        std::cerr << "ConvertBench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

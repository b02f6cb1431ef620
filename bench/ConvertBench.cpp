// convertDocument against the bare engine calls in place on the same texts,
// in the same run, on four sets: the real corpus, then single documents made
// of its texts: one just over 50 000 lines, one of 50 MB, and a heading-heavy
// one. Three sides take turns text by text (bench::takeTurnsByPart): the
// bare engine calls in place, the same calls made by the engine's process
// (pellora-engine, beside the benchmark) and handed back over its socket,
// and convertDocument, which converts in that process as the program does.
// Goal: convertDocument / bare engine in place <= 1.20 on the corpus and
// <= 1.10 on each single document (each over a megabyte), in wall-clock and
// in processor time. The engine's process against the calls in place is
// printed as what the process and its exchange cost, with no goal.
// Usage: ConvertBench [rounds] [corpus|50000|50mb|heading|small ...]
// Default: 21 rounds (the 50 MB document 7 at most) of the four sets with
// a goal; "small", 1 000 texts of 1 KB, has none: it shows what the
// exchange weighs on short texts. A round converts each corpus text twice
// on each side, the 50 MB document 3 times, the other two documents 12
// times and each small text once.
//
// Settings come from a scratch data folder: the defaults, with the table of
// contents on, and the template below asks for one. Each side's whole work
// is inside its turn: the engine's process has made and released its
// document before it answers, and the bare calls free their document before
// their turn ends. Every side is called from one thread of the benchmark,
// with a stack large enough for long texts, as the engine's process has on
// its main thread. Each turn is timed with the wall clock and with the
// processor time of the benchmark's process and of the engine's process
// together.
#include "BenchCorpus.h"
#include "BenchRounds.h"
#include "markdown/convert/Convert.h"
#include "vorn/text/markdown/EngineProcess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int defaultRounds = 21;
constexpr int largeRounds = 7;
constexpr double corpusGoal = 1.20;
constexpr double documentGoal = 1.10;

struct Kind {
    const char* key; // as bench::namedTexts knows it
    const char* name;
    // Conversions of each text per round and side. One conversion of a
    // single document varies by a third from round to round on a virtual
    // machine, a pass over the corpus by a tenth: a round converts each
    // text several times on each side, in turn, so that its ratio is not
    // one conversion's luck. The two shorter documents' go through the six
    // orders of the three sides twice a round.
    int conversions;
    bool large;  // at most largeRounds rounds
    double goal; // 0: none, and not run unless named
};

constexpr Kind kinds[] = {
    {"corpus", "corpus", 2, false, corpusGoal},
    {"50000", "over 50 000 lines", 12, false, documentGoal},
    {"50mb", "50 MB", 3, true, documentGoal},
    {"heading", "heading-heavy", 12, false, documentGoal},
    {"small", "1 000 texts of 1 KB", 1, false, 0},
};

// The sides, in the order they are handed to bench::takeTurnsByPart.
enum Side : std::size_t { inPlace, inEngine, converted };

// True when the set met its goal in wall-clock and processor time.
bool measure(const Kind& kind, const std::vector<std::string>& texts, int rounds,
             const bench::ScratchSettings& settings) {
    std::size_t bytes = 0;
    std::size_t lines = 0;
    for (const std::string& text : texts) {
        bytes += text.size();
        lines += bench::lineCount(text);
    }
    std::size_t sink = 0;
    const std::size_t count = texts.size();
    const std::vector<bench::Side> sides = {
        [&](std::size_t i) { sink += bench::bareConversion(texts[i % count], settings); },
        [&](std::size_t i) {
            const std::string& text = texts[i % count];
            sink += vorn::text::markdown::convertInEngine(settings.flags, text, "").parts[0]->size();
        },
        [&](std::size_t i) {
            sink += markdown::convert::convertDocument(texts[i % count], bench::documentTemplate).size();
        },
    };
    std::vector<std::vector<bench::Timing>> turns;
    bench::onLargeStack([&] {
        turns = bench::takeTurnsByPart(rounds, count * static_cast<std::size_t>(kind.conversions), sides, [] {});
    });
    const bench::Rounds beyond{turns[converted], turns[inPlace]};
    const bench::Rounds exchange{turns[inEngine], turns[inPlace]};
    const double passes = kind.conversions;
    std::printf("%s: %zu texts, %zu KiB, %zu lines; %d pass(es) per round\n", kind.name, count, bytes / 1024,
                lines, kind.conversions);
    std::printf("  per pass, medians: convertDocument %.2f ms (%.2f ms processor); bare engine in its process "
                "%.2f ms (%.2f ms), in place %.2f ms (%.2f ms) (checksum %zu)\n",
                beyond.measuredMs() / passes, beyond.measuredCpuMs() / passes, exchange.measuredMs() / passes,
                exchange.measuredCpuMs() / passes, beyond.referenceMs() / passes, beyond.referenceCpuMs() / passes,
                sink);
    std::printf("  the engine's process and its exchange, per text: %.1f us (%.1f us processor)\n",
                (exchange.measuredMs() - exchange.referenceMs()) * 1000 / passes / static_cast<double>(count),
                (exchange.measuredCpuMs() - exchange.referenceCpuMs()) * 1000 / passes / static_cast<double>(count));
    const std::string label = std::string("  ") + kind.name;
    const bool wall = bench::printRatios(label + ", convertDocument / bare engine in place, wall clock",
                                         beyond.ratios(), kind.goal);
    const bool cpu = bench::printRatios(label + ", convertDocument / bare engine in place, processor",
                                        beyond.cpuRatios(), kind.goal);
    bench::printRatios(label + ", the engine's process (bare engine in its process / in place), wall clock",
                       exchange.ratios(), 0);
    bench::printRatios(label + ", the engine's process (bare engine in its process / in place), processor",
                       exchange.cpuRatios(), 0);
    return wall && cpu;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultRounds;
    std::vector<const Kind*> chosen;
    for (int arg = 2; arg < argc; ++arg) {
        const auto* kind = std::find_if(std::begin(kinds), std::end(kinds),
                                        [&](const Kind& k) { return argv[arg] == std::string(k.key); });
        if (kind == std::end(kinds)) {
            std::cerr << "usage: ConvertBench [rounds] [corpus|50000|50mb|heading|small ...]\n";
            return 2;
        }
        chosen.push_back(kind);
    }
    if (chosen.empty()) {
        for (const Kind& kind : kinds) {
            if (kind.goal > 0) {
                chosen.push_back(&kind);
            }
        }
    }
    try {
        const bench::ScratchSettings settings;
        // The engine's process starts with the first conversion; its
        // processor time counts from then on.
        (void)markdown::convert::convertDocument("start", "");
        if (!bench::engineProcessWatched()) {
            throw std::runtime_error("no engine's process (pellora-engine) to watch");
        }
        const std::vector<bench::Document> corpus = bench::realDocuments();
        bool anyGoal = false;
        bool allMet = true;
        for (const Kind* kind : chosen) {
            const bool met =
                measure(*kind, bench::namedTexts(kind->key, corpus),
                        kind->large ? std::min(rounds, largeRounds) : rounds, settings);
            if (kind->goal > 0) {
                anyGoal = true;
                allMet = met && allMet;
            }
            std::fflush(stdout);
        }
        if (anyGoal) {
            std::printf("goals %s\n", allMet ? "all met" : "not all met (or no verdict)");
        }
    } catch (const std::exception& e) {
        std::cerr << "ConvertBench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

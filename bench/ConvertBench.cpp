// convertDocument against the bare engine calls on the same texts, in the
// same run, on four sets: the real corpus, then single documents made of its
// texts: one just over 50 000 lines, one of 50 MB, and a heading-heavy one.
// Three sides take turns text by text (bench::takeTurnsByPart): the bare
// engine calls in place, the same calls handed to an engine thread and
// waited for, and convertDocument, which hands its work over in the same
// way. On a virtual machine a hand-over and the wait for it cost tens of
// microseconds whatever the code (a waiting virtual processor halts; each
// wake-up is an interrupt), so the goal holds convertDocument against the
// handed-over calls: ratio <= 1.10 for each set, in wall-clock and in
// processor time. The handed-over calls against the calls in place are
// printed as what the hand-over costs on this machine, with no goal.
// Usage: ConvertBench [rounds] [corpus|50000|50mb|heading|small ...]
// Default: 21 rounds (the 50 MB document 7 at most) of the four sets with
// a goal; "small", 1 000 texts of 1 KB, has none: it shows what the
// hand-over weighs on short texts. A round converts each corpus text twice
// on each side, the 50 MB document 3 times, the other two documents 12
// times and each small text once.
//
// Settings come from a scratch data folder: the defaults, with the table of
// contents on, and the template below asks for one. Each side's whole work
// is inside its turn: convertDocument returns only once its engine thread has
// read, compiled, assembled and released the document, and the bare sides
// free their document before their turn ends. Every side is called from one
// thread of the benchmark, with a stack large enough for long texts, as a
// plain program's main thread would be: the bare calls in place run right
// there, the other two sides hand their work to the engine thread and wait,
// as the program does. Each turn is timed on that thread with the wall clock
// and the whole process's processor time, so the engine thread's work counts
// for the sides that hand over; during a turn in place no other thread of the
// process works (the engine's kept thread waits idle), so the process's time
// is the bare calls' own.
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
constexpr double goal = 1.10;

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
    {"corpus", "corpus", 2, false, goal},
    {"50000", "over 50 000 lines", 12, false, goal},
    {"50mb", "50 MB", 3, true, goal},
    {"heading", "heading-heavy", 12, false, goal},
    {"small", "1 000 texts of 1 KB", 1, false, 0},
};

// The sides, in the order they are handed to bench::takeTurnsByPart.
enum Side : std::size_t { inPlace, handedOver, converted };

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
    const bench::Rounds beyond{turns[converted], turns[handedOver]};
    const bench::Rounds handOver{turns[handedOver], turns[inPlace]};
    const double passes = kind.conversions;
    std::printf("%s: %zu texts, %zu KiB, %zu lines; %d pass(es) per round\n", kind.name, count, bytes / 1024,
                lines, kind.conversions);
    std::printf("  per pass, medians: convertDocument %.2f ms (%.2f ms processor); bare engine handed over "
                "%.2f ms (%.2f ms), in place %.2f ms (%.2f ms) (checksum %zu)\n",
                beyond.measuredMs() / passes, beyond.measuredCpuMs() / passes, beyond.referenceMs() / passes,
                beyond.referenceCpuMs() / passes, handOver.referenceMs() / passes,
                handOver.referenceCpuMs() / passes, sink);
    const std::string label = std::string("  ") + kind.name;
    const bool wall = bench::printRatios(label + ", convertDocument / bare engine handed over, wall clock",
                                         beyond.ratios(), kind.goal);
    const bool cpu = bench::printRatios(label + ", convertDocument / bare engine handed over, processor",
                                        beyond.cpuRatios(), kind.goal);
    bench::printRatios(label + ", the hand-over's cost (bare engine handed over / in place), wall clock",
                       handOver.ratios(), 0);
    bench::printRatios(label + ", the hand-over's cost (bare engine handed over / in place), processor",
                       handOver.cpuRatios(), 0);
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

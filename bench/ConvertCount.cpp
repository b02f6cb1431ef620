// One side of ConvertBench on its own, for a count of instructions under
// valgrind --tool=callgrind (which a busy machine does not disturb, unlike
// a clock), or both sides alternating on one set for a quick look:
//   ConvertCount convert|bare [corpus|50000|50mb|heading|small] [passes]
//   ConvertCount time [corpus|50000|50mb|heading|small] [rounds]   (text by text in turn)
//   ConvertCount handover|beyond [corpus|50000|50mb|heading|small] [rounds]
// convertDocument's count less the bare engine's is what the conversion
// adds to the engine; callgrind_annotate --inclusive=yes tells where.
// handover times the bare engine calls handed to the engine's thread and
// waited for, against the same calls in place: what the hand-over alone
// costs on this machine. beyond times convertDocument against the handed-
// over bare calls: what the conversion adds to engine and hand-over.
#include "BenchCorpus.h"
#include "BenchRounds.h"
#include "markdown/convert/Convert.h"
#include "vorn/text/markdown/EngineThread.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "bare";
    const std::string set = argc > 2 ? argv[2] : "corpus";
    const int passes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    try {
        const bench::ScratchSettings settings;
        const std::vector<bench::Document> corpus = bench::realDocuments();
        std::vector<std::string> texts;
        if (set == "50000") {
            texts.push_back(bench::concatenated(corpus, 50'001, 0));
        } else if (set == "50mb") {
            texts.push_back(bench::concatenated(corpus, 0, std::size_t{50} << 20));
        } else if (set == "heading") {
            texts.push_back(bench::headingHeavy(10'000));
        } else if (set == "small") {
            texts.assign(1000, corpus.front().text.substr(0, 1000));
        } else {
            for (const bench::Document& document : corpus) {
                texts.push_back(document.text);
            }
        }
        std::size_t sink = 0;
        const auto converted = [&] {
            for (const std::string& text : texts) {
                sink += markdown::convert::convertDocument(text, bench::documentTemplate).size();
            }
        };
        const auto bare = [&] {
            bench::onLargeStack([&] {
                for (const std::string& text : texts) {
                    sink += bench::bareConversion(text, settings);
                }
            });
        };
        if (mode == "time" || mode == "handover" || mode == "beyond") {
            // As ConvertBench times them: both sides from one thread with a
            // large stack, each turn's whole work in the process's time.
            const auto converting = [&](std::size_t i) {
                sink += markdown::convert::convertDocument(texts[i], bench::documentTemplate).size();
            };
            const auto handedOver = [&](std::size_t i) {
                const auto run = vorn::text::markdown::runOnEngine(
                    texts[i].size(), [&] { sink += bench::bareConversion(texts[i], settings); });
                if (run != vorn::text::markdown::EngineRun::done) {
                    throw std::runtime_error("no engine thread for a text of " + std::to_string(texts[i].size()) +
                                             " bytes");
                }
            };
            const auto inPlace = [&](std::size_t i) { sink += bench::bareConversion(texts[i], settings); };
            const std::function<void(std::size_t)> measured =
                mode == "handover" ? std::function<void(std::size_t)>(handedOver) : converting;
            const std::function<void(std::size_t)> reference =
                mode == "beyond" ? std::function<void(std::size_t)>(handedOver) : inPlace;
            bench::Rounds rounds;
            bench::onLargeStack(
                [&] { rounds = bench::alternateByPart(passes, texts.size(), measured, reference); });
            std::printf("%s %.2f ms (%.2f ms processor), %s %.2f ms (%.2f ms)\n",
                        mode == "handover" ? "bare engine handed over" : "convertDocument", rounds.measuredMs(),
                        rounds.measuredCpuMs(), mode == "beyond" ? "bare engine handed over" : "bare engine",
                        rounds.referenceMs(), rounds.referenceCpuMs());
            bench::printRatios("wall clock", rounds.ratios(), 0);
            bench::printRatios("processor", rounds.cpuRatios(), 0);
        } else {
            for (int pass = 0; pass < passes; ++pass) {
                mode == "convert" ? converted() : bare();
            }
        }
        std::printf("%s %s: checksum %zu\n", mode.c_str(), set.c_str(), sink);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ConvertCount: %s\n", e.what());
        return 1;
    }
    return 0;
}

// One side of ConvertBench on its own, for a count of instructions under
// valgrind --tool=callgrind (which a busy machine does not disturb, unlike
// a clock):
//   ConvertCount convert|bare [corpus|50000|50mb|heading|small] [passes]
// convertDocument's count less the bare engine's is what the conversion
// adds to the engine; callgrind_annotate --inclusive=yes tells where. To
// time the sides against each other, run ConvertBench on the set.
#include "BenchCorpus.h"
#include "markdown/convert/Convert.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "bare";
    const std::string set = argc > 2 ? argv[2] : "corpus";
    const int passes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    if (mode != "convert" && mode != "bare") {
        std::fprintf(stderr, "usage: ConvertCount convert|bare [corpus|50000|50mb|heading|small] [passes]\n");
        return 2;
    }
    try {
        const bench::ScratchSettings settings;
        const std::vector<std::string> texts = bench::namedTexts(set, bench::realDocuments());
        std::size_t sink = 0;
        for (int pass = 0; pass < passes; ++pass) {
            if (mode == "convert") {
                for (const std::string& text : texts) {
                    sink += markdown::convert::convertDocument(text, bench::documentTemplate).size();
                }
            } else {
                bench::onLargeStack([&] {
                    for (const std::string& text : texts) {
                        sink += bench::bareConversion(text, settings);
                    }
                });
            }
        }
        std::printf("%s %s: checksum %zu\n", mode.c_str(), set.c_str(), sink);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ConvertCount: %s\n", e.what());
        return 1;
    }
    return 0;
}

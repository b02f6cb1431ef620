// Conversions as the program makes them, in a process of the test's own (one
// moved into a memory group, or given an address-space limit):
//   engine_client [--limit BYTES] FILE...
// converts each file in turn and writes one line for each: "converted" and
// the body's length, or "refused" and the binding's message. --limit puts a
// memory limit in place of the machine's. Exit status 0 in both cases.
#include "vorn/text/markdown/EngineMemory.h"
#include "vorn/text/markdown/Markdown.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::uint64_t givenLimit = 0;
std::uint64_t limitGiven() noexcept {
    return givenLimit;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--limit") {
        givenLimit = std::stoull(argv[2]);
        vorn::text::markdown::setMemoryLimitSource(&limitGiven);
        first = 3;
    }
    for (int at = first; at < argc; ++at) {
        std::ifstream in(argv[at], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
            const auto body = vorn::text::markdown::Markdown(text, 0).body();
            std::printf("converted %zu\n", body ? body->size() : 0);
        } catch (const vorn::text::markdown::MarkdownException& e) {
            std::printf("refused %s\n", e.message().c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}

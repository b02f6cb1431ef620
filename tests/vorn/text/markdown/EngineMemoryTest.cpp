// The engine's memory estimate against what the engine really takes: each
// text is converted in a process of its own (engine_peak), whose peak
// resident size is measured. Every costly kind, and every mix of them, must
// be at or under its estimate, or a text the check lets through could end
// the program; ordinary documents must not be refused far from their need.
//
// The sanitizers' allocator takes several times what the engine asks for:
// these tests measure in the plain lane only.
#include "vorn/text/markdown/EngineMemory.h"

#include "support/LargeSizes.h"
#include "support/MemoryGroup.h"
#include "support/TempTree.h"
#include "support/Watchdog.h"
#include "vorn/text/markdown/Markdown.h"

#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using vorn::text::markdown::engineMemoryFor;

namespace {

std::string repeat(std::string_view piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) {
        out += piece;
    }
    return out;
}

struct Outcome {
    std::string output; // engine_peak's line, without its end
    int status = -1;    // as waitpid tells it
};

// Runs engine_peak on the file, in the memory group whose processes file is
// given, if any.
Outcome convertAlone(const std::string& path, const std::string& groupProcs = "") {
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        if (!groupProcs.empty()) {
            const int procs = ::open(groupProcs.c_str(), O_WRONLY);
            if (procs < 0 || ::write(procs, "0", 1) != 1) {
                _exit(3);
            }
            ::close(procs);
        }
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(PELLORA_ENGINE_PEAK, PELLORA_ENGINE_PEAK, path.c_str(), static_cast<char*>(nullptr));
        _exit(4);
    }
    ::close(out[1]);
    Outcome outcome;
    char buffer[512];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        outcome.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    ::waitpid(child, &outcome.status, 0);
    if (outcome.output.ends_with('\n')) {
        outcome.output.pop_back();
    }
    return outcome;
}

// The peak's rise while the text was converted alone; -1 when it was not.
std::int64_t peakRise(const support::TempTree& folder, const std::string& text) {
    const Outcome outcome = convertAlone(folder.file("text.md", text));
    constexpr std::string_view converted = "converted ";
    if (!WIFEXITED(outcome.status) || WEXITSTATUS(outcome.status) != 0 || !outcome.output.starts_with(converted)) {
        ADD_FAILURE() << "engine_peak: status " << outcome.status << ", " << outcome.output;
        return -1;
    }
    return std::stoll(outcome.output.substr(converted.size()));
}

// Real Markdown of this project's own (the syntax guide, the README), one
// after the other until the document has the size.
std::string ordinaryDocument(std::size_t bytes) {
    std::string pieces;
    for (const char* name : {"/resources/syntax.txt", "/README.md"}) {
        std::ifstream in(std::string(PELLORA_SOURCE_DIR) + name, std::ios::binary);
        pieces.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        pieces += "\n\n";
    }
    return repeat(pieces, bytes);
}

struct CostlyKind {
    const char* name;
    std::string text;
};

// Lines and one paragraph of half a megabyte; the kinds that nest one level
// per marker smaller, as the engine's time grows with the square of their
// depth.
constexpr std::size_t size = std::size_t{512} << 10;
constexpr std::size_t deep = std::size_t{16} << 10;

} // namespace

TEST(EngineMemory, NoCostlyKindNorMixOfThemNeedsMoreThanItsEstimate) {
    if (support::sanitized) {
        GTEST_SKIP() << "the sanitizers' allocator takes more than the engine asks for";
    }
    const CostlyKind kinds[] = {
        {"newlines alone", repeat("\n", size)},
        {"reference definitions", repeat("[a]: b\n", size)},
        {"list items", repeat("- x\n", size)},
        {"headings, with their table of contents", repeat("# h\n", size)},
        {"table rows", "|a|b\n|-|-\n" + repeat("|a|b\n", size)},
        {"definition lists", repeat("=x=\n    y\n", size)},
        {"HTML comment lines", repeat("<!-- a -->\n", size)},
        {"emphasis in one paragraph", repeat("*a", size)},
        {"emphasis in one heading", "# " + repeat("*a", size)},
        {"a heading of entities", "# " + repeat("&", size)},
        {"an underlined heading of punctuation", repeat("!", size) + "\n===\n"},
        {"lines of emphasis", repeat("*a*\n", size)},
        {"typographic quotes in one paragraph", repeat("\"", size)},
        {"block quotes, one per byte", repeat(">", deep) + "x"},
        {"lists, one per two bytes", repeat("- ", deep) + "x"},
        {"lists in quotes", repeat("> - ", deep) + "x"},
        {"lists of long ordinals", repeat("12345678901. ", deep) + "x"},
        {"lists whose markers hold NUL bytes", repeat(std::string("-\0 ", 3), deep) + "x"},
        {"emphasis nested around a word", repeat("_*", deep) + "x" + repeat("*_", deep)},
        {"lines of two list items", repeat("- - x\n", size)},
        {"nested list items", repeat("- x\n    - x\n", size)},
        {"list items in quotes", repeat("> - x\n", size)},
        {"headings in quotes", repeat("> # h\n", size)},
        {"a paragraph of emphasis, then many lines",
         repeat(repeat("*a", 20'000) + "\n\n" + repeat("x\n", 20'000) + "\n", size)},
        {"Markdown's costly pieces at random", [] {
             const char* const pieces[] = {"*", "_", "> ", ">", "- ", "1. ", "\n", "\n\n", "# ", "[a]: b\n",
                                           "[a](b)", "`", "\"", "word ", "|", "<", "&", "\t", "^", "~~"};
             std::string text;
             unsigned next = 27;
             while (text.size() < size) {
                 next = next * 1103515245 + 12345;
                 text += pieces[(next >> 16) % std::size(pieces)];
             }
             return text;
         }()},
    };
    const support::Watchdog watchdog(60);
    const support::TempTree folder;
    for (const auto& kind : kinds) {
        const std::int64_t rise = peakRise(folder, kind.text);
        EXPECT_LE(rise, static_cast<std::int64_t>(engineMemoryFor(kind.text))) << kind.name;
    }
}

TEST(EngineMemory, AnOrdinaryDocumentIsEstimatedWithinThreeTimesItsNeed) {
    if (support::sanitized) {
        GTEST_SKIP() << "the sanitizers' allocator takes more than the engine asks for";
    }
    const support::Watchdog watchdog(30);
    const support::TempTree folder;
    const std::string text = ordinaryDocument(std::size_t{4} << 20);
    const std::int64_t rise = peakRise(folder, text);
    const auto estimate = static_cast<std::int64_t>(engineMemoryFor(text));
    EXPECT_LE(rise, estimate);
    EXPECT_LE(estimate, 3 * rise);
}

// Inside a memory group of 1 GiB the engine may take 768 MiB: a document of
// 10 MB converts, a text estimated just under that converts without the
// system ending the process, and one estimated over it is refused before the
// engine runs.
TEST(EngineMemory, AGroupOfOneGibibyteTakesWhatFitsAndRefusesTheRest) {
    if (support::sanitized) {
        GTEST_SKIP() << "the sanitizers' allocator takes more than the engine asks for";
    }
    const support::MemoryGroup group(std::uint64_t{1} << 30);
    if (!group.made()) {
        GTEST_SKIP() << "no memory control group of version 1 can be made here";
    }
    struct Case {
        const char* name;
        std::string text;
        std::string expected; // up to its first blank
    };
    const std::string refused = "refused " + std::string(vorn::text::markdown::Markdown::className) + " text needs";
    const Case cases[] = {
        {"a document of 10 MB converts", ordinaryDocument(10'000'000), "converted"},
        {"3.8 million lines, estimated at 749 MiB, convert", std::string(3'800'000, '\n'), "converted"},
        {"16 MiB of newlines are refused", std::string(std::size_t{16} << 20, '\n'),
         refused + " about 3299 MB of memory, more than the 768 MB this program can be given"},
    };
    const support::Watchdog watchdog(60);
    const support::TempTree folder;
    for (const auto& c : cases) {
        const Outcome outcome = convertAlone(folder.file("text.md", c.text), group.procs());
        EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0)
            << c.name << ": status " << outcome.status;
        EXPECT_EQ(outcome.output.substr(0, outcome.output.starts_with("converted") ? 9 : std::string::npos),
                  c.expected)
            << c.name;
    }
}

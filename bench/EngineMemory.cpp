// The engine's memory per line and per byte of text, for the texts that cost
// the most and for real documents: the figures behind the memory check of
// the engine binding (vorn/text/markdown/EngineMemory.cpp), against its
// estimate. Each text is converted as the binding converts it (read,
// compile, body, table of contents, release) in a child process of its own,
// whose peak resident size is reset just before; the cost is what the peak
// rose by. The estimate must be at or above it for every text, and within 3
// times it for real documents; the estimate's pass over the text is timed
// against the conversion. Run with a size in bytes (default 8 MiB) to see
// that the figures do not change with it, and a part of a row's name to
// measure only the rows that have it.
#include "BenchCorpus.h"
#include "EngineCalls.h"
#include "vorn/text/markdown/EngineMemory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// On a thread whose stack has room for the deepest text, as in the binding:
// the engine recurses as deep as the text nests and frees its lines
// recursively. Only the pages it touches count. Texts over 2 MiB (real
// documents, which nest little) get 1 GiB: pthread reserves its stacks
// plainly, and the system refuses tens of gigabytes so.
void convertOnLargeStack(EngineText& text) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::min(text.bytes.size(), std::size_t{2} << 20) * 512 +
                                         (std::size_t{8} << 20));
    pthread_t thread;
    if (pthread_create(&thread, &attr, convertEngineText, &text) != 0) {
        std::perror("pthread_create");
        std::exit(1);
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
long statusBytes(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(status, line)) {
        if (line.compare(0, length, name) == 0 && line[length] == ':') {
            return std::atol(line.c_str() + length + 1) * 1024;
        }
    }
    return -1;
}

struct Cost {
    long rise = -1;       // bytes
    double seconds = 0;   // the conversion's wall time
};

// The peak resident size's rise while the text is converted, measured in a
// child: the parent's heap, already grown by earlier texts, would hide it.
Cost cost(EngineText& text) {
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t child = fork();
    if (child == 0) {
        Cost measured;
        const long before = statusBytes("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const auto start = std::chrono::steady_clock::now();
        convertOnLargeStack(text);
        measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        measured.rise = statusBytes("VmHWM") - before;
        (void)!write(out[1], &measured, sizeof measured);
        _exit(0);
    }
    close(out[1]);
    Cost measured;
    if (read(out[0], &measured, sizeof measured) != static_cast<ssize_t>(sizeof measured)) {
        measured.rise = -1;
    }
    close(out[0]);
    waitpid(child, nullptr, 0);
    return measured;
}

// The estimate's pass over the text: the best of three, in seconds.
double estimateSeconds(const std::string& text, std::uint64_t& estimate) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        estimate = vorn::text::markdown::engineMemoryFor(text);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

std::string repeat(const std::string& piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) {
        out += piece;
    }
    return out;
}

// Bytes drawn from [low, high), the same every run.
std::string noise(std::size_t bytes, int low, int high) {
    std::minstd_rand random(27);
    std::uniform_int_distribution<int> byte(low, high - 1);
    std::string out(bytes, ' ');
    for (char& c : out) {
        c = static_cast<char>(byte(random));
    }
    return out;
}

// Markdown's costly pieces in a random order, the same every run.
std::string soup(std::size_t bytes) {
    static const char* const pieces[] = {"*", "_", "**", "> ", ">", "- ", "+ ", "1. ", "a. ", "\n", "\n\n",
                                         "# ", "[a]: b\n", "[a](b)", "`", "\"", "'", "word ", "|", "<", "&",
                                         "\t", "^", "~~", "...", "<!-- -->", "\r\n", "    "};
    std::minstd_rand random(27);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::string out;
    while (out.size() < bytes) {
        out += pieces[piece(random)];
    }
    return out;
}

std::size_t linesOf(const std::string& text) {
    std::size_t lines = 1;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    mkd_initialize();
    const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : std::size_t{8} << 20;
    // Deep nesting and runs of '<' are quadratic in time: those texts are
    // kept smaller.
    const std::size_t deep = n / 64;
    const std::vector<bench::Document> real = bench::realDocuments();
    using bench::concatenated;
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"newlines", repeat("\n", n)},
        {"CR LF line ends", repeat("\r\n", n)},
        {"carriage returns", repeat("\r", n)},
        {"lines of one char", repeat("x\n", n)},
        {"lines of one tab", repeat("\t\n", n)},
        {"lines of blanks", repeat("    \n", n)},
        {"paragraphs", repeat("x\n\n", n)},
        {"list items", repeat("- x\n", n)},
        {"list items, blank between", repeat("- x\n\n", n)},
        {"numbered items", repeat("1. x\n", n)},
        {"quoted lines", repeat("> x\n", n)},
        {"quote marks alone", repeat(">\n", n)},
        {"code lines", repeat("    x\n", n)},
        {"headings", repeat("# h\n", n)},
        {"underlined headings", repeat("h\n=\n", n)},
        {"rules", repeat("---\n\n", n)},
        {"reference definitions", repeat("[a]: b\n", n)},
        {"definition lists", repeat("=x=\n    y\n", n)},
        {"HTML block lines", repeat("<div>\n", n)},
        {"table rows", "|a|b\n|-|-\n" + repeat("|a|b\n", n)},
        {"long line of words", repeat("word ", n)},
        {"long line of tabs", repeat("\t", n)},
        {"long line of \"< \"", repeat("< ", n)},
        {"long line of \"& \"", repeat("& ", n)},
        {"long line of '\"'", repeat("\"", n)},
        {"code span of \"< \"", "`" + repeat("< ", n) + "`"},
        {"emphasis", repeat("*a* ", n)},
        {"emphasis, paragraphs", repeat(repeat("*a* ", 76) + "\n\n", n)},
        {"strong emphasis", repeat("**a** ", n)},
        {"lines of emphasis", repeat("*a*\n", n)},
        {"lines of strong emphasis", repeat("**a**\n", n)},
        {"list items of emphasis", repeat("- *a*\n", n)},
        {"references of emphasis", repeat("[*a*]: b\n", n)},
        {"underscores", repeat("_a_ ", n)},
        {"lone stars", repeat("a * ", n)},
        {"strike-through", repeat("~~a~~ ", n)},
        {"code spans", repeat("`a` ", n)},
        {"links", repeat("[a](b) ", n)},
        {"images", repeat("![a](b) ", n)},
        {"autolinks", repeat("<http://a> ", n)},
        {"run of '<'", repeat("<", deep)},
        {"run of '>'", repeat(">", deep) + "x"},
        {"run of \"- \"", repeat("- ", deep) + "x"},
        {"run of \"> - \"", repeat("> - ", deep) + "x"},
        {"run of 11-digit ordinals", repeat("12345678901. ", deep) + "x"},
        {"'*' around a word", repeat("*", deep) + "x" + repeat("*", deep)},
        {"\"*a\" runs", repeat("*a", n)},
        {"\"*_a\" runs", repeat("*_a", n)},
        {"'_*' around a word", repeat("_*", deep) + "x" + repeat("*_", deep)},
        {"emphasis in table cells", "|a|b\n|-|-\n" + repeat("|*a*", n)},
        {"emphasis in a heading", "# " + repeat("*a", n / 2) + "\n"},
        {"emphasis in a link", "[" + repeat("*a", n / 2) + "](b)"},
        {"headings of emphasis", repeat("# *a*\n", n)},
        {"table cells", "|a|b\n|-|-\n" + repeat("|a", n)},
        {"superscripts", repeat("a^b ", n)},
        {"single quotes", repeat("'a' ", n)},
        {"ellipses", repeat("... ", n)},
        {"fractions", repeat("1/2 ", n)},
        {"reference links", "[b]: c\n\n" + repeat("[a][b] ", n)},
        {"HTML comment lines", repeat("<!-- a -->\n", n)},
        {"div quote lines", repeat(">%a%\n", n)},
        {"lettered items", repeat("a. x\n", n)},
        {"quoted list items", repeat("> - x\n", n)},
        {"run of \"1. \"", repeat("1. ", deep) + "x"},
        {"run of \"a. \"", repeat("a. ", deep) + "x"},
        {"run of \"* \"", repeat("* ", deep) + "x"},
        {"run of \"-\\t\"", repeat("-\t", deep) + "x"},
        {"run of \">- \"", repeat(">- ", deep) + "x"},
        {"run of \">\\r\"", repeat(">\r", deep) + "x"},
        {"run of \"-\\0 \"", repeat(std::string("-\0 ", 3), deep) + "x"},
        {"printable bytes", noise(n, 32, 127)},
        {"any bytes", noise(n, 1, 255)}, // 0xFF ends the text for mkd_string
        {"nested list pairs", repeat("- x\n    - x\n", n)},
        {"nested list steps", repeat("- x\n    - x\n        - x\n            - x\n", n)},
        {"lines of two items", repeat("- - x\n", n)},
        {"quoted headings", repeat("> # h\n", n)},
        {"headings in items", repeat("- # h\n", n)},
        {"quoted references", repeat("> [a]: b\n", n)},
        {"emphasis, then lines", repeat(repeat("*a", 40'000) + "\n\n" + repeat("x\n", 40'000) + "\n", n)},
        {"Markdown soup", soup(n)},
        {"real documents, 1 MB", concatenated(real, 0, std::size_t{1} << 20)},
        {"real documents, 10 MB", concatenated(real, 0, std::size_t{10} << 20)},
        {"real documents, 50 MB", concatenated(real, 0, std::size_t{50} << 20)},
    };
    const char* only = argc > 2 ? argv[2] : "";
    std::printf("%-26s %5s %10s %9s %11s %8s %8s %11s %6s %8s %7s\n", "text", "flags", "bytes", "lines",
                "peak rise", "per line", "per byte", "estimate", "ratio", "convert", "pass");
    for (const mkd_flag_t flags : {mkd_flag_t{0}, mkd_flag_t{MKD_TOC | MKD_IDANCHOR}}) {
        for (const auto& row : rows) {
            if (std::strstr(row.name, only) == nullptr) {
                continue;
            }
            const std::size_t lines = linesOf(row.text);
            EngineText text{row.text, flags};
            const Cost measured = cost(text);
            std::uint64_t estimate = 0;
            const double pass = estimateSeconds(row.text, estimate);
            const auto rise = static_cast<double>(measured.rise);
            // ratio: estimate / peak rise (at least 1 for every text); pass:
            // the estimate's time as a share of the conversion's.
            std::printf("%-26s %5s %10zu %9zu %11ld %8.1f %8.1f %11llu %6.2f %7.3fs %6.2f%%%s\n", row.name,
                        flags != 0 ? "toc" : "-", row.text.size(), lines, measured.rise,
                        rise / static_cast<double>(lines), rise / static_cast<double>(row.text.size()),
                        static_cast<unsigned long long>(estimate), static_cast<double>(estimate) / rise,
                        measured.seconds, 100 * pass / measured.seconds,
                        static_cast<double>(estimate) < rise ? "  UNDER" : "");
            std::fflush(stdout);
        }
    }
    return 0;
}

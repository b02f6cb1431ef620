// The engine's memory per line and per byte of text, for the texts that cost
// the most: the figures behind the memory check of the engine binding
// (vorn/text/markdown/EngineMemory.cpp). Each text is converted as the
// binding converts it (read, compile, body, table of contents, release) in a
// child process of its own, whose peak resident size is reset just before;
// the cost is what the peak rose by. Run with a size in bytes (default 8 MiB)
// to see that the figures do not change with it, and a part of a row's name
// to measure only the rows that have it.
#include "EngineCalls.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// On a thread whose stack has room for the deepest text, as in the binding:
// the engine recurses as deep as the text nests and frees its lines
// recursively. Only the pages it touches count.
void convertOnLargeStack(EngineText& text) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, text.bytes.size() * 512 + (std::size_t{8} << 20));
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

// The peak resident size's rise while the text is converted, measured in a
// child: the parent's heap, already grown by earlier texts, would hide it.
long cost(EngineText& text, double& seconds) {
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const long before = statusBytes("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        convertOnLargeStack(text);
        const long rise = statusBytes("VmHWM") - before;
        (void)!write(out[1], &rise, sizeof rise);
        _exit(0);
    }
    close(out[1]);
    long rise = -1;
    if (read(out[0], &rise, sizeof rise) != static_cast<ssize_t>(sizeof rise)) {
        rise = -1;
    }
    close(out[0]);
    waitpid(child, nullptr, 0);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rise;
}

std::string repeat(const std::string& piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) {
        out += piece;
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
    };
    const char* only = argc > 2 ? argv[2] : "";
    std::printf("%-26s %6s %10s %10s %12s %9s %9s %8s\n", "text", "flags", "bytes", "lines", "peak rise",
                "per line", "per byte", "seconds");
    for (const mkd_flag_t flags : {mkd_flag_t{0}, mkd_flag_t{MKD_TOC | MKD_IDANCHOR}}) {
        for (const auto& row : rows) {
            if (std::strstr(row.name, only) == nullptr) {
                continue;
            }
            const std::size_t lines = linesOf(row.text);
            double seconds = 0;
            EngineText text{row.text, flags};
            const long rise = cost(text, seconds);
            std::printf("%-26s %6s %10zu %10zu %12ld %9.1f %9.1f %8.2f\n", row.name, flags != 0 ? "toc" : "-",
                        row.text.size(), lines, rise, static_cast<double>(rise) / static_cast<double>(lines),
                        static_cast<double>(rise) / static_cast<double>(row.text.size()), seconds);
            std::fflush(stdout);
        }
    }
    return 0;
}

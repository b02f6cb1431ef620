// The engine's stack use per byte of text, for the texts that nest deepest:
// the figures behind the stack of the engine's threads
// (vorn/text/markdown/EngineThread.cpp). Each text is converted as the binding
// converts it (read, compile, body, table of contents, release) on a thread
// whose stack is filled with a pattern first; the stack used is what the
// pattern lost. Run with a level count (default 20000) to see that the
// figures do not grow with the depth.
#include "EngineCalls.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/mman.h>

namespace {

constexpr unsigned char pattern = 0xA5;

// Stack bytes the conversion used; the stack is far larger than needed.
std::size_t stackUsed(EngineText& text, double& seconds) {
    const std::size_t size = text.bytes.size() * 1024 + (std::size_t{16} << 20);
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) {
        std::perror("mmap");
        std::exit(1);
    }
    auto* bottom = static_cast<unsigned char*>(mapping);
    std::memset(bottom, pattern, size);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, bottom, size);
    pthread_t thread;
    const auto start = std::chrono::steady_clock::now();
    pthread_create(&thread, &attr, convertEngineText, &text);
    pthread_join(thread, nullptr);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pthread_attr_destroy(&attr);
    std::size_t untouched = 0;
    while (untouched < size && bottom[untouched] == pattern) {
        ++untouched;
    }
    munmap(mapping, size);
    return size - untouched;
}

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    mkd_initialize();
    const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"run of '>'", repeat(">", n) + "x"},
        {"lines of '>' and CR", repeat(">\r", n)},
        {"run of \"- >\"", repeat("- >", n) + "x"},
        {"run of \">- \"", repeat(">- ", n) + "x"},
        {"run of \"> - \"", repeat("> - ", n) + "x"},
        {"run of \">\\t\"", repeat(">\t", n) + "x"},
        {"run of \"- \"", repeat("- ", n) + "x"},
        {"run of \"+ \"", repeat("+ ", n) + "x"},
        {"run of \"* \"", repeat("* ", n) + "x"},
        {"run of \"1. \"", repeat("1. ", n) + "x"},
        {"run of \"1. > \"", repeat("1. > ", n) + "x"},
        {"run of \"-   \"", repeat("-   ", n) + "x"},
        {"run of 11-digit ordinals", repeat("12345678901. ", n) + "x"},
        {"'*' around a word", repeat("*", n) + "x" + repeat("*", n)},
        {"'_' around a word", repeat("_", n) + "x" + repeat("_", n)},
        {"\"*_\" around a word", repeat("*_", n) + "x" + repeat("_*", n)},
        {"'~' around a word", repeat("~", n) + "x" + repeat("~", n)},
        {"run of '['", repeat("[", n / 4)},
        {"links in links", repeat("[", n / 4) + "x" + repeat("](u)", n / 4)},
        {"images in images", repeat("![", n / 4) + "x" + repeat("](u)", n / 4)},
        {"nested HTML blocks", repeat("<div>", n / 5) + repeat("</div>", n / 5)},
        {"run of '`'", repeat("`", n)},
        {"parentheses in a link", "[a](" + repeat("(", n) + repeat(")", n) + ")"},
        {"lines of one word", repeat("w\n", n)},
        {"paragraphs", repeat("w\n\n", n / 3)},
        {"quoted lines", repeat("> q\n", n / 4)},
        {"fenced code marks", repeat("```\n", n / 4)},
        {"headings", repeat("# h\n", n / 4)},
        {"table rows", repeat("|a", n / 2) + "\n" + repeat("|-", n / 2) + "\n"},
    };
    std::printf("%-28s %10s %12s %10s %8s\n", "text", "bytes", "stack", "per byte", "seconds");
    for (const mkd_flag_t flags : {mkd_flag_t{0}, mkd_flag_t{MKD_TOC | MKD_IDANCHOR}}) {
        std::printf("flags 0x%x\n", static_cast<unsigned>(flags));
        for (const auto& row : rows) {
            EngineText text{row.text, flags};
            double seconds = 0;
            const std::size_t used = stackUsed(text, seconds);
            std::printf("%-28s %10zu %12zu %10.2f %8.2f\n", row.name, row.text.size(), used,
                        static_cast<double>(used) / static_cast<double>(row.text.size()), seconds);
            std::fflush(stdout);
        }
    }
    return 0;
}

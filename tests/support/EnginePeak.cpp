// The engine binding's conversion of one file in a process of its own, for
// the tests of its memory estimate: engine_peak PATH converts the file's
// text as the program does (read, compile, body, table of contents and
// release, on an engine thread) and writes "converted RISE", the rise of the
// process's peak resident size in bytes while it ran, or "refused MESSAGE"
// when the binding refused the text. Exit status 0 in both cases.
#include "vorn/text/markdown/Markdown.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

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

} // namespace

int main(int argc, char** argv) {
    using vorn::text::markdown::Markdown;
    if (argc != 2) {
        std::fprintf(stderr, "usage: engine_peak PATH\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const long before = statusBytes("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    try {
        // The body in place, as the engine made it: what the program copies
        // of it belongs to the rest of the program.
        vorn::text::markdown::runEngine(text.size(), [&text] {
            Markdown document(text, vorn::text::markdown::flagToc);
            (void)document.bodyView();
            (void)document.toc();
        });
    } catch (const vorn::text::markdown::MarkdownException& e) {
        std::printf("refused %s\n", e.message().c_str());
        return 0;
    }
    std::printf("converted %ld\n", statusBytes("VmHWM") - before);
    return 0;
}

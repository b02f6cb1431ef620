// substituteMacro is one left-to-right pass: its time grows linearly from
// 1 MB to 100 MB of input.
//
// The input is HTML-like text with a "%%body" about every 4 KB, one in
// eight of them between backquotes (kept). Beside each time stands that of
// a plain copy of the same input into a new string: the per-MB time of any
// one pass rises once the input outgrows the caches and new buffers need
// fresh pages, so linearity shows as a steady ratio to the copy.
#include "markdown/convert/Convert.h"
#include "markdown/convert/GuardedSubstitution.h"

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <cstdio>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t megabyte = 1 << 20;
constexpr double allowedGrowth = 1.5; // ratio to the copy at 100 MB against 1 MB

std::string input(std::size_t bytes) {
    const std::string line =
        "<p>Some text with <em>emphasis</em>, a <a href=\"x.html\">link</a> and 100% more.</p>\n";
    std::string text;
    text.reserve(bytes + 4096);
    std::size_t block = 0;
    while (text.size() < bytes) {
        for (std::size_t i = 0; i < 4096 / line.size(); ++i) {
            text += line;
        }
        text += block++ % 8 == 0 ? "`%%body`\n" : "<div>%%body</div>\n";
    }
    text.resize(bytes);
    return text;
}

template <class Pass> double medianMs(int runs, Pass pass) {
    std::vector<double> times;
    std::size_t sink = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const std::string out = pass();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        sink += out.size();
    }
    std::sort(times.begin(), times.end());
    if (sink == 0) {
        std::printf("empty output\n");
    }
    return times[times.size() / 2];
}

} // namespace

int main() {
    // Keep freed memory in the heap: every run after the first then writes
    // into pages it already has, and the times show the pass, not the kernel
    // handing out fresh pages.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::printf("%9s %11s %11s %11s %9s\n", "input MB", "median ms", "ms per MB", "copy ms/MB", "ratio");
    double first = 0;
    double last = 0;
    for (const std::size_t mb : {1, 2, 5, 10, 20, 50, 100}) {
        const std::string source = input(mb * megabyte);
        const int runs = mb <= 10 ? 21 : mb <= 50 ? 7 : 5;
        const double ms = medianMs(runs, [&] {
            return markdown::convert::substituteMacro(
                source, "%%body", "<p>the body</p>", markdown::convert::noGuard, markdown::convert::noGuard,
                markdown::convert::backquote, markdown::convert::backquote);
        });
        const double copyMs = medianMs(runs, [&] { return std::string(source); });
        const double ratio = ms / copyMs;
        std::printf("%9zu %11.2f %11.3f %11.3f %9.2f\n", mb, ms, ms / static_cast<double>(mb),
                    copyMs / static_cast<double>(mb), ratio);
        if (first == 0) {
            first = ratio;
        }
        last = ratio;
    }
    const double growth = last / first;
    std::printf("ratio to the copy at 100 MB / at 1 MB: %.2f (linear when about 1, goal <= %.1f): %s\n",
                growth, allowedGrowth, growth <= allowedGrowth ? "met" : "NOT met");
    return 0;
}

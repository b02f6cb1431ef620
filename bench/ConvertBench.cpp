// convertDocument over a corpus of real Markdown files against the bare
// engine calls on the same texts, in the same run. Goal: ratio <= 1.05.
//
// The corpus is every *.md and *.md.gz under /usr/share/doc; when that gives
// fewer than 300 files, *.md files elsewhere under /usr/share and /usr/lib
// are added. Settings come from a scratch data folder: the defaults, with
// the table of contents on, and the template below asks for one.
#include "markdown/config/Config.h"
#include "markdown/convert/Convert.h"
#include "vorn/text/markdown/Markdown.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// mkdio.h declares a function named markdown, which the program's namespace
// of that name would clash with; the bench never calls it.
#define markdown discount_markdown
extern "C" {
#include <mkdio.h>
}
#undef markdown

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t wantedFiles = 300;
constexpr int rounds = 21;
constexpr double goal = 1.05;

// Like the program's default template.
const std::string templateText = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                 "<meta name=\"generator\" content=\"%%generator\">\n"
                                 "<meta name=\"author\" content=\"%%author\">\n"
                                 "<meta name=\"date\" content=\"%%date\">\n<title>%%title</title>\n</head>\n"
                                 "<body>\n%%toc\n%%body\n</body>\n</html>\n";

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string readPlain(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string readGzip(const fs::path& path) {
    std::string quoted = "'";
    for (char c : path.string()) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    quoted += "'";
    std::string out;
    FILE* pipe = popen(("gzip -dc " + quoted + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 65536> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), n);
    }
    pclose(pipe);
    return out;
}

void collect(const fs::path& root, bool withGzip, std::set<fs::path>& found) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if ((endsWith(name, ".md") || (withGzip && endsWith(name, ".md.gz"))) && it->is_regular_file(ec)) {
            found.insert(fs::weakly_canonical(it->path(), ec));
        }
    }
}

std::vector<std::string> corpus() {
    std::set<fs::path> files;
    collect("/usr/share/doc", true, files);
    for (const char* more : {"/usr/share", "/usr/lib"}) {
        if (files.size() < wantedFiles) {
            collect(more, false, files);
        }
    }
    std::vector<std::string> texts;
    std::size_t bytes = 0;
    std::size_t skipped = 0;
    for (const fs::path& file : files) {
        std::string text = endsWith(file.string(), ".gz") ? readGzip(file) : readPlain(file);
        // Beyond these the binding refuses the text, and the bare calls
        // below, on the caller's stack, could overflow it.
        if (text.empty() || std::count(text.begin(), text.end(), '\n') > 50'000 ||
            text.size() > vorn::text::markdown::maxTextBytes) {
            ++skipped;
            continue;
        }
        bytes += text.size();
        texts.push_back(std::move(text));
    }
    std::cout << "corpus: " << texts.size() << " Markdown files, " << bytes / 1024 << " KiB (" << skipped
              << " empty or oversized skipped)\n";
    if (texts.size() < wantedFiles) {
        std::cout << "warning: fewer than " << wantedFiles << " files found\n";
    }
    return texts;
}

// What the binding asks of the engine for one conversion with this
// template: read, compile, body, the three header lines, the table.
std::size_t bare(const std::string& text, std::uint32_t engineFlags, bool toc) {
    MMIOT* doc = mkd_string(text.c_str(), static_cast<int>(text.size()), engineFlags);
    mkd_compile(doc, engineFlags);
    char* out = nullptr;
    std::size_t total = static_cast<std::size_t>(mkd_document(doc, &out));
    total += mkd_doc_title(doc) != nullptr;
    total += mkd_doc_date(doc) != nullptr;
    total += mkd_doc_author(doc) != nullptr;
    if (toc) {
        total += static_cast<std::size_t>(mkd_toc(doc, &out));
    }
    mkd_cleanup(doc);
    return total;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    char scratch[] = "/tmp/convert-bench-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        std::cerr << "cannot make a scratch data folder\n";
        return 1;
    }
    setenv("XDG_DATA_HOME", scratch, 1);
    markdown::config::initSettingsModule();

    const std::vector<std::string> texts = corpus();
    const std::uint32_t flags = markdown::config::config().flagMask();
    const bool toc = (flags & markdown::config::mkdTocBit) != 0;
    const std::uint32_t engineFlags = vorn::text::markdown::engineFlags(flags);

    std::size_t sink = 0;
    const auto timeConvert = [&] {
        const auto start = Clock::now();
        for (const std::string& text : texts) {
            sink += markdown::convert::convertDocument(text, templateText).size();
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const auto timeBare = [&] {
        const auto start = Clock::now();
        for (const std::string& text : texts) {
            sink += bare(text, engineFlags, toc);
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };

    timeConvert(); // warm-up: engine tables, caches, allocator
    timeBare();
    std::vector<double> converts;
    std::vector<double> bares;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        // Alternate the order so that neither side always runs second; the
        // ratio of each round's neighbouring runs cancels slow drift.
        double convertMs = 0;
        double bareMs = 0;
        if (round % 2 == 0) {
            convertMs = timeConvert();
            bareMs = timeBare();
        } else {
            bareMs = timeBare();
            convertMs = timeConvert();
        }
        converts.push_back(convertMs);
        bares.push_back(bareMs);
        ratios.push_back(convertMs / bareMs);
    }
    const double ratio = median(ratios);
    std::printf("convertDocument: median %.2f ms per corpus pass (%d passes)\n", median(converts), rounds);
    std::printf("bare engine:     median %.2f ms per corpus pass\n", median(bares));
    std::printf("ratio (median of the rounds' ratios) %.3f, rounds from %.3f to %.3f (goal <= %.2f): %s\n",
                ratio, *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), goal, ratio <= goal ? "met" : "NOT met");
    std::printf("(checksum %zu)\n", sink);

    markdown::config::closeSettingsModule();
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}

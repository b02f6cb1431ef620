// The batch (sweep, read, convert with a template holding every macro,
// write; reports off) against what it cannot do without: a plain walk of
// the same tree, plain reads, the bare engine calls and plain writes of the
// same files, in the same run. Goal: ratio <= 1.15.
//
// The corpus is copied into a scratch tree: every *.md and *.md.gz
// (decompressed) under /usr/share/doc, then *.md under /usr/share and
// /usr/lib until there are at least 300 files. Texts the engine binding
// refuses, or releases on a stack of its own, are left out.
#include "BenchRounds.h"
#include "markdown/config/Config.h"
#include "markdown/convert/Batch.h"
#include "narv/io/PathScan.h"
#include "vorn/text/markdown/Markdown.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

// mkdio.h declares a function named markdown, which would clash with the
// program's namespace of that name; the bench never calls it.
#define markdown discount_markdown
extern "C" {
#include <mkdio.h>
}
#undef markdown

namespace fs = std::filesystem;

namespace {

constexpr std::size_t wantedFiles = 300;
constexpr std::size_t filesPerFolder = 40;
constexpr int rounds = 11;
constexpr double goal = 1.15;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string gunzip(const std::string& path) {
    std::string text;
    if (FILE* pipe = popen(("gzip -dc '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buffer[1 << 16];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            text.append(buffer, got);
        }
        pclose(pipe);
    }
    return text;
}

bool usable(const std::string& text) {
    return !text.empty() && std::count(text.begin(), text.end(), '\n') <= 50'000 &&
           text.size() <= vorn::text::markdown::maxTextBytes;
}

// Copies the corpus into source/NN/NNN-name.md; returns the file count.
std::size_t layOutCorpus(const std::string& source) {
    std::vector<std::string> found;
    std::set<fs::path> seen;
    const auto gather = [&](const char* root, std::vector<std::string> patterns) {
        narv::io::PathScan scan;
        scan.includePatterns = std::move(patterns);
        for (const auto& file : scan.sweep(root, true).files()) {
            std::error_code ec;
            if (seen.insert(fs::canonical(file.toString(), ec)).second && !ec) {
                found.push_back(file.toString());
            }
        }
    };
    gather("/usr/share/doc", {"*.md", "*.md.gz"});
    for (const char* more : {"/usr/share", "/usr/lib"}) {
        if (found.size() < wantedFiles) {
            gather(more, {"*.md"});
        }
    }
    std::size_t count = 0;
    std::size_t bytes = 0;
    for (const std::string& path : found) {
        const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
        const std::string text = gz ? gunzip(path) : slurp(path);
        if (!usable(text)) {
            continue;
        }
        const fs::path folder = fs::path(source) / std::to_string(count / filesPerFolder);
        fs::create_directories(folder);
        const std::string name = fs::path(gz ? path.substr(0, path.size() - 3) : path).stem().string();
        std::ofstream(folder / (std::to_string(count) + "-" + name + ".md"), std::ios::binary) << text;
        bytes += text.size();
        ++count;
    }
    std::cout << "corpus: " << count << " Markdown files, " << bytes / 1024 << " KiB\n";
    if (count < wantedFiles) {
        std::cout << "warning: fewer than " << wantedFiles << " files found\n";
    }
    return count;
}

// The plain way: walk with readdir, read with stdio, the engine's calls
// for body, header lines and table of contents, write with stdio.
std::size_t plainBatch(const std::string& folder, const std::string& destination, std::uint32_t flags,
                       bool toc) {
    std::size_t total = 0;
    DIR* dir = opendir(folder.c_str());
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] == '.') {
            continue;
        }
        const std::string path = folder + "/" + name;
        if (entry->d_type == DT_DIR) {
            folders.push_back(path);
            continue;
        }
        FILE* in = std::fopen(path.c_str(), "rb");
        std::string text;
        char buffer[1 << 16];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
            text.append(buffer, got);
        }
        std::fclose(in);
        MMIOT* doc = mkd_string(text.c_str(), static_cast<int>(text.size()), flags);
        mkd_compile(doc, flags);
        char* body = nullptr;
        const int size = mkd_document(doc, &body);
        total += (mkd_doc_title(doc) != nullptr) + (mkd_doc_date(doc) != nullptr) +
                 (mkd_doc_author(doc) != nullptr);
        FILE* out = std::fopen((destination + "/" + name.substr(0, name.rfind('.')) + ".html").c_str(), "wb");
        std::fwrite(body, 1, static_cast<std::size_t>(size), out);
        if (toc) {
            char* table = nullptr;
            const int tableSize = mkd_toc(doc, &table);
            if (tableSize > 0) {
                std::fwrite(table, 1, static_cast<std::size_t>(tableSize), out);
            }
        }
        std::fclose(out);
        mkd_cleanup(doc);
        total += static_cast<std::size_t>(size);
    }
    closedir(dir);
    for (const std::string& sub : folders) {
        total += plainBatch(sub, destination, flags, toc);
    }
    return total;
}

} // namespace

int main() {
    char scratch[] = "/tmp/batch-bench-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        std::cerr << "cannot make a scratch folder\n";
        return 1;
    }
    const std::string root = scratch;
    const std::string source = root + "/source";
    const std::string batchOut = root + "/batch-out";
    const std::string plainOut = root + "/plain-out";
    const std::string templateFile = root + "/template.html";
    fs::create_directories(batchOut);
    fs::create_directories(plainOut);
    std::ofstream(templateFile) << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                   "<meta name=\"generator\" content=\"%%generator\">\n"
                                   "<meta name=\"author\" content=\"%%author\">\n"
                                   "<meta name=\"date\" content=\"%%date\">\n<title>%%title</title>\n"
                                   "</head>\n<body>\n%%toc\n%%body\n</body>\n</html>\n";
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    markdown::config::initSettingsModule();
    const std::size_t files = layOutCorpus(source);

    auto& store = markdown::config::config().getStore();
    store.setValue("sourceDirectory", source);
    store.setValue("destinationDirectory", batchOut);
    store.setValue("fileNameFilter", std::string("*.md"));
    store.setValue("timeModifiedFilter", std::string("all"));
    store.setValue("templateFile", templateFile);
    const std::uint32_t flagWord = markdown::config::config().flagMask();
    const bool toc = (flagWord & markdown::config::mkdTocBit) != 0;
    const std::uint32_t flags = vorn::text::markdown::engineFlags(flagWord);

    std::size_t sink = 0;
    markdown::convert::Batch batch([&](const std::string& text, bool isInfo, std::uint32_t) {
        sink += text.size();
        return isInfo;
    });
    const bench::Medians medians = bench::alternate(
        rounds, [&] { batch.convertAll(); }, [&] { sink += plainBatch(source, plainOut, flags, toc); });
    std::printf("batch:            median %.2f ms per run of %zu files (%d runs)\n", medians.measuredMs,
                files, rounds);
    std::printf("plain + engine:   median %.2f ms per run\n", medians.referenceMs);
    bench::printRatio(medians, goal);
    std::printf("(checksum %zu)\n", sink);

    markdown::config::closeSettingsModule();
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

// A recursive sweep with name patterns only over a generated tree of
// 100 000 files, against find(1) with the same name test over the same
// tree, in the same run. Goal: ratio <= 1.5. With patterns alone the sweep
// reads no file's metadata, as find does not.
#include "BenchRounds.h"
#include "narv/io/PathScan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The generated tree holds 100 × 10 = 1000 leaf folders of 100 files each, so 100 000 files; the
// printed folder count, 100 × (10 + 1) = 1100, also counts the top folders.
constexpr int topFolders = 100;
constexpr int subFolders = 10;
constexpr int filesPerFolder = 100;
constexpr int rounds = 9;
constexpr double goal = 1.5;

// root/tNN/sNN/fileNNN.ext; one file in ten is Markdown, in mixed case.
void generate(const std::string& root) {
    // The file number modulo 10 picks the ending, so each folder repeats these ten in turn; under
    // a case-blind test, ".md", ".MD" and ".markdown" match, which gives 3 in 10 files, or 30 000
    // in all.
    const char* endings[] = {".md", ".txt", ".html", ".MD", ".c", ".h", ".markdown", ".png", ".json", ".txt"};
    for (int top = 0; top < topFolders; ++top) {
        for (int sub = 0; sub < subFolders; ++sub) {
            const std::string folder = root + "/t" + std::to_string(top) + "/s" + std::to_string(sub);
            fs::create_directories(folder);
            // Each file is created relative to the open folder handle, so the kernel does not
            // resolve the full path again for every one of the 100 files.
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            for (int file = 0; file < filesPerFolder; ++file) {
                const std::string name = "file" + std::to_string(file) + endings[file % 10];
                ::close(::openat(fd, name.c_str(), O_WRONLY | O_CREAT, 0644));
            }
            ::close(fd);
        }
    }
}

std::size_t sweep(const std::string& root) {
    narv::io::PathScan scan;
    scan.includePatterns = {"*.md", "*.markdown"};
    // The result is the number of files the scan keeps, which is compared with find's line count.
    return scan.sweep(root, true).files().size();
}

std::size_t find(const std::string& root) {
    std::size_t lines = 0;
    // The root is wrapped in single quotes for the shell. Without an action, find prints every
    // path that passes either -iname test, one per line.
    const std::string command = "find '" + root + "' -iname '*.md' -o -iname '*.markdown'";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[1 << 16];
        // Only newline bytes are counted, so a line split across two 64 KB reads is still counted
        // once. If popen fails, the count stays 0.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            lines += static_cast<std::size_t>(std::count(buffer, buffer + got, '\n'));
        }
        pclose(pipe);
    }
    return lines;
}

} // namespace

int main() {
    char scratch[] = "/tmp/sweep-bench-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        std::cerr << "cannot make a scratch folder\n";
        return 1;
    }
    const std::string root = scratch;
    generate(root);

    std::size_t swept = 0;
    std::size_t found = 0;
    // The closures store the latest counts, which are read after all rounds.
    const bench::Rounds timings = bench::alternate(
        rounds, [&] { swept = sweep(root); }, [&] { found = find(root); });
    std::printf("tree: %d files in %d folders\n", topFolders * subFolders * filesPerFolder,
                topFolders * (subFolders + 1));
    std::printf("sweep: median %.2f ms, %zu files matched (%d runs)\n", timings.measuredMs(), swept, rounds);
    std::printf("find:  median %.2f ms, %zu files matched\n", timings.referenceMs(), found);
    bench::printRatios("sweep / find", timings.ratios(), goal);
    // A differing count means the two timings did not cover the same work.
    if (swept != found) {
        std::printf("warning: the two disagree on the number of matches\n");
    }

    // This overload reports a failed removal through ec rather than throwing.
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

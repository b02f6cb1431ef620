// The batch (sweep, read, convert with a template holding every macro,
// write; reports to a counter) against a plain program doing the same work:
// a readdir walk with the same name filter, plain reads, the bare engine
// calls, the same six macro passes over the same template, and the same
// outputs written the same way (a new file renamed over the output), in the
// same run. Goals: ratio <= 1.15 on the real corpus (each file twice, under
// two names), <= 2.0 on 10 000 files of 1 KB, in wall-clock and in
// processor time. The batch runs on the process's main thread, as in the
// program, and hands each document to the engine's process, which has
// released it before convertDocument returns; the plain program runs on a
// thread with a stack large enough for long texts, started for its turn.
// Each turn's whole work is timed: the wall clock, and the processor time of
// the benchmark's process and of the engine's process together (while the
// plain program works, the engine's process waits). Usage: BatchBench
// [rounds] (default 11).
//
// The files lie in folders of 20 (corpus) or 100. The two sides take turns
// folder by folder (bench::alternateByPart), each converting one folder per
// turn, so that the machine's drift falls on both alike. Every round writes
// into fresh empty folders, after a sync(). The two sides' outputs of the
// last round are compared byte for byte: if they differ, the reference is
// not doing the batch's work and no verdict is given.
#include "BenchCorpus.h"
#include "BenchRounds.h"
#include "markdown/config/Config.h"
#include "markdown/convert/Batch.h"
#include "markdown/convert/Convert.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int defaultRounds = 11;
// Files per folder: the corpus's texts differ in size a thousandfold, so its
// folders are smaller, to give the turns as many parts.
constexpr std::size_t corpusFilesPerFolder = 20;
constexpr std::size_t smallFilesPerFolder = 100;
constexpr int smallFiles = 10'000;
constexpr double corpusGoal = 1.15;
// Each document is handed to the engine's process and waited for: the
// program never runs the engine itself. On files of 1 KB that exchange is a
// large part of the work.
constexpr double smallGoal = 2.0;

const std::string templateText = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                 "<meta name=\"generator\" content=\"%%generator\">\n"
                                 "<meta name=\"author\" content=\"%%author\">\n"
                                 "<meta name=\"date\" content=\"%%date\">\n<title>%%title</title>\n"
                                 "</head>\n<body>\n%%toc\n%%body\n</body>\n</html>\n";

// A note of exactly 1024 bytes: header lines, headings, a list, inline
// markup and a paragraph.
std::string smallDocument(int number) {
    const std::string n = std::to_string(number);
    std::string text = "% Note " + n + "\n% Bench\n% today\n\n# Note " + n +
                       "\n\nSome *emphasis*, some `code` and a [link](https://example.org/" + n +
                       ").\n\n- one\n- two\n- three\n\n## Details\n\n";
    while (text.size() < 1023) {
        text += "Words of paragraph " + n + " run on. ";
    }
    text.resize(1023);
    return text + "\n";
}

// source/NN/name.md for each document; returns the bytes written.
std::size_t layOut(const std::string& source, const std::vector<bench::Document>& documents,
                   std::size_t filesPerFolder) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const fs::path folder = fs::path(source) / std::to_string(i / filesPerFolder);
        fs::create_directories(folder);
        std::ofstream(folder / (documents[i].name + ".md"), std::ios::binary) << documents[i].text;
        bytes += documents[i].text.size();
    }
    return bytes;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR) {
            return false;
        }
        bytes.remove_prefix(written < 0 ? 0 : static_cast<std::size_t>(written));
    }
    return true;
}

// The plain program. Its buffers live across the files of a run, as a C
// loop's would.
class PlainBatch {
public:
    PlainBatch(std::string templateFile, std::size_t& sink)
        : templateFile_(std::move(templateFile)), sink_(sink) {}

    void run(const std::string& source, const std::string& destination) {
        const auto& settings = markdown::config::config();
        flagWord_ = settings.flagMask();
        headers_ = !settings.mkdNoheader();
        tocSetting_ = settings.mkdToc();
        template_ = bench::readFile(templateFile_);
        generator_ = markdown::config::generatorText();
        destination_ = destination;
        walk(source);
    }

private:
    void walk(const std::string& folder) {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) {
            throw std::runtime_error("cannot open " + folder);
        }
        std::vector<std::string> folders;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            if (entry->d_type == DT_DIR) {
                folders.push_back(folder + "/" + name);
            } else if (fnmatch("*.md", name.c_str(), 0) == 0) {
                convert(folder + "/" + name, name);
            }
        }
        closedir(dir);
        for (const std::string& sub : folders) {
            walk(sub);
        }
    }

    void convert(const std::string& path, const std::string& name) {
        read(path);
        using namespace markdown::convert;
        const bool tocWanted = tocSetting_ && (text_.find(tocMacro) != std::string::npos ||
                                               template_.find(tocMacro) != std::string::npos);
        const std::uint32_t flags = tocWanted ? flagWord_ : flagWord_ & ~markdown::config::mkdTocBit;
        bench::BareDocument doc(text_, vorn::text::markdown::engineFlags(flags));
        const std::string_view body = doc.body();
        result_.assign(template_.empty() ? body : std::string_view(template_));
        pass(bodyMacro, body);
        if (headers_) {
            pass(titleMacro, doc.title());
            pass(dateMacro, doc.date());
            pass(authorMacro, doc.author());
        }
        if (tocWanted) {
            pass(tocMacro, doc.toc());
        }
        pass(generatorMacro, generator_);
        write(destination_ + "/" + name.substr(0, name.rfind('.')) + ".html");
    }

    void read(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            throw std::runtime_error("cannot read " + path);
        }
        text_.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        for (ssize_t n; got < text_.size() && (n = ::read(fd, text_.data() + got, text_.size() - got)) > 0;) {
            got += static_cast<std::size_t>(n);
        }
        text_.resize(got);
        ::close(fd);
    }

    // One macro over the result: every occurrence without a backquote right
    // before or after it is replaced; the replacement is not searched.
    void pass(std::string_view macro, std::string_view value) {
        std::size_t found = result_.find(macro);
        if (found == std::string::npos) {
            return;
        }
        other_.clear();
        std::size_t pos = 0;
        for (; found != std::string::npos; found = result_.find(macro, pos)) {
            other_.append(result_, pos, found - pos);
            const std::size_t after = found + macro.size();
            const bool guarded =
                (found > 0 && result_[found - 1] == '`') || (after < result_.size() && result_[after] == '`');
            other_.append(guarded ? macro : value);
            pos = after;
        }
        other_.append(result_, pos);
        result_.swap(other_);
    }

    void write(const std::string& output) {
        const std::string temporary = output + ".new";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || !writeAll(fd, result_) || ::close(fd) != 0 ||
            ::rename(temporary.c_str(), output.c_str()) != 0) {
            throw std::runtime_error("cannot write " + output);
        }
        sink_ += ("Saved to " + output).size();
    }

    std::string templateFile_;
    std::size_t& sink_;
    std::uint32_t flagWord_ = 0;
    bool headers_ = true;
    bool tocSetting_ = false;
    std::string template_;
    std::string generator_;
    std::string destination_;
    std::string text_;
    std::string result_;
    std::string other_;
};

// Empty when the two folders hold the same names with the same bytes;
// otherwise the first difference.
std::string difference(const std::string& ours, const std::string& theirs) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(ours)) {
        const fs::path other = fs::path(theirs) / entry.path().filename();
        if (!fs::exists(other) || bench::readFile(entry.path()) != bench::readFile(other)) {
            return entry.path().filename().string();
        }
        ++count;
    }
    const auto theirCount =
        static_cast<std::size_t>(std::distance(fs::directory_iterator(theirs), fs::directory_iterator()));
    return count == theirCount ? std::string() : "the number of outputs";
}

// True when the set met its goals.
bool measure(const std::string& name, const std::string& root, const std::vector<bench::Document>& documents,
             std::size_t filesPerFolder, const std::string& templateFile, int rounds, double goal) {
    const std::string source = root + "/source";
    const std::size_t bytes = layOut(source, documents, filesPerFolder);
    auto& store = markdown::config::config().getStore();

    std::size_t sink = 0;
    markdown::convert::Batch batch([&](const std::string& text, bool isInfo, std::uint32_t) {
        sink += text.size();
        return isInfo;
    });
    PlainBatch plain(templateFile, sink);
    const std::string batchOut = root + "/batch-out";
    const std::string plainOut = root + "/plain-out";
    const std::size_t folders = (documents.size() + filesPerFolder - 1) / filesPerFolder;
    const auto folder = [&](std::size_t part) { return source + "/" + std::to_string(part); };
    const bench::Rounds timings = bench::alternateByPart(
        rounds, folders,
        [&](std::size_t part) {
            store.setValue("sourceDirectory", folder(part));
            batch.convertAll();
        },
        [&](std::size_t part) { bench::onLargeStack([&] { plain.run(folder(part), plainOut); }); },
        [&] {
            for (const std::string& out : {batchOut, plainOut}) {
                fs::remove_all(out);
                fs::create_directories(out);
            }
            store.setValue("destinationDirectory", batchOut);
            sync();
        });

    std::printf("%s: %zu files, %zu KiB\n", name.c_str(), documents.size(), bytes / 1024);
    std::printf(
        "  batch: median %.2f ms (%.2f ms processor); plain program: median %.2f ms (%.2f ms processor)"
        " (checksum %zu)\n",
        timings.measuredMs(), timings.measuredCpuMs(), timings.referenceMs(), timings.referenceCpuMs(), sink);
    const std::string differs = difference(batchOut, plainOut);
    if (!differs.empty()) {
        std::printf("  the outputs differ (%s): the reference does not do the batch's work; no verdict\n",
                    differs.c_str());
        return false;
    }
    const bool wall = bench::printRatios("  " + name + ", batch / plain, wall clock", timings.ratios(), goal);
    const bool cpu =
        bench::printRatios("  " + name + ", batch / plain, processor", timings.cpuRatios(), goal);
    fs::remove_all(root);
    return wall && cpu;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultRounds;
    char scratch[] = "/tmp/batch-bench-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        std::cerr << "cannot make a scratch folder\n";
        return 1;
    }
    const std::string root = scratch;
    const std::string templateFile = root + "/template.html";
    std::ofstream(templateFile, std::ios::binary) << templateText;
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    markdown::config::initSettingsModule();
    auto& store = markdown::config::config().getStore();
    store.setValue("fileNameFilter", std::string("*.md"));
    store.setValue("timeModifiedFilter", std::string("all"));
    store.setValue("templateFile", templateFile);

    int status = 0;
    try {
        // The engine's process starts with the first conversion; its
        // processor time counts from then on.
        (void)markdown::convert::convertDocument("start", "");
        if (!bench::engineProcessWatched()) {
            throw std::runtime_error("no engine's process (pellora-engine) to watch");
        }
        std::vector<bench::Document> small;
        for (int i = 0; i < smallFiles; ++i) {
            small.push_back({"note-" + std::to_string(i), smallDocument(i)});
        }
        // The corpus twice over, each file under a second name too: one pass
        // over it varies by a tenth from round to round on a virtual machine,
        // and a round's ratio should not be one pass's luck.
        std::vector<bench::Document> corpus = bench::realDocuments();
        const std::size_t distinct = corpus.size();
        for (std::size_t i = 0; i < distinct; ++i) {
            corpus.push_back({corpus[i].name + "-again", corpus[i].text});
        }
        bool allMet = true;
        allMet = measure("corpus, twice", root + "/corpus", corpus, corpusFilesPerFolder, templateFile,
                         rounds, corpusGoal) &&
                 allMet;
        std::fflush(stdout);
        allMet = measure("1 KB files", root + "/small", small, smallFilesPerFolder, templateFile, rounds,
                         smallGoal) &&
                 allMet;
        std::printf("goals %s\n", allMet ? "all met" : "not all met (or no verdict)");
    } catch (const std::exception& e) {
        std::cerr << "BatchBench: " << e.what() << "\n";
        status = 1;
    }

    markdown::config::closeSettingsModule();
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
}

// What the conversion benchmarks feed the program and their references:
// real Markdown documents found on this machine, documents made from them
// (long ones), a heading-heavy one, and the bare engine calls.
//
// The real corpus is every *.md and *.md.gz (decompressed) under
// /usr/share/doc; when that gives fewer than 300 files, *.md files under
// /usr/share and /usr/lib are added. Only texts that the engine binding
// refuses (nested too deeply, too many lines) and empty ones are left out.
#pragma once

#include "BenchRounds.h"
#include "markdown/config/Config.h"
#include "narv/io/PathScan.h"
#include "vorn/text/markdown/Markdown.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// mkdio.h declares a function named markdown, which would clash with the
// program's namespace of that name; the benchmarks never call it.
#define markdown discount_markdown
extern "C" {
#include <mkdio.h>
}
#undef markdown

namespace bench {

struct Document {
    std::string name; // letters, digits, '-' and '_' only
    std::string text;
};

inline std::size_t lineCount(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

inline bool bindingTakes(std::string_view text) {
    return !text.empty() && text.size() <= vorn::text::markdown::maxTextBytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string gunzip(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    quoted += "'";
    std::string text;
    if (FILE* pipe = popen(("gzip -dc " + quoted + " 2>/dev/null").c_str(), "r")) {
        char buffer[1 << 16];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            text.append(buffer, got);
        }
        pclose(pipe);
    }
    return text;
}

inline std::vector<Document> realDocuments(std::size_t wanted = 300) {
    std::vector<std::string> found;
    std::set<std::filesystem::path> seen;
    const auto gather = [&](const char* root, std::vector<std::string> patterns) {
        narv::io::PathScan scan;
        scan.includePatterns = std::move(patterns);
        for (const auto& file : scan.sweep(root, true).files()) {
            std::error_code ec;
            const auto canonical = std::filesystem::canonical(file.toString(), ec);
            if (!ec && seen.insert(canonical).second) {
                found.push_back(file.toString());
            }
        }
    };
    gather("/usr/share/doc", {"*.md", "*.md.gz"});
    for (const char* more : {"/usr/share", "/usr/lib"}) {
        if (found.size() < wanted) {
            gather(more, {"*.md"});
        }
    }
    std::vector<Document> documents;
    std::size_t bytes = 0;
    std::size_t skipped = 0;
    for (const std::string& path : found) {
        const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
        std::string text = gz ? gunzip(path) : readFile(path);
        if (!bindingTakes(text)) {
            ++skipped;
            continue;
        }
        std::string name = std::filesystem::path(gz ? path.substr(0, path.size() - 3) : path).stem().string();
        for (char& c : name) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-') {
                c = '_';
            }
        }
        bytes += text.size();
        documents.push_back({std::to_string(documents.size()) + "-" + name, std::move(text)});
    }
    std::cout << "corpus: " << documents.size() << " Markdown files, " << bytes / 1024 << " KiB (" << skipped
              << " empty or refused by the binding left out)\n";
    if (documents.size() < wanted) {
        std::cout << "warning: fewer than " << wanted << " files found\n";
    }
    return documents;
}

// The corpus's texts one after the other, blank lines between them, until
// the result has at least minLines lines and minBytes bytes.
inline std::string concatenated(const std::vector<Document>& corpus, std::size_t minLines,
                                std::size_t minBytes) {
    std::string text;
    std::size_t lines = 0;
    while (!corpus.empty() && (lines < minLines || text.size() < minBytes)) {
        for (const Document& document : corpus) {
            text += document.text;
            text += "\n\n";
            lines += lineCount(document.text) + 1;
            if (lines >= minLines && text.size() >= minBytes) {
                break;
            }
        }
    }
    return text;
}

// Headings of three levels, each with a one-line paragraph: the table of
// contents and the headings' ids dominate.
inline std::string headingHeavy(int sections) {
    std::string text = "% Headings\n% Bench\n% today\n\n";
    for (int i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        text +=
            std::string(static_cast<std::size_t>(1 + i % 3), '#') + " Section " + n + " *of* the `guide`\n\n";
        text += "Paragraph " + n + " with a [link](https://example.org/" + n + ").\n\n";
    }
    return text;
}

// The texts the conversion benchmarks know by name: "corpus" (the real
// documents), "50000" (one document of them just over 50 000 lines), "50mb"
// (one of 50 MB), "heading" (a heading-heavy one), "small" (1 000 texts of
// 1 KB). Throws for any other name.
inline std::vector<std::string> namedTexts(const std::string& name, const std::vector<Document>& corpus) {
    if (name == "corpus") {
        std::vector<std::string> texts;
        for (const Document& document : corpus) {
            texts.push_back(document.text);
        }
        return texts;
    }
    if (name == "50000") {
        return {concatenated(corpus, 50'001, 0)};
    }
    if (name == "50mb") {
        return {concatenated(corpus, 0, std::size_t{50} << 20)};
    }
    if (name == "heading") {
        return {headingHeavy(10'000)};
    }
    if (name == "small") {
        if (corpus.empty()) {
            throw std::runtime_error("no corpus to take texts of 1 KB from");
        }
        return std::vector<std::string>(1000, corpus.front().text.substr(0, 1000));
    }
    throw std::runtime_error("no set of texts named \"" + name + "\" (corpus, 50000, 50mb, heading, small)");
}

// Runs work on a new thread, and waits for it, whose stack holds the
// engine's calls on the benchmarks' texts: the bare calls need it for long
// texts, as the engine's process has it on its main thread.
template <class Work> void onLargeStack(Work&& work) {
    struct Call {
        Work& work;
        std::exception_ptr failure;
        static void* run(void* given) {
            auto* call = static_cast<Call*>(given);
            try {
                call->work();
            } catch (...) {
                call->failure = std::current_exception();
            }
            return nullptr;
        }
    } call{work, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::size_t{1} << 30);
    pthread_t thread;
    const bool ran = pthread_create(&thread, &attributes, &Call::run, &call) == 0;
    pthread_attr_destroy(&attributes);
    if (!ran) {
        throw std::runtime_error("no thread with a large stack");
    }
    pthread_join(thread, nullptr);
    if (call.failure) {
        std::rethrow_exception(call.failure);
    }
}

// The engine's calls for one text, as a program without the binding would
// make them: the text read (through a stream when it holds the byte 0xFF,
// which mkd_string takes for its end), compiled, then asked for its parts.
class BareDocument {
public:
    BareDocument(std::string_view text, std::uint32_t engineFlags) {
        if (text.find('\xFF') == std::string_view::npos) {
            doc_ = mkd_string(text.data(), static_cast<int>(text.size()), engineFlags);
        } else if (FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r")) {
            doc_ = mkd_in(in, engineFlags);
            std::fclose(in);
        }
        if (doc_ == nullptr || mkd_compile(doc_, engineFlags) == 0) {
            throw std::runtime_error("the engine refused a text");
        }
    }
    ~BareDocument() {
        std::free(toc_);
        mkd_cleanup(doc_);
    }
    BareDocument(const BareDocument&) = delete;
    BareDocument& operator=(const BareDocument&) = delete;

    std::string_view body() {
        char* html = nullptr;
        const int size = mkd_document(doc_, &html);
        return size > 0 ? std::string_view(html, static_cast<std::size_t>(size)) : std::string_view();
    }
    std::string_view title() { return orEmpty(mkd_doc_title(doc_)); }
    std::string_view date() { return orEmpty(mkd_doc_date(doc_)); }
    std::string_view author() { return orEmpty(mkd_doc_author(doc_)); }
    std::string_view toc() {
        const int size = mkd_toc(doc_, &toc_);
        return size > 0 ? std::string_view(toc_, static_cast<std::size_t>(size)) : std::string_view();
    }

private:
    static std::string_view orEmpty(const char* text) { return text != nullptr ? text : std::string_view(); }

    MMIOT* doc_ = nullptr;
    char* toc_ = nullptr;
};

// Like the program's default template: every macro once.
inline const std::string documentTemplate =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"generator\" content=\"%%generator\">\n"
    "<meta name=\"author\" content=\"%%author\">\n"
    "<meta name=\"date\" content=\"%%date\">\n<title>%%title</title>\n</head>\n"
    "<body>\n%%toc\n%%body\n</body>\n</html>\n";

// The program's settings, the defaults (the table of contents on), from a
// scratch data folder that lives as long as this object.
class ScratchSettings {
public:
    ScratchSettings() {
        if (mkdtemp(folder_) == nullptr) {
            throw std::runtime_error("cannot make a scratch data folder");
        }
        setenv("XDG_DATA_HOME", folder_, 1);
        markdown::config::initSettingsModule();
        const std::uint32_t flags = markdown::config::config().flagMask();
        toc = (flags & markdown::config::mkdTocBit) != 0;
        headers = (flags & markdown::config::mkdNoheaderBit) == 0;
        engineFlags = vorn::text::markdown::engineFlags(flags);
        this->flags = flags;
    }
    ~ScratchSettings() {
        markdown::config::closeSettingsModule();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    ScratchSettings(const ScratchSettings&) = delete;
    ScratchSettings& operator=(const ScratchSettings&) = delete;

    std::string folder() const { return folder_; }

    bool toc = false;
    bool headers = true;
    std::uint32_t engineFlags = 0;
    std::uint32_t flags = 0;

private:
    char folder_[32] = "/tmp/convert-bench-XXXXXX";
};

// What the binding asks of the engine for one conversion with the
// template: read, compile, body, the three header lines, the table.
inline std::size_t bareConversion(const std::string& text, const ScratchSettings& settings) {
    BareDocument doc(text, settings.engineFlags);
    std::size_t total = doc.body().size();
    if (settings.headers) {
        total += doc.title().size() + doc.date().size() + doc.author().size();
    }
    if (settings.toc) {
        total += doc.toc().size();
    }
    return total;
}

} // namespace bench

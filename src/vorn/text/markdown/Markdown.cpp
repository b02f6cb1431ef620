#include "vorn/text/markdown/Markdown.h"

#include "vorn/text/markdown/EngineMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

extern "C" {
#include <mkdio.h>
}

namespace vorn::text::markdown {

namespace {

// A copy of an engine buffer; none for the engine's -1.
std::optional<std::string> copyOf(const char* bytes, int length) {
    if (length < 0) {
        return std::nullopt;
    }
    return length == 0 ? std::string() : std::string(bytes, static_cast<std::size_t>(length));
}

// mkd_toc and mkd_css hand over a buffer of their own: copy it, then free it.
std::optional<std::string> takeBuffer(char* bytes, int length) {
    const std::unique_ptr<char, decltype(&std::free)> owned(bytes, &std::free);
    return copyOf(bytes, length);
}

// The engine sets up its tables lazily in its first compile, unguarded:
// do it once, before any second thread can convert.
void initializeEngine() {
    static std::once_flag once;
    std::call_once(once, [] { mkd_initialize(); });
}

std::string bindingError(std::string_view message) {
    std::string text(Markdown::className);
    text += ' ';
    text += message;
    return text;
}

} // namespace

namespace {

// The installed engine's flag for a switch. discount 2 renumbered the flags
// above 0x80 and emits id attributes on the headings of a table of contents
// only with MKD_IDANCHOR.
constexpr mkd_flag_t engineFlagOf(std::uint32_t bit) noexcept {
    switch (bit) {
    case flagNolinks:
        return MKD_NOLINKS;
    case flagNoimage:
        return MKD_NOIMAGE;
    case flagNopants:
        return MKD_NOPANTS;
    case flagNohtml:
        return MKD_NOHTML;
    case flagStrict:
        return MKD_STRICT;
    case flagTagtext:
        return MKD_TAGTEXT;
    case flagNoExt:
        return MKD_NO_EXT;
    case flagCdata:
        return MKD_CDATA;
    case flagNoheader:
        return MKD_NOHEADER;
    case flagTabstop:
        return MKD_TABSTOP;
    case flagToc:
        return MKD_TOC | MKD_IDANCHOR;
    default:
        return 0;
    }
}

} // namespace

static_assert(std::all_of(engineSwitches.begin(), engineSwitches.end(),
                          [](const EngineSwitch& row) { return engineFlagOf(row.bit) != 0; }),
              "every engine switch has a flag of the engine");

std::uint32_t engineFlags(std::uint32_t flags) noexcept {
    std::uint32_t engine = 0;
    for (const EngineSwitch& row : engineSwitches) {
        if ((flags & row.bit) != 0) {
            engine |= engineFlagOf(row.bit);
        }
    }
    return engine;
}

void runEngine(std::size_t textBytes, std::function<void()> work) {
    if (textBytes > maxTextBytes) {
        throw MarkdownException(bindingError("text longer than " + std::to_string(maxTextBytes) + " bytes"));
    }
    // Shared: work given up outlives this call.
    auto failure = std::make_shared<std::exception_ptr>();
    const EngineRun run = runOnEngine(textBytes, [work = std::move(work), failure] {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    switch (run) {
    case EngineRun::done:
        if (*failure) {
            std::rethrow_exception(*failure);
        }
        return;
    case EngineRun::givenUp:
        throw MarkdownException(bindingError("gave up waiting for the engine: the program is ending"));
    case EngineRun::noThread:
        break;
    }
    throw MarkdownException(bindingError("no thread for the engine with a stack for a text of " +
                                         std::to_string(textBytes) + " bytes"));
}

Markdown::Markdown(std::string_view text, std::uint32_t flags) : flags_(flags) {
    parse(text);
}

Markdown::~Markdown() {
    mkd_cleanup(document_);
}

void Markdown::error(std::string_view message) const {
    throw MarkdownException(bindingError(message));
}

void Markdown::parse(std::string_view text) {
    // Off the engine's threads the room is 0: even an empty text is refused.
    if (engineTextRoom() == 0 || text.size() > engineTextRoom()) {
        error("text of " + std::to_string(text.size()) + " bytes outside an engine thread with room for it");
    }
    // Memory check: a text the engine would need more memory for than the
    // process can be given is refused before the engine runs (EngineMemory.h).
    if (const auto refusal = engineMemoryRefusal(text)) {
        error(*refusal);
    }
    initializeEngine();
    const mkd_flag_t flags = engineFlags(flags_);
    if (text.find('\xFF') == std::string_view::npos) {
        document_ = mkd_string(text.data(), static_cast<int>(text.size()), flags);
    } else {
        // mkd_string reads the byte 0xFF as the end of the text and drops
        // the rest; the stream reader hands every byte over.
        FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        if (in != nullptr) {
            document_ = mkd_in(in, flags);
            std::fclose(in);
        }
    }
    if (document_ == nullptr) {
        error("mkd_string falied");
    }
}

void Markdown::compile() {
    if (compiled_) {
        return;
    }
    if (mkd_compile(document_, engineFlags(flags_)) == 0) {
        error("mkd_compile failed");
    }
    compiled_ = true;
}

std::optional<std::string> Markdown::body() {
    const std::optional<std::string_view> found = bodyView();
    if (!found) {
        return std::nullopt;
    }
    return std::string(*found);
}

std::optional<std::string_view> Markdown::bodyView() {
    compile();
    char* bytes = nullptr;
    const int length = mkd_document(document_, &bytes);
    if (length < 0) {
        html_.reset();
    } else {
        html_.emplace(bytes, static_cast<std::size_t>(length));
    }
    return html_;
}

Markdown& Markdown::setBase(const std::string& url) {
    // The engine keeps the pointer, so the text lives as long as the
    // document; it never writes through it.
    base_ = url;
    mkd_basename(document_, base_.data());
    return *this;
}

std::optional<std::string_view> Markdown::headerLine(char* (*line)(void*)) {
    if ((flags_ & flagNoheader) != 0) {
        return std::nullopt;
    }
    compile();
    const char* text = line(document_);
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string_view(text);
}

std::optional<std::string_view> Markdown::title() {
    return headerLine(&mkd_doc_title);
}

std::optional<std::string_view> Markdown::author() {
    return headerLine(&mkd_doc_author);
}

std::optional<std::string_view> Markdown::date() {
    return headerLine(&mkd_doc_date);
}

std::optional<std::string> Markdown::toc() {
    if ((flags_ & flagToc) == 0) {
        return std::nullopt;
    }
    compile();
    char* bytes = nullptr;
    const int length = mkd_toc(document_, &bytes);
    // The table is the caller's to free; the body's buffer stays the engine's.
    return takeBuffer(bytes, length);
}

std::optional<std::string> Markdown::css() {
    compile();
    char* bytes = nullptr;
    const int length = mkd_css(document_, &bytes);
    return takeBuffer(bytes, length);
}

} // namespace vorn::text::markdown

#include "vorn/text/markdown/Markdown.h"

#include "narv/sys/LargeStack.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The stack of a document's thread. The engine recurses as deep as the text
// nests, and the depth any text can reach is bounded by its length: each
// level takes at least one byte. Measured with discount 2.2.7 (compile,
// body, table of contents and release, on a stack filled with a pattern;
// bench/EngineStack.cpp), in stack bytes per byte of text:
//   a run of '>' (one block quote per byte)            224
//   runs of "- >" or ">- " (a list and a quote)         149
//   runs of ">\r", "- ", "+ ", "* ", "> - ", ">\t"      112
//   runs of "1. "                                       75
//   runs of "-   "                                      56
//   runs of '*' or '_' around a word (emphasis)         28
//   runs of "12345678901. " (long ordinals)             17
//   lines of one word (the release, per line)            6
//   headings with a table of contents                    4
//   brackets, links, images, code spans, tables, HTML    under 2
// Costs are linear: 10 000, 40 000 and 100 000 levels give the same figure.
// Twice the worst of these, plus a margin for the calls' fixed frames (the
// deepest of them under 10 KB), holds every text of up to maxTextBytes: at
// most 64 GiB of address space, of which only the touched pages cost memory.
constexpr std::size_t stackBytesPerTextByte = 512;
constexpr std::size_t stackMarginBytes = std::size_t{8} << 20;
static_assert(maxTextBytes <= (SIZE_MAX - stackMarginBytes) / stackBytesPerTextByte);
static_assert(maxTextBytes <= static_cast<std::size_t>(INT_MAX)); // the engine's lengths are ints

std::size_t stackFor(std::size_t textBytes) {
    return textBytes * stackBytesPerTextByte + stackMarginBytes;
}

// A short text is converted on the caller's own stack when that has room
// for it by the same measure: handing a call to another thread and waking
// the caller afterwards costs more than converting such a text. Longer texts
// always go to a thread of their own, so that a window keeps its events
// coming meanwhile and the program can give them up when it ends. The
// engine's time grows with the square of the length for some texts (runs of
// '<', '[', '`' or "~~"): at this bound the worst of them measured take
// 13 ms, at twice it 54 ms, so the caller's thread never stalls visibly.
constexpr std::size_t callerStackTextBytes = std::size_t{4} << 10;
constexpr std::size_t callerStackMarginBytes = std::size_t{1} << 20;

bool fitsCallerStack(std::size_t textBytes) {
    return textBytes <= callerStackTextBytes &&
           narv::sys::stackRoomLeft() >= textBytes * stackBytesPerTextByte + callerStackMarginBytes;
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

// Everything an engine call touches: the engine's thread may still be at
// work on it after the Markdown object is gone.
struct Markdown::Document {
    MMIOT* document = nullptr;
    std::string text; // the text until the engine has read it
    std::string base; // the engine keeps a pointer to it
    mkd_flag_t flags = 0;
    // The header lines, read with the compile: one call fewer to wait for.
    char* title = nullptr;
    char* author = nullptr;
    char* date = nullptr;
    int compiled = 0; // what the compile gave
    // What the last read gave.
    int result = 0;
    char* bytes = nullptr;
    bool unread = true;
    // A table of contents made with the first body, for the toc() that
    // follows it: one call fewer to wait for. The engine's memory, freed
    // here.
    bool tocReady = false;
    int tocResult = 0;
    char* tocBytes = nullptr;

    // The text is read by the first call, not by a call of its own: one
    // call fewer to wait for. False when the engine made no document.
    static bool made(Document& d) {
        if (d.unread) {
            d.unread = false;
            read(d);
        }
        return d.document != nullptr;
    }
    static void read(Document& d) {
        const int length = static_cast<int>(d.text.size());
        if (d.text.find('\xFF') == std::string::npos) {
            d.document = mkd_string(d.text.data(), length, d.flags);
        } else {
            // mkd_string reads the byte 0xFF as the end of the text and drops
            // the rest; the stream reader hands every byte over.
            FILE* in = fmemopen(d.text.data(), d.text.size(), "r");
            if (in != nullptr) {
                d.document = mkd_in(in, d.flags);
                std::fclose(in);
            }
        }
        std::string().swap(d.text);
    }
    static void compile(Document& d) {
        if (!made(d)) {
            return;
        }
        d.compiled = mkd_compile(d.document, d.flags);
        if (d.compiled != 0) {
            d.title = mkd_doc_title(d.document);
            d.author = mkd_doc_author(d.document);
            d.date = mkd_doc_date(d.document);
        }
    }
    static void body(Document& d) { d.result = mkd_document(d.document, &d.bytes); }
    static void compileWithBody(Document& d) {
        compile(d);
        if (d.compiled != 0) {
            body(d);
        }
    }
    static void compileWithBodyAndToc(Document& d) {
        compileWithBody(d);
        if (d.compiled != 0) {
            d.tocResult = mkd_toc(d.document, &d.tocBytes);
            d.tocReady = true;
        }
    }
    static void toc(Document& d) { d.result = mkd_toc(d.document, &d.bytes); }
    static void css(Document& d) { d.result = mkd_css(d.document, &d.bytes); }
    static void setBase(Document& d) {
        if (made(d)) {
            mkd_basename(d.document, d.base.data());
        }
    }
    static void release(Document& d) {
        if (d.document != nullptr) {
            mkd_cleanup(d.document);
            d.document = nullptr;
        }
        if (d.tocReady) {
            std::free(d.tocBytes);
            d.tocReady = false;
        }
        std::string().swap(d.text);
    }
};

Markdown::Markdown(std::string_view text, std::uint32_t flags) : flags_(flags) {
    initializeEngine();
    parse(text);
}

Markdown::~Markdown() {
    close();
}

void Markdown::close() noexcept {
    if (document_ == nullptr) {
        return;
    }
    // Not waited for: the release runs on the engine's thread after the
    // calls handed to it before, given up or not.
    try {
        if (engine_ == nullptr) {
            if (fitsCallerStack(textBytes_)) {
                Document::release(*document_);
                return;
            }
            startEngine();
        }
        engine_->finish([document = document_] { Document::release(*document); });
    } catch (...) {
        // No memory or thread to hand the release over: leaking beats
        // freeing under the engine.
    }
}

void Markdown::startEngine() {
    engine_ = std::make_unique<EngineThread>(stackFor(textBytes_));
    if (!engine_->started()) {
        engine_.reset();
        error("no thread with a stack of " + std::to_string(stackFor(textBytes_)) + " bytes for the engine");
    }
}

void Markdown::error(std::string_view message) const {
    std::string text(className);
    text += ' ';
    text += message;
    throw MarkdownException(std::move(text));
}

void Markdown::onEngine(void (*step)(Document&)) {
    // Once a call has gone to a thread, every later one follows it there.
    if (engine_ == nullptr && fitsCallerStack(textBytes_)) {
        if (!engineWaitGoesOn()) {
            error("gave up waiting for the engine: the program is ending");
        }
        step(*document_);
    } else {
        if (engine_ == nullptr) {
            startEngine();
        }
        if (!engine_->run([document = document_, step] { step(*document); })) {
            error("gave up waiting for the engine: the program is ending");
        }
    }
    if (document_->document == nullptr) {
        error("mkd_string falied");
    }
}

void Markdown::parse(std::string_view text) {
    if (text.size() > maxTextBytes) {
        error("text longer than " + std::to_string(maxTextBytes) + " bytes");
    }
    // The text is copied: a call given up may run on after the caller's
    // text is gone.
    auto document = std::make_shared<Document>();
    document->text.assign(text);
    document->flags = engineFlags(flags_);
    textBytes_ = text.size();
    if (!fitsCallerStack(textBytes_)) {
        startEngine();
    }
    document_ = std::move(document);
}

void Markdown::compile() {
    if (!compiled_) {
        compileWith(Document::compile);
    }
}

void Markdown::compileWith(void (*step)(Document&)) {
    document_->flags = engineFlags(flags_);
    onEngine(step);
    if (document_->compiled == 0) {
        error("mkd_compile failed");
    }
    compiled_ = true;
}

std::optional<std::string> Markdown::body() {
    // A first body is asked for with the compile: one call fewer to wait for.
    compileWith(compiled_ ? Document::body : Document::compileWithBody);
    const std::optional<std::string_view> found = bodyFound();
    if (!found) {
        return std::nullopt;
    }
    return std::string(*found);
}

std::optional<std::string_view> Markdown::bodyView() {
    const bool tocFollows = (flags_ & flagToc) != 0;
    compileWith(compiled_ ? Document::body
                          : (tocFollows ? Document::compileWithBodyAndToc : Document::compileWithBody));
    return bodyFound();
}

std::optional<std::string_view> Markdown::bodyFound() {
    if (document_->result < 0) {
        html_.reset();
    } else {
        html_.emplace(document_->bytes, static_cast<std::size_t>(document_->result));
    }
    return html_;
}

Markdown& Markdown::setBase(const std::string& url) {
    // The engine keeps the pointer, so the text lives as long as the
    // document; it never writes through it.
    document_->base = url;
    onEngine(Document::setBase);
    return *this;
}

std::optional<std::string_view> Markdown::headerLine(char* Document::*line) {
    if ((flags_ & flagNoheader) != 0) {
        return std::nullopt;
    }
    compile();
    const char* text = (*document_).*line;
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string_view(text);
}

std::optional<std::string_view> Markdown::title() {
    return headerLine(&Document::title);
}

std::optional<std::string_view> Markdown::author() {
    return headerLine(&Document::author);
}

std::optional<std::string_view> Markdown::date() {
    return headerLine(&Document::date);
}

std::optional<std::string> Markdown::toc() {
    if ((flags_ & flagToc) == 0) {
        return std::nullopt;
    }
    compile();
    if (document_->tocReady) {
        document_->tocReady = false;
        return takeBuffer(std::exchange(document_->tocBytes, nullptr), document_->tocResult);
    }
    onEngine(Document::toc);
    // The table is the caller's to free; the body's buffer stays the engine's.
    return takeBuffer(std::exchange(document_->bytes, nullptr), document_->result);
}

std::optional<std::string> Markdown::css() {
    compile();
    onEngine(Document::css);
    return takeBuffer(std::exchange(document_->bytes, nullptr), document_->result);
}

} // namespace vorn::text::markdown

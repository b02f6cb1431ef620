#include "vorn/text/markdown/Markdown.h"

#include "narv/sys/LargeStack.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

extern "C" {
#include <mkdio.h>
}

namespace vorn::text::markdown {

namespace {

MMIOT* doc(void* document) {
    return static_cast<MMIOT*>(document);
}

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

// The engine releases its lists of lines and blocks recursively, one stack
// frame per element (48 bytes per line, 16 per block, measured with 2.2.7).
// Short texts are released on the caller's stack; longer ones on a thread
// whose stack fits the text.
constexpr std::size_t releaseBytesPerLine = 64;
constexpr std::size_t callerStackLines = 50'000; // at most 3.2 MB of an 8 MB stack
constexpr std::size_t releaseStackMargin = std::size_t{8} << 20;

void release(void* document, std::size_t lines) noexcept {
    if (lines <= callerStackLines) {
        mkd_cleanup(doc(document));
        return;
    }
    // When no such thread can be had, leaking beats overflowing the stack.
    narv::sys::runWithStack(lines * releaseBytesPerLine + releaseStackMargin,
                            [document] { mkd_cleanup(doc(document)); });
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The length of a list marker at the start of s ("-", "*", "+", "1.", "a)"
// followed by a blank), or 0.
std::size_t listMarker(std::string_view s) {
    if (s.size() >= 2 && (s[0] == '-' || s[0] == '*' || s[0] == '+') && isBlank(s[1])) {
        return 1;
    }
    constexpr std::size_t longestOrdinal = 10;
    std::size_t n = 0;
    while (n < s.size() && n < longestOrdinal && isAlnum(s[n])) {
        ++n;
    }
    if (n > 0 && n + 1 < s.size() && (s[n] == '.' || s[n] == ')') && isBlank(s[n + 1])) {
        return n + 1;
    }
    return 0;
}

// A marker takes one blank after it with it; more blanks indent.
std::size_t skipBlankAfterMarker(std::string_view rest) {
    return !rest.empty() && rest[0] == ' ' ? 1 : 0;
}

std::size_t lineDepth(std::string_view line) {
    std::size_t columns = 0;
    std::size_t markers = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ') {
            ++columns;
            ++i;
        } else if (c == '\t') {
            columns = (columns / 4 + 1) * 4;
            ++i;
        } else if (c == '>') {
            ++markers;
            ++i;
            i += skipBlankAfterMarker(line.substr(i));
        } else if (const std::size_t n = listMarker(line.substr(i)); n > 0) {
            ++markers;
            i += n;
            i += skipBlankAfterMarker(line.substr(i));
        } else {
            break;
        }
    }
    // Indentation nests only under a marker; an indented line without one is
    // code or a continuation.
    return markers == 0 ? 0 : markers + columns / 4;
}

} // namespace

std::uint32_t engineFlags(std::uint32_t flags) noexcept {
    struct Bit {
        std::uint32_t word;
        mkd_flag_t engine;
    };
    // discount 2 renumbered the flags above 0x80 and emits id attributes on
    // the headings of a table of contents only with MKD_IDANCHOR.
    static constexpr Bit bits[] = {
        {flagNolinks, MKD_NOLINKS},        {flagNoimage, MKD_NOIMAGE},
        {flagNopants, MKD_NOPANTS},        {flagNohtml, MKD_NOHTML},
        {flagStrict, MKD_STRICT},          {flagTagtext, MKD_TAGTEXT},
        {flagNoExt, MKD_NO_EXT},           {flagCdata, MKD_CDATA},
        {flagNoheader, MKD_NOHEADER},      {flagTabstop, MKD_TABSTOP},
        {flagToc, MKD_TOC | MKD_IDANCHOR},
    };
    std::uint32_t engine = 0;
    for (const Bit& bit : bits) {
        if ((flags & bit.word) != 0) {
            engine |= bit.engine;
        }
    }
    return engine;
}

std::size_t nestingDepth(std::string_view text) noexcept {
    std::size_t deepest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const void* found =
            start < text.size() ? std::memchr(text.data() + start, '\n', text.size() - start) : nullptr;
        const std::size_t end = found == nullptr
                                    ? text.size()
                                    : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        deepest = std::max(deepest, lineDepth(text.substr(start, end - start)));
        start = end + 1;
    }
    return deepest;
}

namespace {

// Whether the text nests deeper than the limit. A line holds at most one
// level per byte, so only lines longer than the limit can; the sweep jumps
// over windows of shorter lines at once.
bool nestsDeeperThan(std::string_view text, std::size_t limit) noexcept {
    const std::size_t window = limit + 1;
    std::size_t start = 0; // always the start of a line
    while (start < text.size()) {
        const std::size_t length = std::min(window, text.size() - start);
        if (const void* last = memrchr(text.data() + start, '\n', length); last != nullptr) {
            start = static_cast<std::size_t>(static_cast<const char*>(last) - text.data()) + 1;
            continue;
        }
        // A line at least a window long, or the last line.
        const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
        const std::size_t end = found == nullptr
                                    ? text.size()
                                    : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (lineDepth(text.substr(start, end - start)) > limit) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

Markdown::Markdown(std::string_view text, std::uint32_t flags) : flags_(flags) {
    initializeEngine();
    parse(text);
}

Markdown::~Markdown() {
    close();
}

void Markdown::close() noexcept {
    if (document_ != nullptr) {
        release(document_, lines_);
    }
    document_ = nullptr;
}

void Markdown::error(std::string_view message) const {
    std::string text(className);
    text += ' ';
    text += message;
    throw MarkdownException(std::move(text));
}

void Markdown::parse(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        error("text longer than " + std::to_string(INT_MAX) + " bytes");
    }
    // A text has at most one line per byte and one more: short texts need
    // no counting.
    lines_ = text.size() < callerStackLines
                 ? text.size() + 1
                 : static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (lines_ > maxLines) {
        error("text longer than " + std::to_string(maxLines) + " lines");
    }
    if (nestsDeeperThan(text, maxNestingDepth)) {
        error("text nested deeper than " + std::to_string(maxNestingDepth) + " levels");
    }
    const mkd_flag_t engine = engineFlags(flags_);
    const int length = static_cast<int>(text.size());
    if (text.find('\xFF') == std::string_view::npos) {
        document_ = mkd_string(text.data(), length, engine);
    } else {
        // mkd_string reads the byte 0xFF as the end of the text and drops the
        // rest; the stream reader hands every byte over.
        // (Opened for reading: nothing is written through the pointer.)
        FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        if (in != nullptr) {
            document_ = mkd_in(in, engine);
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
    if (mkd_compile(doc(document_), engineFlags(flags_)) == 0) {
        error("mkd_compile failed");
    }
    compiled_ = true;
}

std::optional<std::string> Markdown::body() {
    compile();
    char* html = nullptr;
    const int length = mkd_document(doc(document_), &html);
    if (length < 0) {
        html_.reset();
        return std::nullopt;
    }
    html_.emplace(html, static_cast<std::size_t>(length));
    return std::string(*html_);
}

Markdown& Markdown::setBase(const std::string& url) {
    // The engine keeps the pointer, so the text lives as long as the
    // document; it never writes through it.
    base_ = url;
    mkd_basename(doc(document_), base_.data());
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
    return headerLine(mkd_doc_title);
}

std::optional<std::string_view> Markdown::author() {
    return headerLine(mkd_doc_author);
}

std::optional<std::string_view> Markdown::date() {
    return headerLine(mkd_doc_date);
}

std::optional<std::string> Markdown::toc() {
    if ((flags_ & flagToc) == 0) {
        return std::nullopt;
    }
    compile();
    char* table = nullptr;
    const int length = mkd_toc(doc(document_), &table);
    return takeBuffer(table, length);
}

std::optional<std::string> Markdown::css() {
    compile();
    char* styles = nullptr;
    const int length = mkd_css(doc(document_), &styles);
    return takeBuffer(styles, length);
}

} // namespace vorn::text::markdown

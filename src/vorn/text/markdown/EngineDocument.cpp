/*
 * Wraps one discount document around a text. The constructor hands the text to the engine with
 * flags translated from the binding's switch bits. The getters compile the document on first use
 * and return views of the engine's output. The destructor frees the buffers the engine allocated
 * for the caller, then the document. setBase must come before the first getter, because every
 * getter compiles.
 */
#include "vorn/text/markdown/EngineDocument.h"

#include "vorn/text/markdown/Markdown.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" {
#include <mkdio.h>
}

namespace vorn::text::markdown {

namespace {

// A negative length means the engine produced nothing, which gives none. A zero length gives an
// empty view without reading the bytes, which may then be null.
std::optional<std::string_view> viewOf(const char* bytes, int length) {
    if (length < 0) {
        return std::nullopt;
    }
    return length == 0 ? std::string_view() : std::string_view(bytes, static_cast<std::size_t>(length));
}

std::optional<std::string_view> lineOf(const char* text) {
    return text == nullptr ? std::nullopt : std::optional<std::string_view>(text);
}

[[noreturn]] void fail(std::string_view message) {
    throw MarkdownException(std::string(Markdown::className) + ' ' + std::string(message));
}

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

// Adding a switch row without a case in engineFlagOf fails to compile, so engineFlags never
// silently drops a switch.
static_assert(std::all_of(engineSwitches.begin(), engineSwitches.end(),
                          [](const EngineSwitch& row) { return engineFlagOf(row.bit) != 0; }),
              "every engine switch has a flag of the engine");

// Bits outside the table are ignored. Example: 0x1001 (flagNolinks | flagToc) gives MKD_NOLINKS |
// MKD_TOC | MKD_IDANCHOR.
std::uint32_t engineFlags(std::uint32_t flags) noexcept {
    std::uint32_t engine = 0;
    for (const EngineSwitch& row : engineSwitches) {
        if ((flags & row.bit) != 0) {
            engine |= engineFlagOf(row.bit);
        }
    }
    return engine;
}

EngineDocument::EngineDocument(std::string_view text, std::uint32_t flags) : flags_(flags) {
    // The engine sets up its tables lazily in its first compile, unguarded.
    static std::once_flag initialized;
    std::call_once(initialized, [] { mkd_initialize(); });
    if (text.find('\xFF') == std::string_view::npos) {
        document_ = mkd_string(text.data(), static_cast<int>(text.size()), engineFlags(flags));
    } else if (FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r")) {
        // mkd_string reads the byte 0xFF as the end of the text and drops
        // the rest; the stream reader hands every byte over.
        document_ = mkd_in(in, engineFlags(flags));
        std::fclose(in);
    }
    // If fmemopen fails, document_ stays null and this check throws.
    if (document_ == nullptr) {
        fail("mkd_string falied");
    }
}

// Calling free on a null pointer does nothing, so buffers that were never asked for need no check.
EngineDocument::~EngineDocument() {
    std::free(toc_);
    std::free(css_);
    mkd_cleanup(document_);
}

void EngineDocument::setBase(std::string url) {
    base_ = std::move(url);
    mkd_basename(document_, base_.data());
}

void EngineDocument::compile() {
    // compiled_ is set only after a successful compile. A failure throws first, so a later getter
    // tries again.
    if (!compiled_ && mkd_compile(document_, engineFlags(flags_)) == 0) {
        fail("mkd_compile failed");
    }
    compiled_ = true;
}

std::optional<std::string_view> EngineDocument::body() {
    compile();
    char* bytes = nullptr;
    // Unlike toc and css, the body buffer is not freed here; the view lives as long as the
    // document.
    const int length = mkd_document(document_, &bytes);
    return viewOf(bytes, length);
}

std::optional<std::string_view> EngineDocument::title() {
    compile();
    return lineOf(mkd_doc_title(document_));
}

std::optional<std::string_view> EngineDocument::author() {
    compile();
    return lineOf(mkd_doc_author(document_));
}

std::optional<std::string_view> EngineDocument::date() {
    compile();
    return lineOf(mkd_doc_date(document_));
}

std::optional<std::string_view> EngineDocument::toc() {
    compile();
    // Frees the buffer from an earlier call first, so repeated calls do not leak; any view
    // returned by that earlier call becomes invalid.
    std::free(toc_);
    toc_ = nullptr;
    const int length = mkd_toc(document_, &toc_);
    return viewOf(toc_, length);
}

std::optional<std::string_view> EngineDocument::css() {
    compile();
    std::free(css_);
    css_ = nullptr;
    const int length = mkd_css(document_, &css_);
    return viewOf(css_, length);
}

} // namespace vorn::text::markdown

/*
 * Converts a kept copy of the text lazily. The constructor only checks the length and stores the
 * text; the first part read calls compile, which hands the flags, text and base to convertInEngine
 * and keeps the reply, and every later read returns views or copies of that reply. A failed
 * conversion throws and leaves compiled_ false, so the next read tries again.
 */
#include "vorn/text/markdown/Markdown.h"

#include "vorn/text/markdown/EngineProcess.h"

namespace vorn::text::markdown {

Markdown::Markdown(std::string_view text, std::uint32_t flags) : flags_(flags) {
    parse(text);
}

void Markdown::error(std::string_view message) const {
    throw MarkdownException(std::string(className) + ' ' + std::string(message));
}

void Markdown::parse(std::string_view text) {
    // A text of exactly maxTextBytes (134217728) bytes is accepted; one byte more is refused.
    if (text.size() > maxTextBytes) {
        error("text longer than " + std::to_string(maxTextBytes) + " bytes");
    }
    text_.assign(text);
}

void Markdown::compile() {
    if (compiled_) {
        return;
    }
    reply_ = convertInEngine(flags_, text_, base_);
    if (!reply_.converted) {
        // A refused conversion carries its message in the body part; with no body the message is
        // empty.
        throw MarkdownException(reply_.parts[partBody].value_or(std::string()));
    }
    compiled_ = true;
}

std::optional<std::string_view> Markdown::part(EnginePart which) {
    compile();
    return reply_.parts[which];
}

std::optional<std::string> Markdown::body() {
    const auto found = bodyView();
    return found ? std::optional<std::string>(*found) : std::nullopt;
}

std::optional<std::string_view> Markdown::bodyView() {
    return part(partBody);
}

Markdown& Markdown::setBase(const std::string& url) {
    base_ = url;
    return *this;
}

std::optional<std::string_view> Markdown::title() {
    // The flag is tested before part(), so with 0x100 set no conversion runs and nothing can
    // throw.
    return (flags_ & flagNoheader) != 0 ? std::nullopt : part(partTitle);
}

std::optional<std::string_view> Markdown::author() {
    return (flags_ & flagNoheader) != 0 ? std::nullopt : part(partAuthor);
}

std::optional<std::string_view> Markdown::date() {
    return (flags_ & flagNoheader) != 0 ? std::nullopt : part(partDate);
}

std::optional<std::string> Markdown::toc() {
    if ((flags_ & flagToc) == 0) {
        return std::nullopt;
    }
    const auto found = part(partToc);
    return found ? std::optional<std::string>(*found) : std::nullopt;
}

std::optional<std::string> Markdown::css() {
    const auto found = part(partCss);
    return found ? std::optional<std::string>(*found) : std::nullopt;
}

} // namespace vorn::text::markdown

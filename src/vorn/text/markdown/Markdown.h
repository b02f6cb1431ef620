// The binding to the discount Markdown engine: one engine document per text,
// converted in the engine's own process (EngineProcess.h).
//
// The flag word uses the engine's 1.x numbering (0x100 no header lines,
// 0x200 four-column tabs, 0x1000 table of contents); the engine's process
// translates it to the installed engine's own flag names.
#pragma once

#include "narv/core/Exception.h"
#include "vorn/text/markdown/EngineExchange.h"
#include "vorn/text/markdown/EngineSwitches.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::text::markdown {

// The one error of the binding. The engine's own refusals start with the
// binding's class name "vorn.text.markdown.Markdown.Markdown" and a blank;
// an engine that ran out of memory or stopped says so plainly.
class MarkdownException : public narv::core::TextException {
public:
    explicit MarkdownException(std::string message,
                               std::source_location where = std::source_location::current())
        : TextException(std::move(message), where) {}
};

// The installed engine's flags for a flag word: each known bit becomes the
// engine flag of the same name (a table of contents also asks for id
// attributes on the headings); unknown bits are dropped.
std::uint32_t engineFlags(std::uint32_t flags) noexcept;

// The longest text the binding accepts, in bytes; a longer one is refused.
inline constexpr std::size_t maxTextBytes = std::size_t{1} << 27;

// One engine document, made from a text and a flag word. The first read
// operation has the engine's process convert it, waiting as
// setEngineWait() says; the others reuse what it gave.
class Markdown {
public:
    // Keeps a copy of the text. Raises MarkdownException when the text is
    // longer than maxTextBytes.
    Markdown(std::string_view text, std::uint32_t flags);
    virtual ~Markdown() = default;
    Markdown(const Markdown&) = delete;
    Markdown& operator=(const Markdown&) = delete;

    // Changes nothing already compiled; the header and table-of-contents
    // tests read the current word.
    virtual void setFlags(std::uint32_t flags) { flags_ = flags; }
    virtual std::uint32_t flags() const { return flags_; }

    // The HTML body, a copy; none when the engine has none.
    virtual std::optional<std::string> body();
    // The same in place, valid while this object lives.
    virtual std::optional<std::string_view> bodyView();
    // A base address for relative links, before the first read.
    virtual Markdown& setBase(const std::string& url);
    // The "%" header lines, valid while this object lives. None when the
    // flag word holds 0x100 or the line is absent.
    virtual std::optional<std::string_view> title();
    virtual std::optional<std::string_view> author();
    virtual std::optional<std::string_view> date();
    // The table of contents, a copy; none unless the flag word holds 0x1000.
    virtual std::optional<std::string> toc();
    // The style blocks collected from the text, a copy.
    virtual std::optional<std::string> css();

    // The class name that starts every refusal of the engine.
    static constexpr std::string_view className = "vorn.text.markdown.Markdown.Markdown";

protected:
    [[noreturn]] virtual void error(std::string_view message) const;
    // The conversion in the engine's process; raises what it raises
    // (EngineProcess.h) or the engine's refusal.
    virtual void compile();

private:
    // Run once, by the constructor.
    void parse(std::string_view text);
    std::optional<std::string_view> part(EnginePart which);

    std::string text_;
    std::string base_;
    std::uint32_t flags_;
    bool compiled_ = false;
    EngineReply reply_;
};

} // namespace vorn::text::markdown

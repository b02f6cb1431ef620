// The binding to the discount Markdown engine: one engine document per text.
//
// The flag word uses the engine's 1.x numbering (0x100 no header lines,
// 0x200 four-column tabs, 0x1000 table of contents); the binding translates
// it to the installed engine's own flag names before every engine call.
#pragma once

#include "narv/core/Exception.h"
#include "vorn/text/markdown/EngineSwitches.h"
#include "vorn/text/markdown/EngineThread.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::text::markdown {

// The one error of the binding; its message starts with the binding's
// class name "vorn.text.markdown.Markdown.Markdown" and a blank.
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

// The longest text the binding accepts, in bytes: every engine thread's
// stack has room for the text (EngineThread.cpp), so that no text of this
// size can exhaust it; a longer text is refused.
inline constexpr std::size_t maxTextBytes = std::size_t{1} << 27;

// Runs work, which makes and reads Markdown objects of texts of up to
// textBytes, on an engine thread, and waits for it as setEngineWait() says;
// what work raises is raised here. Raises MarkdownException when textBytes
// is over maxTextBytes or no thread with the stack can be had (work does not
// run), and when the program is ending: work then never
// starts, or runs on by itself later, so it must own (or share) everything
// it touches unless the wait is one that never gives up.
void runEngine(std::size_t textBytes, std::function<void()> work);

// One engine document, made from a text and a flag word, released when the
// object is destroyed. The first read operation compiles the document; the
// others reuse it. It lives inside the work given to runEngine(): the engine
// recurses as deep as the text nests, and only an engine thread's stack has
// room for that.
class Markdown {
public:
    // The engine reads the text into a document of its own: the text need
    // not outlive the constructor. Raises MarkdownException when the text is
    // longer than the calling thread's stack holds (any text, off the
    // engine's threads), when the engine may need more memory for it than
    // the process can be given (EngineMemory.h), or when the engine cannot
    // make a document of it.
    Markdown(std::string_view text, std::uint32_t flags);
    virtual ~Markdown();
    Markdown(const Markdown&) = delete;
    Markdown& operator=(const Markdown&) = delete;

    // Changes nothing already compiled; the header and table-of-contents
    // tests read the current word.
    virtual void setFlags(std::uint32_t flags) { flags_ = flags; }
    virtual std::uint32_t flags() const { return flags_; }

    // The HTML body, a copy; none when the engine has none.
    virtual std::optional<std::string> body();
    // The same in place: the engine's buffer, valid until the next body or
    // the end of this object.
    virtual std::optional<std::string_view> bodyView();
    // A base address for relative links.
    virtual Markdown& setBase(const std::string& url);
    // The "%" header lines: the engine's own text, valid while this object
    // lives. None when the flag word holds 0x100 or the line is absent.
    virtual std::optional<std::string_view> title();
    virtual std::optional<std::string_view> author();
    virtual std::optional<std::string_view> date();
    // The table of contents, a copy; none unless the flag word holds 0x1000.
    virtual std::optional<std::string> toc();
    // The style blocks collected from the text, a copy.
    virtual std::optional<std::string> css();

    // The class name that starts every message of this binding.
    static constexpr std::string_view className = "vorn.text.markdown.Markdown.Markdown";

protected:
    [[noreturn]] virtual void error(std::string_view message) const;
    virtual void compile();

private:
    // Run once, by the constructor.
    void parse(std::string_view text);
    // One of the "%" header lines, as the engine read it.
    std::optional<std::string_view> headerLine(char* (*line)(void*));

    void* document_ = nullptr;             // the engine's MMIOT
    std::string base_;                     // the engine keeps a pointer to it
    std::optional<std::string_view> html_; // the engine's buffer, as the last body() found it
    std::uint32_t flags_;
    bool compiled_ = false;
};

} // namespace vorn::text::markdown

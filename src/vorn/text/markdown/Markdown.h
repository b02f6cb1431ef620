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
#include <memory>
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

// The longest text the binding accepts, in bytes. Every engine call runs on
// a stack with room for the text (see Markdown.cpp), so that no text of this
// size can exhaust it; a longer text is refused.
inline constexpr std::size_t maxTextBytes = std::size_t{1} << 27;

// One engine document, made from a text and a flag word, released when the
// object is destroyed. The first read operation compiles the document; the
// others reuse it.
class Markdown {
public:
    // The engine reads the text into a document of its own: the text need
    // not outlive the constructor. Raises MarkdownException when the text is
    // longer than maxTextBytes, or when no thread with the stack it needs
    // can be had. The text reaches the engine with the first of the calls
    // below, which raises when the engine cannot make a document of it.
    //
    // Every engine call runs on a stack with room for the text: the
    // caller's own for a short text when it has the room, otherwise the
    // document's own thread, for which the caller waits as setEngineWait()
    // says. A wait given up (the program is ending) raises
    // MarkdownException; the thread then finishes the call and releases the
    // document by itself.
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
    // the end of this object. A first call with the flag word holding
    // 0x1000 also makes the table of contents, for the toc() that follows,
    // in the same engine call.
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
    // What the engine's thread works on, shared with it.
    struct Document;

    // Run once, by the constructor.
    void parse(std::string_view text);
    // The body that the last engine call found.
    std::optional<std::string_view> bodyFound();
    // Run once, by the destructor.
    void close() noexcept;
    // Compiles, or once compiled, runs the step alone.
    void compileWith(void (*step)(Document&));
    // Runs the step on a stack with room for the text: here, or on the
    // engine's thread, waiting for it; raises when the wait was given up.
    void onEngine(void (*step)(Document&));
    // Starts the document's thread; raises when none can be had.
    void startEngine();
    // One of the "%" header lines, as the compile read it.
    std::optional<std::string_view> headerLine(char* Document::*line);

    std::shared_ptr<Document> document_;   // the engine's MMIOT and what it uses
    std::unique_ptr<EngineThread> engine_; // the thread of the engine calls, if they need one
    std::size_t textBytes_ = 0;
    std::optional<std::string_view> html_; // the engine's buffer, as the last body() found it
    std::uint32_t flags_;
    bool compiled_ = false;
};

} // namespace vorn::text::markdown

// The engine itself, in the calling process: one discount document per
// text. Only the engine's own process (and the fuzz target) use it: the
// engine may take all the memory it can get, crash on some texts, and
// recurse as deep as the text nests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::text::markdown {

class EngineDocument {
public:
    // Raises MarkdownException when the engine cannot make a document.
    EngineDocument(std::string_view text, std::uint32_t flags);
    ~EngineDocument();
    EngineDocument(const EngineDocument&) = delete;
    EngineDocument& operator=(const EngineDocument&) = delete;

    // A base address for relative links, before the compile.
    void setBase(std::string url);
    // Once; raises MarkdownException when the engine refuses.
    void compile();
    // The engine's own texts, valid while the document lives. None where
    // the engine has none; the table of contents and the styles only where
    // the compile's flags asked for them.
    std::optional<std::string_view> body();
    std::optional<std::string_view> title();
    std::optional<std::string_view> author();
    std::optional<std::string_view> date();
    std::optional<std::string_view> toc();
    std::optional<std::string_view> css();

private:
    void* document_ = nullptr; // the engine's MMIOT
    std::uint32_t flags_;
    std::string base_; // the engine keeps a pointer to it
    bool compiled_ = false;
    char* toc_ = nullptr; // the engine's buffers that are ours to free
    char* css_ = nullptr;
};

} // namespace vorn::text::markdown

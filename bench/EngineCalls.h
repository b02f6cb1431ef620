// The engine's calls for one text as the binding makes them (read, compile,
// body, table of contents, release), for the benchmarks that measure what
// the engine alone uses: a pthread start routine taking an EngineText.
#pragma once

#include <cstdlib>
#include <string>

// mkdio.h declares a function named markdown; nothing here calls it.
#define markdown discount_markdown
extern "C" {
#include <mkdio.h>
}
#undef markdown

struct EngineText {
    std::string bytes;
    mkd_flag_t flags;
};

inline void* convertEngineText(void* given) {
    const auto* text = static_cast<const EngineText*>(given);
    MMIOT* document = mkd_string(text->bytes.data(), static_cast<int>(text->bytes.size()), text->flags);
    mkd_compile(document, text->flags);
    char* html = nullptr;
    mkd_document(document, &html);
    char* toc = nullptr;
    if (mkd_toc(document, &toc) > 0) {
        std::free(toc);
    }
    mkd_cleanup(document);
    return nullptr;
}

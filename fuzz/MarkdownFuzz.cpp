// The engine binding with any text up to a megabyte and any flag word: every
// read works or raises the binding's error; nothing leaks or overruns. The
// memory estimate weighs the same text: below the program's budget the
// binding skips it, so it is called here on its own.
#include "vorn/text/markdown/EngineMemory.h"
#include "vorn/text/markdown/Markdown.h"

#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Taken from the end, so that a seed file is a Markdown text as it stands.
    const std::uint16_t flags = input.ConsumeIntegral<std::uint16_t>();
    const std::string text = input.ConsumeRemainingBytesAsString();
    // Every byte costs the engine something, whatever the text holds.
    if (vorn::text::markdown::engineMemoryFor(text) < text.size()) {
        std::abort();
    }
    try {
        // On an engine thread, as the program converts: the default wait
        // never gives up, so the work may use this frame's state.
        vorn::text::markdown::runEngine(text.size(), [&] {
            vorn::text::markdown::Markdown md(text, flags);
            if ((flags & 0x8000) != 0) {
                md.setBase("http://example.invalid/base");
            }
            const auto title = md.title();
            const auto body = md.body();
            (void)md.author();
            (void)md.date();
            (void)md.toc();
            (void)md.css();
            // Reads after the compile see the same document.
            if (md.body() != body || md.title() != title) {
                std::abort();
            }
        });
    } catch (const vorn::text::markdown::MarkdownException&) {
        // A text the engine cannot take is refused: that is a result.
    }
    return 0;
}

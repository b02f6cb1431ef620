// The engine with any text up to a megabyte and any flag word, in place, as
// the engine's process runs it: every read works or raises the binding's
// error; nothing leaks or overruns.
#include "vorn/text/markdown/EngineDocument.h"
#include "vorn/text/markdown/Markdown.h"

#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <pthread.h>
#include <string>

namespace {

struct Input {
    std::uint16_t flags;
    std::string text;
};

void* convert(void* given) {
    const auto& input = *static_cast<const Input*>(given);
    try {
        vorn::text::markdown::EngineDocument document(input.text, input.flags);
        if ((input.flags & 0x8000) != 0) {
            document.setBase("http://example.invalid/base");
        }
        const auto title = document.title();
        const std::string body(document.body().value_or("(none)"));
        (void)document.author();
        (void)document.date();
        (void)document.toc();
        (void)document.css();
        // Reads after the compile see the same document.
        if (document.body().value_or("(none)") != body || document.title() != title) {
            std::abort();
        }
    } catch (const vorn::text::markdown::MarkdownException&) {
        // A text the engine cannot take is refused: that is a result.
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    // Taken from the end, so that a seed file is a Markdown text as it stands.
    Input input{provider.ConsumeIntegral<std::uint16_t>(), provider.ConsumeRemainingBytesAsString()};
    // The engine recurses as deep as the text nests, up to 224 bytes of
    // stack a byte (more under the sanitizers): a thread with room for it,
    // as the engine's process has on its main thread.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, input.text.size() * 1024 + (std::size_t{16} << 20));
    pthread_t thread;
    if (pthread_create(&thread, &attributes, &convert, &input) != 0) {
        std::abort();
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return 0;
}

// Run by the sanitizer lane under the leak suppressions of sanitizer/lsan.supp,
// to show that they hide the engine's own leak and nothing of ours:
//   EngineLeakProbe released          the text the engine leaks on, converted
//                                     through the binding and released: no report
//   EngineLeakProbe forgotten <text>  a document made with the engine's calls and
//                                     never given to mkd_cleanup, as if the binding
//                                     forgot it: reported ("ordinary" or "leaking" text)
#include "vorn/text/markdown/EngineDocument.h"
#include "vorn/text/markdown/Markdown.h"

#include <cstdio>
#include <string>
#include <string_view>

extern "C" {
#include <mkdio.h>
}

namespace {

// discount 2.2.7 loses this text's lines in mkd_compile.
constexpr std::string_view leakingText = "=x=\n\t";
constexpr std::string_view ordinaryText =
    "# Title\n\nA paragraph with *emphasis*.\n\n- one\n- two\n\n> quoted\n";

int usage() {
    std::fputs("usage: EngineLeakProbe released | forgotten ordinary|leaking\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "released" && argc == 2) {
        // As the engine's process converts.
        vorn::text::markdown::EngineDocument document(leakingText, vorn::text::markdown::flagToc);
        std::printf("%s\n", std::string(document.body().value_or("(none)")).c_str());
        (void)document.toc();
        return 0;
    }
    const std::string which = argc > 2 ? argv[2] : "";
    if (mode != "forgotten" || argc != 3 || (which != "ordinary" && which != "leaking")) {
        return usage();
    }
    const std::string_view text = which == "ordinary" ? ordinaryText : leakingText;
    MMIOT* document = mkd_string(text.data(), static_cast<int>(text.size()), 0);
    mkd_compile(document, 0);
    char* html = nullptr;
    const int length = mkd_document(document, &html);
    std::printf("%.*s\n", length, html);
    // No mkd_cleanup: the document is still referenced from here only until
    // main returns, so the leak check at exit finds it unreachable.
    document = nullptr;
    return 0;
}

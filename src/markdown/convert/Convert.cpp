#include "markdown/convert/Convert.h"

#include "markdown/config/Config.h"
#include "markdown/convert/GuardedSubstitution.h"
#include "vorn/text/markdown/Markdown.h"

#include <memory>
#include <vector>

namespace markdown::convert {

int appendPiece(std::string& output, std::string_view piece) {
    output.append(piece);
    return 0;
}

std::string substituteMacro(std::string_view source, std::string_view macro, std::string_view replacement,
                            int requiredBefore, int requiredAfter, int forbiddenBefore, int forbiddenAfter) {
    const GuardedSubstitution walk(source, replacement, macro, requiredBefore, requiredAfter, forbiddenBefore,
                                   forbiddenAfter);
    std::string output;
    // Enough for one replaced occurrence, the usual case of a template.
    output.reserve(source.size() +
                   (replacement.size() > macro.size() ? replacement.size() - macro.size() : 0));
    walk.forEachPiece([&output](std::string_view piece) { return appendPiece(output, piece); });
    return output;
}

std::string convertDocument(const std::string& text, const std::string& templateText) {
    std::string output;
    convertDocument(text, templateText, output);
    return output;
}

namespace {

// One conversion: the engine's process makes the document, the macros are
// filled in here.
struct Conversion {
    std::string text;
    std::string templateText;
    std::uint32_t flags = 0;
    bool headerMacros = false; // "%%title", "%%date" and "%%author"
    bool tocWanted = false;
    std::string generator;
    std::string output;

    void run() {
        // The body, the header lines and the table of contents are read
        // where the engine keeps them; the passes work over views of them
        // and of the template, and the output is built once, at the end.
        vorn::text::markdown::Markdown engine(text, flags);
        const std::string_view body = engine.bodyView().value_or(std::string_view());
        const std::string_view title = engine.title().value_or(std::string_view());
        const std::string_view date = engine.date().value_or(std::string_view());
        const std::string_view author = engine.author().value_or(std::string_view());

        std::vector<std::string_view> pieces{templateText.empty() ? body : std::string_view(templateText)};
        std::vector<std::string_view> passed;
        const auto substitute = [&](std::string_view macro, std::string_view replacement) {
            const GuardedSubstitution walk({}, replacement, macro, noGuard, noGuard, backquote, backquote);
            walk.substituteInPieces(pieces, passed);
            pieces.swap(passed);
        };
        substitute(bodyMacro, body);
        if (headerMacros) {
            substitute(titleMacro, title);
            substitute(dateMacro, date);
            substitute(authorMacro, author);
        }
        std::string toc;
        if (tocWanted) {
            toc = engine.toc().value_or(std::string());
            substitute(tocMacro, toc);
        }
        substitute(generatorMacro, generator);

        std::size_t size = 0;
        for (const std::string_view piece : pieces) {
            size += piece.size();
        }
        output.clear();
        output.reserve(size);
        for (const std::string_view piece : pieces) {
            output.append(piece);
        }
    }
};

} // namespace

void convertDocument(std::string_view text, std::string_view templateText, std::string& output) {
    // The settings are read here, on the caller's thread.
    config::Config& settings = config::config();
    auto conversion = std::make_shared<Conversion>();
    conversion->flags = settings.flagMask();

    // A table of contents only when a "%%toc" asks for one; without it the
    // engine gives the headings no id attributes.
    if (settings.mkdToc()) {
        conversion->tocWanted =
            text.find(tocMacro) != std::string_view::npos ||
            (!templateText.empty() && templateText.find(tocMacro) != std::string_view::npos);
        if (!conversion->tocWanted) {
            conversion->flags &= ~config::mkdTocBit;
        }
    }
    conversion->headerMacros = !settings.mkdNoheader();
    conversion->generator = config::generatorText();
    conversion->text.assign(text);
    conversion->templateText.assign(templateText);
    // The caller's buffer is reused, and comes back with the output.
    conversion->output.swap(output);
    conversion->run();
    output.swap(conversion->output);
}

} // namespace markdown::convert

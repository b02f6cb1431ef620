#include "markdown/convert/Convert.h"

#include "markdown/config/Config.h"
#include "markdown/convert/GuardedSubstitution.h"
#include "vorn/text/markdown/Markdown.h"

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
    config::Config& settings = config::config();
    std::uint32_t flags = settings.flagMask();

    // A table of contents only when a "%%toc" asks for one; without it the
    // engine gives the headings no id attributes.
    bool tocWanted = false;
    if (settings.mkdToc()) {
        tocWanted = text.find(tocMacro) != std::string::npos ||
                    (!templateText.empty() && templateText.find(tocMacro) != std::string::npos);
        if (!tocWanted) {
            flags &= ~config::mkdTocBit;
        }
    }

    vorn::text::markdown::Markdown engine(text, flags);
    const std::string body = engine.body().value_or(std::string());
    const std::string_view title = engine.title().value_or(std::string_view());
    const std::string_view date = engine.date().value_or(std::string_view());
    const std::string_view author = engine.author().value_or(std::string_view());

    std::string result = templateText.empty() ? body : templateText;
    const auto substitute = [&result](std::string_view macro, std::string_view replacement) {
        // Without an occurrence the pass would only copy the result.
        if (result.find(macro) != std::string::npos) {
            result = substituteMacro(result, macro, replacement, noGuard, noGuard, backquote, backquote);
        }
    };
    substitute(bodyMacro, body);
    if (!settings.mkdNoheader()) {
        substitute(titleMacro, title);
        substitute(dateMacro, date);
        substitute(authorMacro, author);
    }
    if (settings.mkdToc() && tocWanted) {
        substitute(tocMacro, engine.toc().value_or(std::string()));
    }
    substitute(generatorMacro, config::generatorText());
    return result;
}

} // namespace markdown::convert

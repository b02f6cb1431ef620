#include "markdown/convert/Convert.h"

#include "markdown/config/Config.h"
#include "markdown/convert/GuardedSubstitution.h"
#include "markdown/convert/OutputTooLarge.h"
#include "vorn/text/markdown/EngineMemory.h"
#include "vorn/text/markdown/Markdown.h"

#include <cstdint>
#include <limits>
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

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isHexDigit(char c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether the '&' at text[at] starts a character reference: "&name;",
// "&#digits;" or "&#x" and hexadecimal digits, then ';'.
bool startsEntity(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    std::size_t first = i;
    if (i < text.size() && text[i] == '#') {
        const bool hex = ++i < text.size() && (text[i] == 'x' || text[i] == 'X');
        i += hex ? 1 : 0;
        first = i;
        while (i < text.size() && (hex ? isHexDigit(text[i]) : isAsciiDigit(text[i]))) {
            ++i;
        }
    } else if (i < text.size() && isAsciiLetter(text[i])) {
        while (i < text.size() && (isAsciiLetter(text[i]) || isAsciiDigit(text[i]))) {
            ++i;
        }
    }
    return i > first && i < text.size() && text[i] == ';';
}

// A header line as HTML text: '<', '>', '"' and every '&' that starts no
// character reference escaped; references already written stay as they are.
std::string escapedHeaderLine(std::string_view line) {
    std::string escaped;
    escaped.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        switch (line[i]) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '&':
            escaped += startsEntity(line, i) ? "&" : "&amp;";
            break;
        default:
            escaped += line[i];
        }
    }
    return escaped;
}

// One conversion: the engine's process makes the document, the macros are
// filled in here.
struct Conversion {
    std::string_view text;
    std::string_view templateText;
    std::uint32_t flags = 0;
    bool headerMacros = false; // "%%title", "%%date" and "%%author"
    bool escapeHeader = false; // HTML is off: the header lines go in as text
    bool tocWanted = false;
    std::uint64_t memoryBudget = 0; // for the output; 0: no limit known
    std::string generator;

    // Into output, whose memory is reused.
    void run(std::string& output) const {
        // The body, the header lines and the table of contents are read
        // where the engine keeps them; the passes work over views of them
        // and of the template, and the output is built once, at the end.
        vorn::text::markdown::Markdown engine(text, flags);
        const std::string_view body = engine.bodyView().value_or(std::string_view());
        std::string_view title = engine.title().value_or(std::string_view());
        std::string_view date = engine.date().value_or(std::string_view());
        std::string_view author = engine.author().value_or(std::string_view());
        std::string escapedTitle;
        std::string escapedDate;
        std::string escapedAuthor;
        if (headerMacros && escapeHeader) {
            title = escapedTitle = escapedHeaderLine(title);
            date = escapedDate = escapedHeaderLine(date);
            author = escapedAuthor = escapedHeaderLine(author);
        }

        // Every pass's output, and the list of its pieces, stays within the
        // budget: a long value inserted many times is refused before the
        // output is built (each pass also searches no more than that).
        const std::uint64_t limit =
            memoryBudget != 0 ? memoryBudget : std::numeric_limits<std::uint64_t>::max();
        std::vector<std::string_view> pieces{templateText.empty() ? body : templateText};
        std::vector<std::string_view> passed;
        const auto substitute = [&](std::string_view macro, std::string_view replacement) {
            const GuardedSubstitution walk({}, replacement, macro, noGuard, noGuard, backquote, backquote);
            if (!walk.substituteInPieces(pieces, passed, limit)) {
                throw OutputTooLarge("the output would need more than the " + std::to_string(limit >> 20) +
                                     " MB of memory this program can be given");
            }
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
    config::Config& settings = config::config();
    Conversion conversion;
    conversion.text = text;
    conversion.templateText = templateText;
    conversion.flags = settings.flagMask();

    // A table of contents only when a "%%toc" asks for one; without it the
    // engine gives the headings no id attributes.
    if (settings.mkdToc()) {
        conversion.tocWanted =
            text.find(tocMacro) != std::string_view::npos ||
            (!templateText.empty() && templateText.find(tocMacro) != std::string_view::npos);
        if (!conversion.tocWanted) {
            conversion.flags &= ~config::mkdTocBit;
        }
    }
    conversion.headerMacros = !settings.mkdNoheader();
    conversion.escapeHeader = settings.mkdNohtml();
    conversion.memoryBudget = vorn::text::markdown::engineMemoryBudget();
    conversion.generator = config::generatorText();
    conversion.run(output);
}

} // namespace markdown::convert

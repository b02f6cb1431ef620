// The one conversion of the program: a Markdown text and a template in, a
// finished HTML text out, with the template's macros filled in.
#pragma once

#include <string>
#include <string_view>

namespace markdown::convert {

// The template's macros, in the order they are substituted.
inline constexpr std::string_view bodyMacro = "%%body";
inline constexpr std::string_view titleMacro = "%%title";
inline constexpr std::string_view dateMacro = "%%date";
inline constexpr std::string_view authorMacro = "%%author";
inline constexpr std::string_view tocMacro = "%%toc";
inline constexpr std::string_view generatorMacro = "%%generator";

// An occurrence with a backquote directly before it, or directly after it,
// is left alone: one side is enough.
inline constexpr int backquote = '`';

// Converts the text with the engine switches of the settings and fills the
// template's macros; an empty template makes the body its own template.
// With "no HTML" on (mkdNohtml), the title, date and author go in as text:
// '<', '>', '"' and an '&' that starts no character reference escaped.
// Raises what the engine binding raises (MarkdownException), and
// OutputTooLarge, before the output is built, when filling the template
// would need more memory than the program can be given.
std::string convertDocument(const std::string& text, const std::string& templateText);
// The same into output, whose memory is reused: a batch converts all its
// documents into one buffer.
void convertDocument(std::string_view text, std::string_view templateText, std::string& output);

// The source with every occurrence of the macro that the guards accept
// replaced, in one left-to-right pass; a replaced text is not searched
// again. Each guard is a byte or noGuard: the byte that must precede or
// follow an occurrence, then the byte that must not precede or follow it.
std::string substituteMacro(std::string_view source, std::string_view macro, std::string_view replacement,
                            int requiredBefore, int requiredAfter, int forbiddenBefore, int forbiddenAfter);

// The consumer of substituteMacro's walk: appends the piece, returns 0.
int appendPiece(std::string& output, std::string_view piece);

} // namespace markdown::convert

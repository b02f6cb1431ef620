#include "vorn/text/markdown/EngineMemory.h"

#include "narv/sys/MemoryLimit.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace vorn::text::markdown {

namespace {

// The engine keeps every line of a document until it is released, and what
// a text costs besides sits in what it holds, not in its length. Measured
// with discount 2.2.7 (read, compile, body, table of contents and release;
// the rise of the peak resident size, the stack's touched pages included;
// texts of 0.5 to 8 MiB: bench/EngineMemory.cpp), the costly kinds are:
//   per text: up to 1.5 MiB (the engine's tables, a thread's first pages);
//   per line: reference definitions "[a]: b" 345 to 520 (by how their
//     table happens to grow), list items 318, headings with a table of
//     contents 335, HTML comments 259, table rows and definition lists 246,
//     any other line 160 to 193;
//   per level of nesting, one per marker at most: a block quote ('>' after
//     the line's start, white space or another '>') 311, a list item ("- ",
//     "+ ", "* ", "1. ", "a. ") 375 to 400; a line's first marker adds only
//     its block (a list item 140);
//   per emphasis mark ('*' or '_') of one paragraph: up to 320, and up to
//     490 in a heading with a table of contents, as each mark holds a block
//     of its own until its paragraph is written (the next paragraph reuses
//     the memory);
//   per byte otherwise: 5.6 (words) to 18 ('"' written "&ldquo;"), by what
//     the byte becomes in the output; in a heading with a table of
//     contents, which writes its text four times (twice as an anchor), 12
//     (letters) to 68 ('&').
// The estimate is the sum of these, each counted where it occurs at or above
// the worst measured of its kind, so that no mix of kinds is under-counted:
// every line, every marker, every byte, and the marks of the paragraph that
// has the most. Real documents (1 to 50 MB) cost 5 to 7.5 bytes per byte
// and are estimated at 2 to 2.7 times that.
constexpr std::uint64_t fixedBytes = std::uint64_t{2} << 20;
constexpr std::uint64_t bytesPerLine = 200;
constexpr std::uint64_t bytesPerNestedQuote = 360;
constexpr std::uint64_t bytesPerNestedItem = 420;
constexpr std::uint64_t bytesPerItem = 160;
constexpr std::uint64_t bytesPerMark = 600;

// What each byte costs in itself: the output it makes, and the extras of
// the kinds above that need no context (a table's cells, a definition).
constexpr std::array<std::uint16_t, 256> byteCosts = [] {
    std::array<std::uint16_t, 256> costs{};
    costs.fill(6);
    costs['\t'] = 8; // widened to the next tab stop
    costs['.'] = costs['~'] = costs['('] = 10;
    costs['&'] = costs['/'] = 16;
    costs['\''] = costs['*'] = costs['_'] = costs['`'] = 18;
    costs['"'] = 20;
    costs['<'] = 24;
    costs['^'] = 26;
    costs['['] = 38;
    costs['>'] = costs['='] = 40;
    costs['|'] = 70;
    return costs;
}();
// What each byte of a heading's line costs besides.
constexpr std::array<std::uint16_t, 256> headingByteCosts = [] {
    std::array<std::uint16_t, 256> costs{};
    costs.fill(20);
    for (unsigned char c = 0; c < 128; ++c) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ') {
            costs[c] = 10;
        }
    }
    costs['\t'] = 40;
    costs['&'] = costs['<'] = 80;
    return costs;
}();
// The extras of a heading's or an HTML block's first '#' or '<', and of a
// reference definition's "]:".
constexpr std::uint64_t bytesPerHeading = 160;
constexpr std::uint64_t bytesPerHtmlBlock = 60;
constexpr std::uint64_t bytesPerReference = 300;

// The bytes the pass stops at: a line's end, NUL (which the engine drops),
// and what may start a costly kind. Others (most bytes, white space among
// them) are only added up, so that the pass costs little beside the
// conversion.
constexpr std::array<bool, 256> stops = [] {
    std::array<bool, 256> stop{};
    for (const unsigned char c : {'\0', '\n', '>', '#', '<', ':', '-', '+', '.', ')', '*', '_'}) {
        stop[c] = true;
    }
    return stop;
}();

// The most the estimate can charge for one byte: its own cost, the one
// kind it may start (a line, a marker, a heading, an HTML block or a
// reference), an emphasis mark, and its line's cost as a heading twice (its
// own '#', and the line before an underline). A text that fits at this
// rate fits by its estimate too, and needs no pass.
constexpr std::uint64_t mostPerByte = [] {
    const auto most = [](const std::array<std::uint16_t, 256>& costs) {
        return std::uint64_t{*std::max_element(costs.begin(), costs.end())};
    };
    return most(byteCosts) +
           std::max({bytesPerLine, bytesPerNestedQuote, bytesPerNestedItem, bytesPerItem, bytesPerHeading,
                     bytesPerHtmlBlock, bytesPerReference}) +
           bytesPerMark + 2 * most(headingByteCosts);
}();

// The engine's white space (isspace) within a line.
constexpr bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

constexpr bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

constexpr bool isLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::atomic<MemoryLimitSource> limitSource{nullptr};

// Asked once: the limit is read from files on Linux, and a batch converts
// thousands of documents.
std::uint64_t platformLimit() noexcept {
    static const std::uint64_t limit = narv::sys::memoryLimit();
    return limit;
}

std::uint64_t megabytes(std::uint64_t bytes, bool roundUp) {
    constexpr std::uint64_t mega = std::uint64_t{1} << 20;
    return bytes / mega + (roundUp && bytes % mega != 0 ? 1 : 0);
}

// The bytes before and after position at, the engine's way (it drops NUL
// bytes); '\n' beyond the text's ends.
unsigned char byteBefore(std::string_view text, std::size_t at) {
    while (at > 0) {
        const auto c = static_cast<unsigned char>(text[--at]);
        if (c != 0) {
            return c;
        }
    }
    return '\n';
}

unsigned char byteAfter(std::string_view text, std::size_t at) {
    while (++at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c != 0) {
            return c;
        }
    }
    return '\n';
}

// Whether the line that ends at position at holds nothing but white space.
bool endsBlankLine(std::string_view text, std::size_t at) {
    while (at > 0) {
        const auto c = static_cast<unsigned char>(text[--at]);
        if (c == '\n') {
            return true;
        }
        if (c != 0 && !isBlank(c)) {
            return false;
        }
    }
    return true;
}

// What the bytes of a heading's line cost besides.
std::uint64_t headingCost(std::string_view line) {
    std::uint64_t total = 0;
    for (const char c : line) {
        total += headingByteCosts[static_cast<unsigned char>(c)];
    }
    return total;
}

// Whether the line is a heading's underline: nothing but '=' or nothing but
// '-', and white space.
bool isUnderline(std::string_view line) {
    char underline = 0;
    for (const char c : line) {
        if (c == 0 || isBlank(static_cast<unsigned char>(c))) {
            continue;
        }
        if ((c != '=' && c != '-') || (underline != 0 && c != underline)) {
            return false;
        }
        underline = c;
    }
    return underline != 0;
}

// Whether the '.' or ')' at position at ends an ordinal: digits, or one
// letter alone.
bool endsOrdinal(std::string_view text, std::size_t at) {
    const unsigned char before = byteBefore(text, at);
    if (isDigit(before)) {
        return true;
    }
    if (!isLetter(before)) {
        return false;
    }
    std::size_t letter = at - 1;
    while (text[letter] == 0) {
        --letter;
    }
    const unsigned char first = byteBefore(text, letter);
    return !isDigit(first) && !isLetter(first);
}

} // namespace

std::uint64_t engineMemoryFor(std::string_view text) noexcept {
    std::uint64_t total = fixedBytes + bytesPerLine;
    std::uint64_t marks = 0;     // of the paragraph so far
    std::uint64_t mostMarks = 0; // of any paragraph
    bool markerOnLine = false;   // a quote's or a list item's marker on the line so far
    std::size_t lineStart = 0;
    std::size_t previousLineStart = 0;
    std::size_t headingFrom = text.size(); // a heading's '#' on the line, if any
    // A heading's line costs more by its bytes, and so does the line before
    // an underline.
    const auto endLine = [&text, &lineStart, &previousLineStart, &headingFrom](std::size_t end) {
        std::uint64_t cost = 0;
        if (headingFrom < end) {
            cost += headingCost(text.substr(headingFrom, end - headingFrom));
        }
        headingFrom = text.size();
        if (lineStart > 0 && isUnderline(text.substr(lineStart, end - lineStart))) {
            cost += headingCost(text.substr(previousLineStart, lineStart - previousLineStart));
        }
        previousLineStart = lineStart;
        lineStart = end + 1;
        return cost;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        total += byteCosts[c];
        if (!stops[c]) {
            continue;
        }
        // Whether the byte may start a line's content: after the line's
        // start, white space or a quote's marker.
        const auto startsContent = [&text, at] {
            const unsigned char before = byteBefore(text, at);
            return before == '\n' || before == '>' || isBlank(before);
        };
        switch (c) {
        case '\n':
            total += bytesPerLine;
            if (endsBlankLine(text, at)) {
                mostMarks = std::max(mostMarks, marks);
                marks = 0;
            }
            markerOnLine = false;
            total += endLine(at);
            break;
        case '>':
            if (startsContent()) {
                total += markerOnLine ? bytesPerNestedQuote : 0;
                markerOnLine = true;
            }
            break;
        case '#':
            if (headingFrom == text.size() && startsContent()) {
                total += bytesPerHeading;
                headingFrom = at;
            }
            break;
        case '<':
            total += startsContent() ? bytesPerHtmlBlock : 0;
            break;
        case ':':
            total += byteBefore(text, at) == ']' ? bytesPerReference : 0;
            break;
        case '-':
        case '+':
        case '*':
        case '.':
        case ')':
            // A list item's marker: a bullet, or an ordinal's end, then
            // white space.
            if (isBlank(byteAfter(text, at)) && ((c != '.' && c != ')') || endsOrdinal(text, at))) {
                total += markerOnLine ? bytesPerNestedItem : bytesPerItem;
                markerOnLine = true;
            }
            marks += c == '*' ? 1 : 0;
            break;
        case '_':
            ++marks;
            break;
        default: // NUL
            break;
        }
    }
    total += endLine(text.size());
    return total + std::max(mostMarks, marks) * bytesPerMark;
}

std::uint64_t engineMemoryBudget() noexcept {
    const MemoryLimitSource source = limitSource.load();
    const std::uint64_t limit = source != nullptr ? source() : platformLimit();
    return limit - limit / 4;
}

std::optional<std::string> engineMemoryRefusal(std::string_view text) {
    const std::uint64_t budget = engineMemoryBudget();
    // The platform that tells no limit refuses nothing; a text that fits
    // even were every byte of it at the dearest rate is not weighed.
    constexpr std::uint64_t fixedPart = fixedBytes + bytesPerLine;
    if (budget == 0 || (budget >= fixedPart && text.size() <= (budget - fixedPart) / mostPerByte)) {
        return std::nullopt;
    }
    const std::uint64_t needed = engineMemoryFor(text);
    if (needed <= budget) {
        return std::nullopt;
    }
    return "text needs about " + std::to_string(megabytes(needed, true)) + " MB of memory, more than the " +
           std::to_string(megabytes(budget, false)) + " MB this program can be given";
}

void setMemoryLimitSource(MemoryLimitSource source) noexcept {
    limitSource.store(source);
}

} // namespace vorn::text::markdown

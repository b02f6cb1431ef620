#include "vorn/text/markdown/EngineMemory.h"

#include "narv/sys/MemoryLimit.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vorn::text::markdown {

namespace {

// The engine keeps every line of a document until it is released, and
// some texts cost far more than their size besides. Measured with discount
// 2.2.7 (read, compile, body, table of contents and release; the rise of
// the peak resident size, bench/EngineMemory.cpp; 1 and 8 MiB texts agree
// within 4%), in bytes per line of texts of short lines:
//   reference definitions "[a]: b"                     364
//   "1. x" or "- x" list items                         314
//   headings "# h" with a table of contents            314 (248 without)
//   table rows, definition lists                       235
//   lines of one char, paragraphs, code, quotes        170 to 190
//   newlines alone                                     160
// and in bytes per byte of texts of one paragraph:
//   "*a" or "a*" (a word and an emphasis mark)         142
//   "**a**", "*a*" without blanks                       98
//   '"' (quotes made typographic)                       19
//   "& ", "< ", links, images, code spans              5 to 12
// Costs add up: lines of "*a*" take 724 bytes each, 172 for the line and
// 138 per byte. The figures below bound every text above, the closest by
// 5% ("*a" runs) and 7% (lines of "*a*"). Runs that nest one level per
// byte ('>' 330 to 353, "- " 194 to 217) cost more per byte, but the
// engine's time grows with the square of their depth: one that needs the
// memory of a machine takes it days (emphasis in one paragraph, an hour).
constexpr std::uint64_t bytesPerLine = 176;
constexpr std::uint64_t bytesPerByte = 150;
constexpr std::uint64_t fixedBytes = std::uint64_t{1} << 20;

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

} // namespace

std::uint64_t engineMemoryFor(std::string_view text) noexcept {
    const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    return lines * bytesPerLine + text.size() * bytesPerByte + fixedBytes;
}

std::uint64_t engineMemoryBudget() noexcept {
    const MemoryLimitSource source = limitSource.load();
    const std::uint64_t limit = source != nullptr ? source() : platformLimit();
    return limit - limit / 4;
}

std::optional<std::string> engineMemoryRefusal(std::string_view text) {
    const std::uint64_t budget = engineMemoryBudget();
    // The platform that tells no limit refuses nothing; a text that fits
    // even were every byte a line is not counted.
    if (budget == 0 || text.size() * (bytesPerLine + bytesPerByte) + bytesPerLine + fixedBytes <= budget) {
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

// One left-to-right walk that replaces the occurrences of a macro which its
// neighbouring bytes allow.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace markdown::convert {

// A guard byte of 0xFF is not used; callers pass -1 for it.
inline constexpr int noGuard = -1;

class GuardedSubstitution {
public:
    // The three texts are viewed, not copied: they must outlive the walk.
    // Each guard is a byte, or noGuard.
    GuardedSubstitution(std::string_view source, std::string_view replacement, std::string_view macro,
                        int requiredBefore, int requiredAfter, int forbiddenBefore,
                        int forbiddenAfter) noexcept;

    // Hands each piece of the output, in order, to the consumer. A non-zero
    // result of the consumer ends the walk at once and is returned;
    // otherwise the walk returns 0.
    int forEachPiece(const std::function<int(std::string_view)>& consumer) const;

    // The same walk over the text that the pieces of source make one after
    // the other (the source given to the constructor is not read): into is
    // cleared, then given the pieces of the output, views of source's
    // pieces and of the replacement; nothing is copied, and no piece is
    // empty. Occurrences and their neighbours are found across the pieces'
    // borders, so the output holds exactly the bytes of the walk over the
    // text made whole. The output's bytes and its list of pieces
    // (sizeof(std::string_view) each) may cost at most limit: the walk stops
    // where they would pass it and gives false, into then holding only a
    // beginning of the output. True otherwise.
    bool substituteInPieces(const std::vector<std::string_view>& source, std::vector<std::string_view>& into,
                            std::uint64_t limit = std::numeric_limits<std::uint64_t>::max()) const;

private:
    // Whether the guards let the occurrence at pos be replaced.
    bool accepts(std::size_t pos) const noexcept;
    // The same for the bytes around an occurrence, each a byte or noGuard
    // where the text starts or ends.
    bool acceptsNeighbours(int before, int after) const noexcept;

    std::string_view source_;
    std::string_view replacement_;
    std::string_view macro_;
    std::uint8_t requiredBefore_;
    std::uint8_t requiredAfter_;
    std::uint8_t forbiddenBefore_;
    std::uint8_t forbiddenAfter_;
};

} // namespace markdown::convert

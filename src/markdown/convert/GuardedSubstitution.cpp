#include "markdown/convert/GuardedSubstitution.h"

#include <algorithm>
#include <optional>

namespace markdown::convert {

namespace {

constexpr std::uint8_t unused = 0xFF;

} // namespace

GuardedSubstitution::GuardedSubstitution(std::string_view source, std::string_view replacement,
                                         std::string_view macro, int requiredBefore, int requiredAfter,
                                         int forbiddenBefore, int forbiddenAfter) noexcept
    : source_(source), replacement_(replacement), macro_(macro),
      requiredBefore_(static_cast<std::uint8_t>(requiredBefore)),
      requiredAfter_(static_cast<std::uint8_t>(requiredAfter)),
      forbiddenBefore_(static_cast<std::uint8_t>(forbiddenBefore)),
      forbiddenAfter_(static_cast<std::uint8_t>(forbiddenAfter)) {}

bool GuardedSubstitution::accepts(std::size_t pos) const noexcept {
    const std::size_t after = pos + macro_.size();
    return acceptsNeighbours(pos > 0 ? static_cast<std::uint8_t>(source_[pos - 1]) : noGuard,
                             after < source_.size() ? static_cast<std::uint8_t>(source_[after]) : noGuard);
}

bool GuardedSubstitution::acceptsNeighbours(int before, int after) const noexcept {
    if (requiredBefore_ != unused && before != requiredBefore_) {
        return false;
    }
    if (requiredAfter_ != unused && after != requiredAfter_) {
        return false;
    }
    if (forbiddenBefore_ != unused && before == forbiddenBefore_) {
        return false;
    }
    if (forbiddenAfter_ != unused && after == forbiddenAfter_) {
        return false;
    }
    return true;
}

int GuardedSubstitution::forEachPiece(const std::function<int(std::string_view)>& consumer) const {
    if (macro_.empty()) {
        return consumer(source_);
    }
    std::size_t pos = 0;
    for (std::size_t found = source_.find(macro_); found != std::string_view::npos;
         found = source_.find(macro_, pos)) {
        if (const int stop = consumer(source_.substr(pos, found - pos)); stop != 0) {
            return stop;
        }
        if (const int stop = consumer(accepts(found) ? replacement_ : macro_); stop != 0) {
            return stop;
        }
        pos = found + macro_.size();
    }
    return consumer(source_.substr(pos));
}

} // namespace markdown::convert

namespace markdown::convert {

namespace {

// A place in a text held in pieces: a piece and an offset in it (at most
// its size).
struct Place {
    std::size_t piece;
    std::size_t offset;
};

using Pieces = std::vector<std::string_view>;

// The byte before the place, or noGuard at the start of the text.
int byteBefore(const Pieces& pieces, Place at) {
    if (at.offset > 0) {
        return static_cast<std::uint8_t>(pieces[at.piece][at.offset - 1]);
    }
    for (std::size_t piece = at.piece; piece-- > 0;) {
        if (!pieces[piece].empty()) {
            return static_cast<std::uint8_t>(pieces[piece].back());
        }
    }
    return noGuard;
}

// The byte at the place, or noGuard at the end of the text.
int byteAt(const Pieces& pieces, Place at) {
    if (at.offset < pieces[at.piece].size()) {
        return static_cast<std::uint8_t>(pieces[at.piece][at.offset]);
    }
    for (std::size_t piece = at.piece + 1; piece < pieces.size(); ++piece) {
        if (!pieces[piece].empty()) {
            return static_cast<std::uint8_t>(pieces[piece].front());
        }
    }
    return noGuard;
}

// Where an occurrence of the macro starting at the place ends, when the
// bytes there (across borders) are the macro's.
std::optional<Place> occurrenceEnd(const Pieces& pieces, Place at, std::string_view macro) {
    for (const char byte : macro) {
        while (at.offset == pieces[at.piece].size()) {
            if (++at.piece == pieces.size()) {
                return std::nullopt;
            }
            at.offset = 0;
        }
        if (pieces[at.piece][at.offset] != byte) {
            return std::nullopt;
        }
        ++at.offset;
    }
    return at;
}

// The pieces of a walk's output and what they cost: their bytes, and the
// list's own memory.
class WalkOutput {
public:
    WalkOutput(Pieces& into, std::uint64_t limit) : into_(into), limit_(limit) { into_.clear(); }

    // Adds the piece unless it is empty (an empty value adds nothing, however
    // often it is inserted); false, and nothing added, once the cost would
    // pass the limit.
    bool add(std::string_view piece) {
        if (piece.empty()) {
            return true;
        }
        const std::uint64_t cost = piece.size() + sizeof(std::string_view);
        if (cost > limit_ - cost_) {
            return false;
        }
        cost_ += cost;
        into_.push_back(piece);
        return true;
    }

    // Adds the text between two places.
    bool addBetween(const Pieces& pieces, Place from, Place to) {
        for (; from.piece < to.piece; ++from.piece, from.offset = 0) {
            if (from.offset < pieces[from.piece].size() && !add(pieces[from.piece].substr(from.offset))) {
                return false;
            }
        }
        return from.offset >= to.offset || add(pieces[to.piece].substr(from.offset, to.offset - from.offset));
    }

private:
    Pieces& into_;
    const std::uint64_t limit_;
    std::uint64_t cost_ = 0;
};

} // namespace

bool GuardedSubstitution::substituteInPieces(const Pieces& source, Pieces& into, std::uint64_t limit) const {
    WalkOutput output(into, limit);
    if (macro_.empty() || source.empty()) {
        return std::all_of(source.begin(), source.end(),
                           [&](std::string_view piece) { return output.add(piece); });
    }
    Place written{0, 0}; // the start of what is not yet in into
    Place at{0, 0};      // where the search goes on
    while (at.piece < source.size()) {
        const std::string_view piece = source[at.piece];
        // An occurrence inside the piece comes before any that crosses its
        // end, which can only start in its last bytes.
        std::optional<Place> start;
        std::optional<Place> end;
        if (const std::size_t found = piece.find(macro_, at.offset); found != std::string_view::npos) {
            start = Place{at.piece, found};
            end = Place{at.piece, found + macro_.size()};
        } else {
            const std::size_t tail = piece.size() >= macro_.size() ? piece.size() - macro_.size() + 1 : 0;
            for (std::size_t offset = std::max(at.offset, tail); offset < piece.size(); ++offset) {
                if (piece[offset] == macro_.front()) {
                    end = occurrenceEnd(source, Place{at.piece, offset}, macro_);
                    if (end) {
                        start = Place{at.piece, offset};
                        break;
                    }
                }
            }
        }
        if (!start) {
            at = Place{at.piece + 1, 0};
            continue;
        }
        if (acceptsNeighbours(byteBefore(source, *start), byteAt(source, *end))) {
            if (!output.addBetween(source, written, *start) || !output.add(replacement_)) {
                return false;
            }
            written = *end;
        }
        at = *end;
    }
    return output.addBetween(source, written, Place{source.size() - 1, source.back().size()});
}

} // namespace markdown::convert

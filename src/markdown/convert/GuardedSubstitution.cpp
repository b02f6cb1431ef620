#include "markdown/convert/GuardedSubstitution.h"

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
    const bool hasBefore = pos > 0;
    const bool hasAfter = after < source_.size();
    const auto byteBefore = [&] { return static_cast<std::uint8_t>(source_[pos - 1]); };
    const auto byteAfter = [&] { return static_cast<std::uint8_t>(source_[after]); };
    if (requiredBefore_ != unused && !(hasBefore && byteBefore() == requiredBefore_)) {
        return false;
    }
    if (requiredAfter_ != unused && !(hasAfter && byteAfter() == requiredAfter_)) {
        return false;
    }
    if (forbiddenBefore_ != unused && hasBefore && byteBefore() == forbiddenBefore_) {
        return false;
    }
    if (forbiddenAfter_ != unused && hasAfter && byteAfter() == forbiddenAfter_) {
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

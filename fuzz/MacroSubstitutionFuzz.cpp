// The macro substitution against a byte-by-byte reading of its rules, for any
// texts and guards; a walk stopped by its consumer ends at once with the
// consumer's value, having handed over a beginning of the output.
#include "markdown/convert/Convert.h"
#include "markdown/convert/GuardedSubstitution.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>

namespace {

using markdown::convert::noGuard;

// A guard is either noGuard or one byte from 0 to 255; a consumed bool chooses which.
int guardOf(FuzzedDataProvider& input) {
    return input.ConsumeBool() ? static_cast<int>(input.ConsumeIntegral<std::uint8_t>()) : noGuard;
}

// Scans left to right. After each occurrence, whether replaced or kept, it resumes just past it,
// so overlaps are not looked at again: with source "aaa" and macro "aa", the result is the
// replacement followed by "a".
std::string expected(std::string_view source, std::string_view macro, std::string_view replacement,
                     const int (&guards)[4]) {
    // An empty macro leaves the source as it is; it would also never advance the scan.
    if (macro.empty()) {
        return std::string(source);
    }
    // Reads the byte as unsigned, 0 to 255, so it compares equal to guards drawn from a uint8.
    const auto byteAt = [&](std::size_t at) {
        return static_cast<int>(static_cast<std::uint8_t>(source[at]));
    };
    // A guard of 0xFF is not used, however the caller wrote it.
    const auto used = [](int guard) { return guard != noGuard && guard != 0xFF; };
    std::string out;
    std::size_t at = 0;
    while (at < source.size()) {
        if (source.substr(at, macro.size()) != macro) {
            out += source[at++];
            continue;
        }
        const std::size_t after = at + macro.size();
        const bool hasBefore = at > 0;
        const bool hasAfter = after < source.size();
        bool accepted = true;
        // Guards 0 and 1 must be the bytes just before and after, and guards 2 and 3 must not be.
        // At either end of the text a required guard fails and a forbidden one passes.
        if (used(guards[0]) && !(hasBefore && byteAt(at - 1) == guards[0])) {
            accepted = false;
        } else if (used(guards[1]) && !(hasAfter && byteAt(after) == guards[1])) {
            accepted = false;
        } else if (used(guards[2]) && hasBefore && byteAt(at - 1) == guards[2]) {
            accepted = false;
        } else if (used(guards[3]) && hasAfter && byteAt(after) == guards[3]) {
            accepted = false;
        }
        // A rejected occurrence is copied as it stands and skipped as a whole.
        out += accepted ? replacement : macro;
        at = after;
    }
    return out;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int guards[4] = {guardOf(input), guardOf(input), guardOf(input), guardOf(input)};
    // Asks the walk to stop after 1 to 64 pieces, which may be more than it has.
    const std::size_t stopAfter = input.ConsumeIntegralInRange<std::size_t>(1, 64);
    const std::string macro = input.ConsumeRandomLengthString(16);
    const std::string replacement = input.ConsumeRandomLengthString(256);
    const std::string source = input.ConsumeRemainingBytesAsString();

    const std::string want = expected(source, macro, replacement, guards);
    if (markdown::convert::substituteMacro(source, macro, replacement, guards[0], guards[1], guards[2],
                                           guards[3]) != want) {
        fail("substitution differs from the rules");
    }

    const markdown::convert::GuardedSubstitution walk(source, replacement, macro, guards[0], guards[1],
                                                      guards[2], guards[3]);
    std::string handed;
    std::size_t pieces = 0;
    // The consumer returns 7 on the stopAfter-th piece and 0 before it; the walk must hand back
    // the 7 at once.
    const int result = walk.forEachPiece([&](std::string_view piece) {
        handed += piece;
        return ++pieces == stopAfter ? 7 : 0;
    });
    // A 7 must come exactly when the stop was asked, and no piece may follow it.
    if ((result == 7) != (pieces == stopAfter) || pieces > stopAfter) {
        fail("the walk did not stop when its consumer asked");
    }
    // What was handed over must be a beginning of the expected output, and all of it when the walk
    // ran to the end.
    if (want.compare(0, handed.size(), handed) != 0 || (result == 0 && handed != want)) {
        fail("the pieces are not the output in order");
    }
    return 0;
}

// The engine's switches, one row each: the settings key that stores it (also
// the name of its getter), its bit in the flag word, the label of its check
// box on the batch page (empty when the page shows none) and whether it is
// on by default. The settings, their flag word, the binding's translation to
// the engine's own flags and the batch page's editors all read this table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vorn::text::markdown {

// Bits of the flag word that the binding knows. No other bit is ever set.
inline constexpr std::uint32_t flagNolinks = 0x1;
inline constexpr std::uint32_t flagNoimage = 0x2;
inline constexpr std::uint32_t flagNopants = 0x4;
inline constexpr std::uint32_t flagNohtml = 0x8;
inline constexpr std::uint32_t flagStrict = 0x10;
inline constexpr std::uint32_t flagTagtext = 0x20;
inline constexpr std::uint32_t flagNoExt = 0x40;
inline constexpr std::uint32_t flagCdata = 0x80;
inline constexpr std::uint32_t flagNoheader = 0x100;
inline constexpr std::uint32_t flagTabstop = 0x200;
inline constexpr std::uint32_t flagToc = 0x1000;

struct EngineSwitch {
    std::string_view key;
    std::uint32_t bit;
    std::string_view label; // UTF-8
    bool defaultOn;
};

// The switches with a check box come first, in the page's order. The
// quotation marks of the first two labels are U+201C and U+201D.
inline constexpr std::array<EngineSwitch, 11> engineSwitches{{
    {"mkdNolinks", flagNolinks,
     "do not allow \xE2\x80\x9C<a\xE2\x80\x9D or expand \xE2\x80\x9C[ ][ ]\xE2\x80\x9D into a link", false},
    {"mkdNoimage", flagNoimage,
     "do not allow \xE2\x80\x9C<img\xE2\x80\x9D or expand \xE2\x80\x9C![ ][ ]\xE2\x80\x9D into an IMG tag",
     false},
    {"mkdNopants", flagNopants, "disable SmartyPants processing", false},
    {"mkdToc", flagToc,
     "Generate table-of-contents headers (each generated <h1>, <h2>, etc will include a id=\"name\" "
     "argument.)",
     true},
    {"mkdNoheader", flagNoheader, "do not process the document header, but treat it like regular text",
     false},
    {"mkdNohtml", flagNohtml, "", false},
    {"mkdTagtext", flagTagtext, "", false},
    {"mkdNoExt", flagNoExt, "", false},
    {"mkdCdata", flagCdata, "", false},
    {"mkdStrict", flagStrict, "", false},
    {"mkdTabstop", flagTabstop, "", false},
}};

// The row of a bit of the table.
constexpr const EngineSwitch& engineSwitch(std::uint32_t bit) {
    for (const EngineSwitch& row : engineSwitches) {
        if (row.bit == bit) {
            return row;
        }
    }
    // Not a constant expression: a bit outside the table fails to compile.
    throw "no engine switch of this bit";
}

} // namespace vorn::text::markdown

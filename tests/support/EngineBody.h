// The body of a text as the engine alone makes it.
#pragma once

#include "vorn/text/markdown/Markdown.h"

#include <optional>
#include <string>
#include <string_view>

namespace support {

inline std::optional<std::string> engineBody(std::string_view text, std::uint32_t flags) {
    return vorn::text::markdown::Markdown(text, flags).body();
}

} // namespace support

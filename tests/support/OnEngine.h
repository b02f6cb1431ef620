// The engine runs only on an engine thread, as the program's conversions do:
// tests of the binding hand their work over and wait for it.
#pragma once

#include "vorn/text/markdown/Markdown.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace support {

// Runs work on an engine thread with room for texts of up to textBytes and
// waits for it; what it raises is raised here. Work may use the caller's
// state only when the test's wait never gives up (as the default wait).
inline void onEngine(std::size_t textBytes, const std::function<void()>& work) {
    vorn::text::markdown::runEngine(textBytes, work);
}

// For the short texts of most tests.
inline void onEngine(const std::function<void()>& work) {
    onEngine(4096, work);
}

// The body of a text, as the engine alone makes it. The work owns what it
// touches, so that a wait that gives up may be used too.
inline std::optional<std::string> engineBody(std::string_view text, std::uint32_t flags) {
    struct Conversion {
        std::string text;
        std::optional<std::string> body;
    };
    const auto conversion = std::make_shared<Conversion>(Conversion{std::string(text), std::nullopt});
    vorn::text::markdown::runEngine(text.size(), [conversion, flags] {
        conversion->body = vorn::text::markdown::Markdown(conversion->text, flags).body();
    });
    return conversion->body;
}

} // namespace support

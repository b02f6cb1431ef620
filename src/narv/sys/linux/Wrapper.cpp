#include "narv/sys/Wrapper.h"

#include "narv/sys/SpecialPath.h"

#include <cstdlib>

namespace narv::sys {

std::string expandEnvironment(std::string_view text) {
    // As Windows does it: "%NAME%" of a set variable becomes its value;
    // otherwise it stays as written, and the scan goes on after its
    // closing '%'.
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('%', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        const std::string name(text.substr(open + 1, close - open - 1));
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value != nullptr) {
            out.append(value);
        } else {
            out.append(text.substr(open, close - open + 1));
        }
        at = close + 1;
    }
    return out;
}

std::string moduleFileName(ModuleHandle module) {
    return module == nullptr ? programFile() : std::string();
}

} // namespace narv::sys

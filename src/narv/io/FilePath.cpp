/*
 * Splits a stored path into its last component and that component's suffix, both as views into
 * path_. They stay valid only while the FilePath lives unchanged.
 */
#include "narv/io/FilePath.h"

#include "narv/sys/SpecialPath.h"

namespace narv::io {

std::string_view FilePath::name() const noexcept {
    const std::string_view path = path_;
    const char separators[] = {'/', narv::sys::separator};
    const std::size_t last = path.find_last_of(std::string_view(separators, 2));
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string_view FilePath::suffix() const noexcept {
    const std::string_view own = name();
    // For "dir/archive.tar.gz" the name is "archive.tar.gz", the last dot sits at 11 and the
    // suffix is ".gz".
    const std::size_t dot = own.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {}; // no dot, or only a leading one (".profile")
    }
    return own.substr(dot);
}

} // namespace narv::io

// A path met by the directory scanner, and whether it names a folder.
#pragma once

#include <string>
#include <string_view>

namespace narv::io {

class FilePath {
public:
    FilePath() = default;
    FilePath(std::string path, bool isFolder) : path_(std::move(path)), folder_(isFolder) {}

    const std::string& toString() const noexcept { return path_; }
    bool isFolder() const noexcept { return folder_; }

    // The last component: what follows the last separator ('/', and the
    // platform's own where it differs), or the whole text.
    std::string_view name() const noexcept;
    // The name's last '.' and what follows it; empty when the name has no
    // '.' or its only '.' is its first character.
    std::string_view suffix() const noexcept;

    bool operator==(const FilePath&) const = default;

private:
    std::string path_;
    bool folder_ = false;
};

} // namespace narv::io

// An Internet shortcut file: the small ".url" text file that Windows shows
// as a link to a web address.
#pragma once

#include <memory>
#include <string>

namespace narv::sys {

class InternetShortcut {
public:
    // The fields below; iconFile is "url.dll" in the system folder.
    // Raises what systemFolder() raises.
    InternetShortcut();
    explicit InternetShortcut(std::string url);
    virtual ~InternetShortcut() = default;

    static std::unique_ptr<InternetShortcut> create(std::string url);

    // The file's text: two section headers and eight "Key=value" lines
    // under them, ten lines separated by CR LF, with no line end after the
    // last. Values go in as
    // they are held. Raises narv::core::IllegalArgumentException when a value
    // holds a CR or LF, which would add lines of its own to the file.
    std::string shortcutText() const;

    // Writes shortcutText() to path + ".url". Without overwrite an existing
    // file (or folder) of that name is left as it is and nothing is written.
    // The text replaces the file in one step (writeFileAtomically), so the
    // target is never left half written. Raises narv::core::IOException
    // ("<file> :: <system message>") when the file cannot be written.
    virtual void save(const std::string& path, bool overwrite);

    std::string baseUrl;
    std::string url;
    std::string workingDirectory;
    std::string showCommand = "3"; // a maximised window
    std::string iconIndex = "1";
    std::string iconFile;
    std::string modified;
    std::string hotKey;
};

} // namespace narv::sys

// A Windows shell link (a shortcut file) built through the shell's own
// shell-link object: target, icon, description, show command, working
// directory and arguments, saved to a file in the shell's format.
#pragma once

#include "narv/sys/win32/ie/Owned.h"

#include <cstdint>
#include <string>

struct IPersistFile;
struct IShellLinkW;

namespace narv::sys::win32 {

class ShellLink {
public:
    // Creates the shell-link object; raises COMException ("ShellLink "
    // followed by what failed) when it or its file interface cannot be had.
    // The thread must have joined COM.
    ShellLink();
    virtual ~ShellLink() = default;
    ShellLink(const ShellLink&) = delete;
    ShellLink& operator=(const ShellLink&) = delete;

    // Raises COMException "ShellLink " + text.
    [[noreturn]] virtual void error(const std::string& text);

    // Each is true only when the call answered S_OK, and keeps its HRESULT
    // in result(). Empty text reaches the shell as a null string, except
    // the working directory (see setWorkingDirectory).
    virtual bool setPath(const std::string& path);
    virtual bool setIconLocation(const std::string& iconPath, std::int32_t index);
    virtual bool setDescription(const std::string& description);
    virtual bool setShowCommand(std::int32_t showCommand);
    virtual bool setWorkingDirectory(const std::string& directory);
    virtual bool setArguments(const std::string& arguments);
    // Saves to exactly that file name; remember makes it the object's
    // current file.
    virtual bool save(const std::string& fileName, bool remember);

    // The HRESULT of the last setter or save; E_FAIL before the first.
    std::int32_t result() const { return result_; }

private:
    bool check(HRESULT hr);

    // Released in the reverse order: the file interface first.
    ie::Owned<IShellLinkW> shellLink_;
    ie::Owned<IPersistFile> persistFile_;
    std::int32_t result_;
};

} // namespace narv::sys::win32

/*
 * Builds a shortcut through the shell's IShellLinkW object and saves it through the IPersistFile
 * interface queried from that same object. Each setter converts its text to a temporary BSTR and
 * records the call's HRESULT.
 */
#include "narv/sys/win32/ShellLink.h"

#include "narv/sys/win32/com/Bstr.h"
#include "narv/sys/win32/com/COMException.h"
#include "narv/sys/win32/ie/Instance.h"

#include <shlguid.h>
#include <shobjidl.h>

namespace narv::sys::win32 {

namespace {

ie::OwnedBstr bstr(const std::string& text) {
    return ie::OwnedBstr(com::toBstr(text));
}

} // namespace

ShellLink::ShellLink() : result_(E_FAIL) {
    // A failure at either step throws out of the constructor, so a constructed object always holds
    // both interfaces.
    shellLink_.reset(ie::createInstance<IShellLinkW>(CLSID_ShellLink, CLSCTX_INPROC_SERVER));
    if (!shellLink_) {
        error("IShellLinkW failed");
    }
    persistFile_.reset(ie::queryAs<IPersistFile>(shellLink_.get()));
    if (!persistFile_) {
        error("IPersistFile failed");
    }
}

void ShellLink::error(const std::string& text) {
    throw com::COMException("ShellLink " + text);
}

bool ShellLink::check(HRESULT hr) {
    result_ = hr;
    // Only S_OK counts as success. Another success code such as S_FALSE gives false, but it is
    // still kept in result_.
    return hr == S_OK;
}

bool ShellLink::setPath(const std::string& path) {
    // The temporary BSTR lives until the end of the full expression, so it outlasts the call that
    // uses it.
    return check(shellLink_->SetPath(bstr(path).get()));
}

bool ShellLink::setIconLocation(const std::string& iconPath, std::int32_t index) {
    return check(shellLink_->SetIconLocation(bstr(iconPath).get(), index));
}

bool ShellLink::setDescription(const std::string& description) {
    return check(shellLink_->SetDescription(bstr(description).get()));
}

bool ShellLink::setShowCommand(std::int32_t showCommand) {
    return check(shellLink_->SetShowCmd(showCommand));
}

bool ShellLink::setWorkingDirectory(const std::string& directory) {
    const ie::OwnedBstr text = bstr(directory);
    // The shell-link object may crash on a null directory (Wine's does):
    // empty text goes as an empty string instead.
    return check(shellLink_->SetWorkingDirectory(text ? text.get() : L""));
}

bool ShellLink::setArguments(const std::string& arguments) {
    return check(shellLink_->SetArguments(bstr(arguments).get()));
}

bool ShellLink::save(const std::string& fileName, bool remember) {
    return check(persistFile_->Save(bstr(fileName).get(), remember ? TRUE : FALSE));
}

} // namespace narv::sys::win32

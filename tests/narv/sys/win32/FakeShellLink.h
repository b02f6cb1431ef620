// A stand-in for the shell's shell-link object (IShellLinkW, and
// IPersistFile when it is given one): it records each setter's argument
// ("(null)" for a null string) and answers with the HRESULT a test scripts.
#pragma once

#include "support/ComDouble.h"

#include <shobjidl.h>
#include <string>
#include <vector>

namespace support {

// Renders a wide argument for the call log: "(null)" for a null pointer, otherwise its narrowed
// text in double quotes. A test can therefore tell a null argument from an empty one, which shows
// as "".
inline std::string shown(const wchar_t* text) {
    return text == nullptr ? "(null)" : "\"" + narrow(text) + "\"";
}

// Only Save is expected. It logs its name and remember flag, for example Save("C:\a.lnk", 1), and
// returns answer. Every other method passes its own name to unexpected.
class FakePersistFile : public ComDouble<IPersistFile> {
public:
    std::vector<std::string> calls;
    // The HRESULT every recorded call returns. It is S_OK unless a test scripts a failure.
    HRESULT answer = S_OK;

    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR name, WINBOOL remember) override {
        calls.push_back("Save(" + shown(name) + ", " + std::to_string(remember) + ")");
        return answer;
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return unexpected(__func__); }
};

// The setters the code under test is expected to call each log themselves and return answer, for
// example SetIconLocation("x.exe", 0). The getters and the remaining setters pass their names to
// unexpected.
class FakeShellLink : public ComDouble<IShellLinkW> {
public:
    std::vector<std::string> calls;
    HRESULT answer = S_OK;

    HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR path) override { return record(__func__, shown(path)); }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR text) override { return record(__func__, shown(text)); }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCWSTR directory) override {
        return record(__func__, shown(directory));
    }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCWSTR arguments) override {
        return record(__func__, shown(arguments));
    }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int command) override {
        return record(__func__, std::to_string(command));
    }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCWSTR path, int index) override {
        return record(__func__, shown(path) + ", " + std::to_string(index));
    }

    HRESULT STDMETHODCALLTYPE GetPath(LPWSTR, int, WIN32_FIND_DATAW*, DWORD) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE GetDescription(LPWSTR, int) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPWSTR, int) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE GetArguments(LPWSTR, int) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPWSTR, int, int*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCWSTR, DWORD) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override { return unexpected(__func__); }

private:
    // __func__ gives the bare method name, so entries read like SetPath("..."). Every setter
    // returns the same answer, so a scripted failure comes back from whichever setter is called
    // first.
    HRESULT record(const char* method, const std::string& arguments) {
        calls.push_back(std::string(method) + "(" + arguments + ")");
        return answer;
    }
};

} // namespace support

/*
 * Tests moduleFileName, which turns a module handle into the UTF-8 path of that module's file. One
 * case copies the test program under a folder chain longer than 300 units and maps it as an image
 * only, so the long path cannot be cut at the old limit unnoticed. The other looks up an already
 * loaded system library by name.
 */
#include "narv/sys/Wrapper.h"

#include "narv/sys/SpecialPath.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;
using namespace narv::sys;

namespace {

std::wstring ownPath() {
    // 32768 units is room for the longest extended-length path, so the test's own path is never
    // truncated here.
    std::vector<wchar_t> buffer(32768);
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return std::wstring(buffer.data(), n);
}

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

TEST(Win32ModuleFileNameTest, APathLongerThan260UnitsIsNotCutShort) {
    fs::path folder = fs::temp_directory_path() / ("pellora-long-" + std::to_string(GetCurrentProcessId()));
    const fs::path top = folder;
    // Each appended name adds 51 units (50 letters and a separator), so the loop stops at the
    // first length of 300 or more, well past 260.
    while (folder.native().size() < 300) {
        folder /= L"a-folder-name-of-some-length-to-pass-the-old-limit";
    }
    fs::create_directories(folder);
    const fs::path copy = folder / L"narv_tests_copy.exe";
    fs::copy_file(ownPath(), copy, fs::copy_options::overwrite_existing);
    ASSERT_GT(copy.native().size(), 300u);

    // Mapped only: no entry point runs and nothing else is loaded.
    HMODULE module = LoadLibraryExW(copy.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(moduleFileName(module), utf8(copy));
    FreeLibrary(module);
    // Cleanup reports errors through the code instead of throwing, so a leftover folder does not
    // fail the test; removing top takes the whole chain.
    std::error_code ignored;
    fs::remove_all(top, ignored);
}

TEST(Win32ModuleFileNameTest, ALoadedLibraryGivesItsOwnFile) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    const std::string path = moduleFileName(kernel);
    ASSERT_GT(path.size(), 12u);
    // Only the file name at the end is compared; the folder in front of it is not checked.
    EXPECT_EQ(path.substr(path.size() - 12), "kernel32.dll");
}

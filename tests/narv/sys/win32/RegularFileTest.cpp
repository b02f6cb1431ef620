#include "narv/sys/RegularFile.h"

#include "support/TempTree.h"

#include <functional>
#include <gtest/gtest.h>
#include <windows.h>

using narv::sys::readRegularFile;

namespace {

TEST(Win32RegularFileTest, AnythingButADiskFileIsRefusedWithoutWaiting) {
    support::TempTree tree;
    // A pipe with a server that never writes: reading it would wait for ever.
    HANDLE server = CreateNamedPipeW(L"\\\\.\\pipe\\pellora-regular-file-test", PIPE_ACCESS_OUTBOUND,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"a folder", tree.folder("folder.md")},
        {"the null device", "NUL"},
        {"a named pipe", "\\\\.\\pipe\\pellora-regular-file-test"},
    };
    // Devices and pipes may already be refused by the look before opening,
    // with the system's own reason.
    for (const auto& c : cases) {
        const std::string refusal = support::ioRefusal([&] { readRegularFile(c.path, 1000); });
        EXPECT_EQ(refusal.rfind(c.path + " :: ", 0), 0u) << c.name << ": " << refusal;
    }
    EXPECT_EQ(support::ioRefusal([&] { readRegularFile(cases[0].path, 1000); }),
              cases[0].path + " :: is not a regular file");
    CloseHandle(server);
}

} // namespace

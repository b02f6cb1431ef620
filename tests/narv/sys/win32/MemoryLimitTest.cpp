// The memory the process can be given on Windows: the machine's memory, or
// the limit of the job the process runs in.
#include "narv/sys/MemoryLimit.h"

#include <gtest/gtest.h>
#include <windows.h>

using narv::sys::memoryLimit;

namespace {

std::uint64_t physicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

} // namespace

TEST(MemoryLimit, OutsideAJobItIsTheMachinesMemory) {
    ASSERT_GT(physicalMemory(), 0u);
    EXPECT_EQ(memoryLimit(), physicalMemory());
}

TEST(MemoryLimit, InAJobWithAProcessMemoryLimitItIsThatLimit) {
    // Half the machine: this test program may run on in the job.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    ASSERT_NE(job, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(physicalMemory() / 2 / 4096 * 4096);
    const bool inJob =
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
        AssignProcessToJobObject(job, GetCurrentProcess());
    // Wine 8 tells a process nothing of its own job's limits.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION told{};
    if (!inJob ||
        !QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &told, sizeof told, nullptr) ||
        (told.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) == 0) {
        CloseHandle(job);
        GTEST_SKIP() << "this system tells a process nothing of its job's memory limit";
    }
    EXPECT_EQ(memoryLimit(), limits.ProcessMemoryLimit);
    CloseHandle(job);
}

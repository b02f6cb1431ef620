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

TEST(MemoryLimit, InAJobWithAProcessMemoryLimitItIsThatLimit) {
    const std::uint64_t machine = physicalMemory();
    ASSERT_GT(machine, 0u);
    EXPECT_EQ(memoryLimit(), machine) << "outside a job, the machine's memory";
    // Half the machine: this test program may run on in the job.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    ASSERT_NE(job, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(machine / 2 / 4096 * 4096);
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess())) {
        CloseHandle(job);
        GTEST_SKIP() << "no job with a memory limit here";
    }
    EXPECT_EQ(memoryLimit(), limits.ProcessMemoryLimit);
    CloseHandle(job);
}

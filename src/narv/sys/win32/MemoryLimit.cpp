#include "narv/sys/MemoryLimit.h"

#include <algorithm>
#include <windows.h>

namespace narv::sys {

std::uint64_t memoryLimit() noexcept {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    std::uint64_t limit = GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
    // The job the process runs in, if any (a null handle asks for it), may
    // limit the process or the whole job.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job, nullptr)) {
        const DWORD flags = job.BasicLimitInformation.LimitFlags;
        for (const auto& [flag, bytes] : {std::pair{JOB_OBJECT_LIMIT_PROCESS_MEMORY, job.ProcessMemoryLimit},
                                          std::pair{JOB_OBJECT_LIMIT_JOB_MEMORY, job.JobMemoryLimit}}) {
            if ((flags & flag) != 0 && bytes != 0) {
                limit = limit == 0 ? bytes : std::min<std::uint64_t>(limit, bytes);
            }
        }
    }
    return limit;
}

} // namespace narv::sys

// A job object: a group of processes that ends when its last process has
// ended, which its completion port reports.
#pragma once

#include <windows.h>

#include "framework/Handles.h"

namespace fw {

class CJob {
public:
    // No job; see Create.
    CJob() = default;
    // A new job whose processes may start others outside it only when they
    // ask for it themselves (CREATE_BREAKAWAY_FROM_JOB), and whose
    // completion port reports when none of its processes is left. An empty
    // object when the system refuses any part of that.
    static CJob Create();

    bool IsValid() const { return m_job.IsValid(); }
    // Puts a process, and so every process it starts, in the job. False when
    // the system refuses: Windows 7, for one, puts no process that is in a
    // job already into another.
    bool Assign(HANDLE process) const;
    // True once the job has reported that no process of it is left; waits at
    // most `milliseconds` for that report.
    bool WaitUntilEmpty(DWORD milliseconds) const;

private:
    UniqueKernelHandle m_job;
    UniqueKernelHandle m_port;
};

}  // namespace fw

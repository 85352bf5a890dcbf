// Starting another program, and waiting for it.
#pragma once

#include <windows.h>
#include <string>

#include "framework/Handles.h"
#include "framework/Job.h"

namespace fw {

// Starts `program` with `commandLine` (whose first token names the program
// again, as the started program expects) in `directory`, in a process group
// of its own, and does not wait for it. Answers ERROR_SUCCESS, or the
// system's error code when the program could not be started.
DWORD StartDetachedProcess(const std::wstring& program, const std::wstring& commandLine,
                           const std::wstring& directory);

// A program started to be waited for: its process and, where the system
// allowed one, the job that holds it and every process it starts.
class CStartedProcess {
public:
    CStartedProcess() = default;

    // Starts the program as StartDetachedProcess does, but suspended: it is
    // put in `job` before it runs a single instruction, so that nothing it
    // starts can escape the wait unasked. Where the system refuses the job
    // (or there is none), the process alone is kept. Answers ERROR_SUCCESS
    // or the system's error code; nothing is kept on failure.
    DWORD Start(const std::wstring& program, const std::wstring& commandLine, const std::wstring& directory,
                CJob job = CJob::Create());

    // True when the wait covers the processes the program starts as well.
    bool IsInJob() const { return m_job.IsValid(); }
    // Waits until the program and every process of its job have ended (the
    // program alone without a job), and answers the program's exit code.
    // This thread's messages are handled meanwhile, so that a window of it
    // never holds up another program's broadcast.
    DWORD WaitForExitCode() const;

private:
    UniqueKernelHandle m_process;
    CJob m_job;
};

}  // namespace fw

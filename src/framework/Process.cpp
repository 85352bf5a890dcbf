#include "framework/Process.h"

#include <vector>

namespace fw {
namespace {

// How long a wait for a job's report lasts before this thread's messages
// are looked at again, in milliseconds.
constexpr DWORD kJobReportPoll = 100;

// Starts the program with `flags` besides its own process group; answers the
// system's error code, and the handles in `process`.
DWORD CreateProcessIn(const std::wstring& program, const std::wstring& commandLine, const std::wstring& directory,
                      DWORD flags, PROCESS_INFORMATION& process) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    process = PROCESS_INFORMATION{};
    // The system may write into the command line: it gets a copy of its own.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    if (!::CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_PROCESS_GROUP | flags, nullptr, directory.c_str(), &startup, &process)) {
        return ::GetLastError();
    }
    return ERROR_SUCCESS;
}

// Hands every message waiting in this thread's queue to its window.
void HandleWaitingMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

}  // namespace

DWORD StartDetachedProcess(const std::wstring& program, const std::wstring& commandLine,
                           const std::wstring& directory) {
    PROCESS_INFORMATION process{};
    const DWORD error = CreateProcessIn(program, commandLine, directory, 0, process);
    if (error != ERROR_SUCCESS) return error;
    const UniqueKernelHandle processHandle(process.hProcess);
    const UniqueKernelHandle threadHandle(process.hThread);
    return ERROR_SUCCESS;
}

DWORD CStartedProcess::Start(const std::wstring& program, const std::wstring& commandLine,
                             const std::wstring& directory, CJob job) {
    PROCESS_INFORMATION started{};
    const DWORD error = CreateProcessIn(program, commandLine, directory, CREATE_SUSPENDED, started);
    if (error != ERROR_SUCCESS) return error;
    UniqueKernelHandle process(started.hProcess);
    const UniqueKernelHandle thread(started.hThread);
    if (!job.Assign(process.Get())) job = CJob();
    if (::ResumeThread(thread.Get()) == static_cast<DWORD>(-1)) {
        const DWORD resumeError = ::GetLastError();
        ::TerminateProcess(process.Get(), resumeError);
        return resumeError;
    }
    m_process = std::move(process);
    m_job = std::move(job);
    return ERROR_SUCCESS;
}

DWORD CStartedProcess::WaitForExitCode() const {
    if (!m_process) return static_cast<DWORD>(-1);
    const HANDLE process = m_process.Get();
    if (m_job.IsValid()) {
        while (!m_job.WaitUntilEmpty(0)) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kJobReportPoll, QS_ALLINPUT);
            HandleWaitingMessages();
        }
    } else {
        // Woken by a message, or else by the end of the process (or a failed wait).
        while (::MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
            HandleWaitingMessages();
        }
    }
    // The exit code is final once the process's handle says it has ended.
    ::WaitForSingleObject(process, INFINITE);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process, &exitCode);
    return exitCode;
}

}  // namespace fw

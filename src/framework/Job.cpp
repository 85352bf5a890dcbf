#include "framework/Job.h"

namespace fw {
namespace {

// The completion key of the job's reports: the port serves this one job.
constexpr ULONG_PTR kJobKey = 1;

}  // namespace

CJob CJob::Create() {
    CJob job;
    job.m_job.Reset(::CreateJobObjectW(nullptr, nullptr));
    job.m_port.Reset(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
    if (!job.m_job || !job.m_port) return CJob();

    // A program that starts another on purpose outside its job (an
    // application to run after the installation, say) may still do so.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT port{};
    port.CompletionKey = reinterpret_cast<void*>(kJobKey);
    port.CompletionPort = job.m_port.Get();
    if (!::SetInformationJobObject(job.m_job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits)) ||
        !::SetInformationJobObject(job.m_job.Get(), JobObjectAssociateCompletionPortInformation, &port,
                                   sizeof(port))) {
        return CJob();
    }
    return job;
}

bool CJob::Assign(HANDLE process) const {
    return m_job && ::AssignProcessToJobObject(m_job.Get(), process) != FALSE;
}

bool CJob::WaitUntilEmpty(DWORD milliseconds) const {
    if (!m_port) return false;
    DWORD message = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED detail = nullptr;
    // Reports of processes that started or ended come first; only the last
    // one counts.
    while (::GetQueuedCompletionStatus(m_port.Get(), &message, &key, &detail, milliseconds)) {
        if (key == kJobKey && message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) return true;
    }
    return false;
}

}  // namespace fw

#include "app/SetupLog.h"

#include <cstdarg>
#include <string>

#include "app/SetupStrings.h"
#include "framework/FileOps.h"
#include "framework/HeldFolder.h"
#include "framework/Path.h"
#include "framework/SystemError.h"
#include "framework/SystemFolders.h"

namespace {

// SYSTEM and Administrators may do anything with the log, Users read it;
// nothing is inherited from the folder (the root of C: lets every
// authenticated user change what is made in it).
constexpr wchar_t kLogSddl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)";

}  // namespace

CSetupLog::~CSetupLog() { CloseLog(); }

BOOL CSetupLog::OpenLog(const std::wstring& path) {
    if (m_bOpen) return TRUE;
    DWORD error = 0;
    if (CreateAfresh(setup::RootOfAbsolutePath(path), path, error)) {
        m_bOpen = true;
        return TRUE;
    }
    // Nothing of the old log is touched, and this run's log is not lost: it
    // goes to the TEMP folder, and says first why it is there.
    const std::wstring temp = fw::TempFolder();
    DWORD ignored = 0;
    if (temp.empty() || !CreateAfresh(temp, fw::Join(temp, locations::kTempLogName), ignored)) return FALSE;
    m_bOpen = true;
    std::wstring text = fw::SystemErrorText(error);
    if (!text.empty()) text.push_back(L' ');
    Log(L"Could not create the log %s: error %lu. %sThis run's log is here instead.", path.c_str(), error,
        text.c_str());
    return TRUE;
}

bool CSetupLog::CreateAfresh(const std::wstring& root, const std::wstring& path, DWORD& error) {
    // Whatever stands at the log's name may have been put there by someone
    // else. A file, a hard link or a link is removed as itself, never written
    // through, and the log is a new file of its own, protected; a real folder
    // is left alone. The folders on the way are held as themselves (a link
    // only the system made is followed), those missing made inside their
    // held parents, until the log is created.
    const fw::CSecurityDescriptor security = fw::CSecurityDescriptor::FromSddl(kLogSddl);
    fw::CHeldPath folders;
    if (folders.Hold(root, fw::FolderOf(path), true) != fw::CHeldPath::Outcome::Held) {
        error = folders.Error();
        return false;
    }
    const bool created = security.IsValid() && fw::FreeName(folders.Innermost(), fw::BaseName(path)) &&
                         Open(path, modeCreateNew | modeWrite, nullptr, &security);
    error = ::GetLastError();
    return created;
}

void CSetupLog::Log(const wchar_t* format, ...) {
    if (!m_bOpen) return;
    va_list args;
    va_start(args, format);
    const std::wstring line = fw::FormatV(fw::kTraceLineCapacity, format, args);
    va_end(args);
    TraceLine(line);
}

void CSetupLog::TraceLine(const std::wstring& line) {
    if (!m_bOpen) return;
    // Each line reaches the system as it is written: a run that crashes or
    // is ended by force leaves every line it wrote.
    WriteLine(line);
    Flush();
}

void CSetupLog::CloseLog() {
    if (!m_bOpen) return;
    Close();
    m_bOpen = false;
}

#include "app/SetupLog.h"

#include <cstdarg>
#include <string>

#include "app/Locations.h"
#include "framework/FileOps.h"
#include "framework/Text.h"

namespace {
using locations::kLogPath;

// SYSTEM and Administrators may do anything with the log, Users read it;
// nothing is inherited from the folder (the root of C: lets every
// authenticated user change what is made in it).
constexpr wchar_t kLogSddl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)";

// One byte per character; what one byte cannot hold becomes '?'.
std::string ToLogBytes(const std::wstring& text) {
    std::string bytes;
    bytes.reserve(text.size() + 1);
    for (wchar_t c : text) bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return bytes;
}
}  // namespace

CSetupLog::~CSetupLog() { CloseLog(); }

BOOL CSetupLog::OpenLog() {
    if (m_bOpen) return TRUE;
    // Whatever stands at the log's name may have been put there by someone
    // else. A file, a hard link or a link is removed as itself, never written
    // through, and the log is a new file of its own, protected; a real folder
    // is left alone, and the run goes on without a log.
    const fw::CSecurityDescriptor security = fw::CSecurityDescriptor::FromSddl(kLogSddl);
    m_bOpen = security.IsValid() && fw::RemoveEntryItself(kLogPath) &&
              Open(kLogPath, modeCreateNew | modeWrite, nullptr, &security);
    return m_bOpen ? TRUE : FALSE;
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
    std::string bytes = ToLogBytes(line);
    bytes.push_back('\n');
    // Each line reaches the system as it is written: a run that crashes or
    // is ended by force leaves every line it wrote.
    WriteBytes(bytes);
    Flush();
}

void CSetupLog::CloseLog() {
    if (!m_bOpen) return;
    Close();
    m_bOpen = false;
}

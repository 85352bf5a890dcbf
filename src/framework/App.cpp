/*
 * Registers one application object per process and runs it once: construction makes it current,
 * Start records the instance and command line, runs InitInstance and answers ExitInstance. AppName
 * is worked out on first use and cached.
 */
#include "framework/App.h"

#include "framework/Module.h"

namespace fw {
namespace {
CAppBase* g_currentApp = nullptr;
}

CAppBase::CAppBase() { g_currentApp = this; }

CAppBase::~CAppBase() {
    // Cleared only when this object is still the current one, so destroying an older object leaves
    // a newer one registered.
    if (g_currentApp == this) g_currentApp = nullptr;
}

CAppBase* CAppBase::Current() { return g_currentApp; }

int CAppBase::Start(HINSTANCE instance, const wchar_t* commandLine) {
    m_hInstance = instance;
    m_strCommandLine = commandLine ? commandLine : L"";
    // This framework runs no message loop: whatever InitInstance answers, the
    // application exits when it returns.
    InitInstance();
    return ExitInstance();
}

BOOL CAppBase::InitInstance() { return TRUE; }

int CAppBase::ExitInstance() { return m_nExitCode; }

const std::wstring& CAppBase::AppName() const {
    if (m_strAppName.empty()) {
        std::wstring name = ModuleFileName(kLongestPath);
        const size_t slash = name.find_last_of(L"\\/");
        // Both separators count: "C:\Tools/Setup.exe" keeps "Setup.exe" and then, after the last
        // dot, "Setup". A name without a dot stays whole.
        if (slash != std::wstring::npos) name.erase(0, slash + 1);
        const size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos) name.erase(dot);
        m_strAppName = name;
    }
    return m_strAppName;
}

}  // namespace fw

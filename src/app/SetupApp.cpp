#include "app/SetupApp.h"

#include <commctrl.h>

#include "app/Globals.h"
#include "framework/ComPtr.h"
#include "framework/SingleInstance.h"
#include "language/LanguageDlg.h"

namespace {
// Held by the launcher that runs, staging runs included.
constexpr wchar_t kOneLauncherMutex[] = L"SetupLauncher-5D20F1A7-93B6-4e1c-8C0B-71E4A9D3B260";
}  // namespace

BOOL CSetupApp::InitInstance() {
    // One launcher at a time: a second start (a double-click too many on a
    // slow medium) touches nothing, not even the log, and only shows the
    // window of the launcher that runs.
    const fw::CSingleInstance oneLauncher(kOneLauncherMutex);
    if (!oneLauncher.IsFirst()) {
        oneLauncher.ActivateFirst();
        return FALSE;
    }

    ::InitCommonControls();
    fw::CAppBase::InitInstance();
    // The configuration files of an earlier installation are read through COM.
    const fw::ComInitializer com;

    theLog.OpenLog();
    ::PostMessageW(HWND_BROADCAST, g_uSetupMessage, 0, 0);
    theManager.SetCommandLine(CommandLine());

    if (!theManager.CheckSetup()) return FALSE;

    if (!theManager.GetLanguage().empty()) {
        theManager.LaunchSetup();
        return FALSE;
    }

    theLog.Log(L"Starting languages dialog.");
    CLanguageDlg dialog(nullptr);
    dialog.SetAsMainWindow(true);
    dialog.DoModal();
    return FALSE;
}

#include "app/SetupApp.h"

#include <commctrl.h>

#include <optional>

#include "app/CommandLineOptions.h"
#include "app/Globals.h"
#include "app/Locations.h"
#include "app/QuietMessageBoxes.h"
#include "framework/ComPtr.h"
#include "framework/CommandLine.h"
#include "framework/MessageBox.h"
#include "framework/SingleInstance.h"
#include "language/LanguageDlg.h"

namespace {
// Held by the launcher that runs, staging runs included.
constexpr wchar_t kOneLauncherMutex[] = L"SetupLauncher-5D20F1A7-93B6-4e1c-8C0B-71E4A9D3B260";
using locations::kOwnBoxCaption;

constexpr wchar_t kUsage[] =
    L"Setup [/quiet] [/lang=<id>] [/log=<path>] [/wait] [-- <installer options>]\n\n"
    L"/quiet, /q\tNo window and no message box; waits as /wait does.\n"
    L"/lang=<id>\tThe language of the installation, a language identifier that the medium lists, "
    L"where no earlier installation settles it.\n"
    L"/log=<path>\tThe log's full path, in place of c:\\setup.log.\n"
    L"/wait\tWaits until the installer and every program it started have ended.\n"
    L"/?, /help\tShows this text.\n"
    L"--\tWhat follows goes to the installer after its language option.\n\n"
    L"Exit codes:\n"
    L"0\tthe installer was started; a staging run moved the staged folder or found none\n"
    L"any other\tthe installer's own, when waiting; or:\n"
    L"1602\tthe language dialog was cancelled\n"
    L"1603\tthe installer could not be started, or staging was refused or failed\n"
    L"1618\tanother Setup is running\n"
    L"1623\ta quiet run without a language\n"
    L"1639\ta malformed option value";

// Exit codes are Windows Installer's, which deployment tools read.
int ExitCodeOfStaging(CSetupManager::StagingOutcome outcome) {
    const bool ended = outcome == CSetupManager::StagingOutcome::Moved ||
                       outcome == CSetupManager::StagingOutcome::NothingToMove;
    return ended ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}

// The language /lang gives, when the medium lists it.
std::optional<WORD> LanguageFromCommandLine(const setup::CommandLineOptions& options) {
    if (!options.language || CLanguageDlg::ListsLanguage(*options.language)) return options.language;
    theLog.Log(L"Language %d from the command line is not offered by the medium.",
               static_cast<int>(*options.language));
    return std::nullopt;
}

}  // namespace

BOOL CSetupApp::InitInstance() {
    theManager.SetCommandLine(CommandLine());
    // Windows removed a staging run's RunOnce value before it started it:
    // written back before anything else, so that a run ended by force from
    // here on (a power cut at logon) is started again at the next logon.
    theManager.RegisterStagingRunAgain();
    // A staging run's command line is its switch alone.
    const setup::CommandLineOptions options = theManager.IsStagingRun()
                                                  ? setup::CommandLineOptions()
                                                  : setup::ParseCommandLineOptions(fw::SplitArguments(CommandLine()));
    // Asking for help touches nothing: no log, no broadcast, nothing staged.
    if (options.help) {
        if (!options.quiet) fw::AppMessageBox(kUsage, kOwnBoxCaption, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    std::optional<CQuietMessageBoxes> quietBoxes;
    if (options.quiet) quietBoxes.emplace();

    // One launcher at a time: a second start (a double-click too many on a
    // slow medium) touches nothing, not even the log, and only shows the
    // window of the launcher that runs.
    const fw::CSingleInstance oneLauncher(kOneLauncherMutex);
    if (!oneLauncher.IsFirst()) {
        oneLauncher.ActivateFirst();
        SetExitCode(ERROR_INSTALL_ALREADY_RUNNING);
        return FALSE;
    }

    ::InitCommonControls();
    fw::CAppBase::InitInstance();
    // The configuration files of an earlier installation are read through COM.
    const fw::ComInitializer com;

    theLog.OpenLog(options.logPath.empty() ? std::wstring(locations::kLogPath) : options.logPath);
    for (const std::wstring& argument : options.ignored) theLog.Log(L"Ignored argument %s.", argument.c_str());
    SetExitCode(Run(options));
    if (options.Waits()) theLog.Log(L"Exit code %d.", ExitCode());
    return FALSE;
}

int CSetupApp::Run(const setup::CommandLineOptions& options) {
    if (!options.invalid.empty()) {
        const std::wstring text = L"Invalid argument " + options.invalid + L".";
        theLog.Log(L"%s", text.c_str());
        if (!options.quiet) fw::AppMessageBox(text, kOwnBoxCaption, MB_OK | MB_ICONERROR);
        return ERROR_INVALID_COMMAND_LINE;
    }

    ::PostMessageW(HWND_BROADCAST, g_uSetupMessage, 0, 0);
    theManager.m_bWaitForInstaller = options.Waits();
    if (options.endOfOptions) {
        theManager.m_strInstallerArguments = fw::TextAfterArguments(CommandLine(), *options.endOfOptions);
    }

    if (!theManager.CheckSetup()) return ExitCodeOfStaging(theManager.m_stagingOutcome);

    if (!theManager.GetLanguage().empty()) {
        theManager.LaunchSetup();
    } else if (const std::optional<int> ended = HandOverInAnUnsettledLanguage(options)) {
        return *ended;
    }
    return FinishHandOver();
}

std::optional<int> CSetupApp::HandOverInAnUnsettledLanguage(const setup::CommandLineOptions& options) {
    // The command line's language takes the place of the dialog and of its
    // confirmation.
    if (const std::optional<WORD> language = LanguageFromCommandLine(options)) {
        theLog.Log(L"Language %d from the command line.", static_cast<int>(*language));
        theManager.SetLanguageOption(*language);
        theManager.LaunchSetup();
        return std::nullopt;
    }
    if (options.quiet) {
        theLog.Log(L"No language settled, and a quiet run does not ask.");
        return ERROR_INSTALL_LANGUAGE_UNSUPPORTED;
    }
    theLog.Log(L"Starting languages dialog.");
    CLanguageDlg dialog(nullptr);
    dialog.SetAsMainWindow(true);
    if (dialog.DoModal() == -1) return ERROR_INSTALL_FAILURE;
    return std::nullopt;
}

int CSetupApp::FinishHandOver() {
    switch (theManager.m_launchOutcome) {
    case CSetupManager::LaunchOutcome::NotTried: return ERROR_INSTALL_USEREXIT;  // the dialog was left
    case CSetupManager::LaunchOutcome::Failed: return ERROR_INSTALL_FAILURE;
    case CSetupManager::LaunchOutcome::Started: break;
    }
    if (!theManager.m_bWaitForInstaller) return ERROR_SUCCESS;
    // Waited for here, once the dialog has closed, with the one-launcher
    // lock still held.
    const DWORD exitCode = theManager.WaitForInstaller();
    // After any other end the installer may have scheduled file
    // replacements for the restart: the staging run waits for the logon.
    if (exitCode == ERROR_SUCCESS) theManager.RunRegisteredStagingNow();
    return static_cast<int>(exitCode);
}

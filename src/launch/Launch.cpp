// Installer hand-off: the confirmation text, the language option and the
// start of data1.exe.
#include <windows.h>

#include <optional>
#include <string>

#include "app/FailureLog.h"
#include "app/Globals.h"
#include "app/Locations.h"
#include "app/SetupStrings.h"
#include "framework/MessageBox.h"
#include "framework/Process.h"
#include "framework/SystemError.h"
#include "launch/ConfirmationText.h"

namespace {


// The installer's working directory. A bare drive such as "E:" would mean
// the current directory on that drive, wherever the user happens to be
// there; its root is meant.
std::wstring WorkingDirectoryOf(const std::wstring& launcherDirectory) {
    const bool bareDrive = launcherDirectory.size() == 2 && launcherDirectory[1] == L':';
    return bareDrive ? launcherDirectory + L"\\" : launcherDirectory;
}

// Tells the log and the user that the installer did not start, and why.
void ReportStartFailure(const std::wstring& program, DWORD error) {
    theLog.Log(L"Could not start %s: error %u.", program.c_str(), static_cast<unsigned>(error));
    fw::AppMessageBox(L"Could not start " + program + L": " + fw::SystemErrorText(error), locations::kOwnBoxCaption,
                      MB_OK | MB_ICONERROR);
}

}  // namespace

void CSetupManager::LaunchSetup() {
    m_launchOutcome = LaunchOutcome::Failed;
    try {
        // A launcher path that does not fit fails the launch like any error here.
        const std::wstring directory = setup::LauncherDirectory(locations::kLauncherPathCapacity).value();
        const std::wstring program = directory + locations::kInstaller;
        std::wstring commandLine = program + m_strLanguage;
        if (!m_strInstallerArguments.empty()) commandLine += L" " + m_strInstallerArguments;
        theLog.Log(L"Running %s in  %s", commandLine.c_str(), directory.c_str());
        // The program is named apart from its command line, so blanks in its
        // path cannot make the system run another file.
        const std::wstring workingDirectory = WorkingDirectoryOf(directory);
        const DWORD error = m_bWaitForInstaller ? m_installer.Start(program, commandLine, workingDirectory)
                                                : fw::StartDetachedProcess(program, commandLine, workingDirectory);
        if (error != ERROR_SUCCESS) {
            ReportStartFailure(program, error);
            return;
        }
        m_launchOutcome = LaunchOutcome::Started;
    } catch (...) {
        setup::LogCurrentFailure();
        fw::AppMessageBox(L"LaunchSetup error", MB_OK);
    }
}

DWORD CSetupManager::WaitForInstaller() {
    theLog.Log(m_installer.IsInJob() ? L"Waiting for the installer and the programs it starts."
                                     : L"Waiting for the installer alone: it could not be put in a job.");
    return m_installer.WaitForExitCode();
}

void CSetupManager::SetLanguageOption(WORD wLanguage) {
    m_strLanguage = L" /l" + setup::Format(L"%d", static_cast<int>(wLanguage));
}

std::wstring CSetupManager::GetConfirmationMessage(WORD wLanguage) const {
    const std::optional<std::wstring> ownDirectory = setup::LauncherDirectory(locations::kConfirmationPathCapacity);
    // Without the launcher's own path there is no text to read.
    if (!ownDirectory) return std::wstring();
    const confirmation::CProfileFile brandFile(*ownDirectory + locations::kBrandFile);
    return confirmation::FillPlaceholders(confirmation::ChooseMessage(wLanguage, brandFile).text, brandFile);
}

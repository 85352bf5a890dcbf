// Detection: the brand, then either the staging run of a line switch or the
// installation run (installation code, vehicle line, the earlier
// installation's marker, staging for the next start, the language).
#include <string>
#include <vector>

#include "app/FailureLog.h"
#include "app/Globals.h"
#include "app/Locations.h"
#include "app/SetupStrings.h"
#include "environment/InstallationCode.h"
#include "environment/RegistryAccess.h"
#include "environment/StagingFolder.h"
#include "framework/FileError.h"
#include "framework/FileSearch.h"
#include "framework/HeldFolder.h"
#include "framework/MessageBox.h"
#include "framework/Path.h"
#include "framework/Profile.h"
#include "framework/TextFile.h"
#include "fsutil/DirectoryTools.h"

namespace {

using locations::kStagingFolder;

// Why nothing is moved: the folder and the reason, then the failure line.
void LogRefusal(const std::wstring& folder, const wchar_t* operation, const std::wstring& reason) {
    theLog.Log(L"Refused %s: %s.", folder.c_str(), reason.c_str());
    setup::LogFailure(fw::CFailure::System(operation, folder, ERROR_ACCESS_DENIED));
}

// The line switches of the staging run, in the order they are tested.
struct LineSwitch {
    const wchar_t* text;
    std::wstring CSetupManager::*target;
};
const LineSwitch kLineSwitches[] = {
    {L"-car", &CSetupManager::m_strCarPath},
    {L"-truck", &CSetupManager::m_strTruckPath},
    {L"-bike", &CSetupManager::m_strBikePath},
};

const LineSwitch* FindLineSwitch(const std::wstring& commandLine) {
    for (const LineSwitch& lineSwitch : kLineSwitches) {
        if (setup::EqualsNoCaseAscii(commandLine, lineSwitch.text)) return &lineSwitch;
    }
    return nullptr;
}

// The installation code from id_file in the current directory; a file that
// cannot be opened is reported and gives an empty code.
std::wstring ReadInstallationCode() {
    std::vector<std::wstring> lines;
    fw::CFileError error;
    if (!fw::ReadTextLines(locations::kIdFile, lines, &error)) {
        error.ReportError();
        return std::wstring();
    }
    return detection::InstallationCodeOf(lines).code;
}

}  // namespace

BOOL CSetupManager::CheckSetup() {
    // Known before anything can fail, so that a failed staging run still ends.
    const LineSwitch* lineSwitch = FindLineSwitch(m_strCmdLine);
    try {
        // A launcher path that does not fit fails the check like any error here.
        const std::wstring ownDirectory = setup::LauncherDirectory(locations::kLauncherPathCapacity).value();
        const std::wstring brandFile = ownDirectory + locations::kBrandFile;
        m_strBrand = fw::ReadProfileString(brandFile, locations::kBrandKey.section, locations::kBrandKey.key,
                                           locations::kDefaultBrand, locations::kProfileCapacity);
        theLog.Log(L"Loaded brand %s from %s.", m_strBrand.c_str(), brandFile.c_str());

        if (lineSwitch) {
            theLog.Log(L"Found %s parameter.", lineSwitch->text);
            // Started from the local copy, the run looks for the
            // installation where the installation run looked: code 96 has
            // a key of its own.
            m_strInstallation = RecordedInstallationCode(ownDirectory);
            if (!m_strInstallation.empty()) theLog.Log(L"Installazione :%s", m_strInstallation.c_str());
            m_stagingOutcome = RunStaging(lineSwitch->text);
            return FALSE;
        }

        m_strInstallation = ReadInstallationCode();
        theLog.Log(L"Installazione :%s", m_strInstallation.c_str());
        const std::wstring lineSwitchText = detection::LineSwitchOfCode(m_strInstallation);

        DeleteInternetModeMarker(lineSwitchText);
        StageForNextStart(ownDirectory, lineSwitchText);
        SettleLanguageOfEarlierInstallation();
        return TRUE;
    } catch (...) {
        setup::LogCurrentFailure();
        fw::AppMessageBox(L"Check setup error");
        if (!lineSwitch) return TRUE;
        m_stagingOutcome = StagingOutcome::Failed;
        return FALSE;
    }
}

bool CSetupManager::IsStagingRun() const { return FindLineSwitch(m_strCmdLine) != nullptr; }

void CSetupManager::RegisterStagingRunAgain() {
    // The copy overwrites and the removal finishes, so a second run is safe.
    if (const LineSwitch* lineSwitch = FindLineSwitch(m_strCmdLine)) {
        RegisterStagingRun(L" " + std::wstring(lineSwitch->text));
    }
}

CSetupManager::StagingOutcome CSetupManager::RunStaging(const std::wstring& lineSwitch) {
    const LineSwitch* known = FindLineSwitch(lineSwitch);
    if (!known) return StagingOutcome::NothingToMove;
    const StagingOutcome outcome = MoveStagedFolder(this->*(known->target));
    // A copy that stopped part-way left C:\sl_dll for the next attempt.
    if (outcome != StagingOutcome::Failed) RemoveRunOnce();
    return outcome;
}

void CSetupManager::RunRegisteredStagingNow() {
    const std::wstring lineSwitch = setup::TrimWhiteSpace(m_strStagedSwitch);
    if (lineSwitch.empty()) return;
    try {
        theLog.Log(L"Staging run %s after the installation.", lineSwitch.c_str());
        RunStaging(lineSwitch);
    } catch (...) {
        setup::LogCurrentFailure();
    }
}

CSetupManager::StagingOutcome CSetupManager::MoveStagedFolder(const std::wstring& lineFolder) {
    if (!GetORB4carPath()) return StagingOutcome::NothingToMove;
    theLog.Log(L"GetORB4carPath return true");
    if (!fw::CFileSearch::Exists(kStagingFolder)) return StagingOutcome::NothingToMove;
    theLog.Log(L"Found C:\\sl_dll");
    // Nothing is moved out of a folder that someone else could have filled,
    const std::wstring refusal = staging::StagedFolderRefusal(kStagingFolder);
    if (!refusal.empty()) {
        LogRefusal(kStagingFolder, L"move refused folder", refusal);
        return StagingOutcome::Refused;
    }
    // nor into one reached through a link that someone else put on the way.
    fw::CHeldPath line;
    fw::CFailure failure;
    const std::wstring lineRefusal = staging::HoldLineFolder(m_strInstallPath, lineFolder, line, failure);
    if (!lineRefusal.empty()) {
        LogRefusal(lineFolder, L"move into refused folder", lineRefusal);
        return StagingOutcome::Refused;
    }
    if (!failure.operation.empty()) {
        setup::LogFailure(failure);
        return StagingOutcome::Failed;
    }

    CDirectoryTools tools;
    if (!tools.CopyTree(kStagingFolder, line.Innermost(), failure)) {
        setup::LogFailure(failure);
        return StagingOutcome::Failed;
    }
    CDirectoryTools::ArchiveTree(line.Innermost());
    CDirectoryTools::ArchiveTree(kStagingFolder);
    tools.DeleteTree(kStagingFolder);
    return StagingOutcome::Moved;
}

void CSetupManager::DeleteInternetModeMarker(const std::wstring& lineSwitchText) {
    std::wstring installRoot;
    const std::wstring key =
        locations::InstallKeyPath(m_strInstallation, m_strBrand, locations::KeySpelling::Detection);
    if (!CRegistryAccess::ReadDefaultText(HKEY_LOCAL_MACHINE, key, locations::kInstallRootBytes, installRoot)) return;
    theLog.Log(L"Read %s from %s", installRoot.c_str(), key.c_str());
    // The installation with the fixed key has no marker to delete.
    if (m_strInstallation == locations::kFixedInstallKeyCode) return;
    // The same rule as for the earlier installation's root: a relative root
    // would name a marker below the current directory.
    if (!setup::IsAbsolutePath(installRoot)) return;

    const std::wstring lineName = lineSwitchText.size() > 2 ? lineSwitchText.substr(2) : std::wstring();
    const std::wstring marker = fw::Join(installRoot, lineName) + L"\\misc\\setuplauncher\\InternetMode";
    // Deleted in its folder, held from the root down: never through a link
    // that someone else put on the way.
    fw::CHeldPath folder;
    if (folder.Hold(installRoot, fw::Dir(marker)) == fw::CHeldPath::Outcome::Held) {
        folder.Innermost().RemoveEntry(fw::BaseName(marker), true);
    }
    theLog.Log(L"Deleted %s.", marker.c_str());
}

void CSetupManager::StageForNextStart(const std::wstring& ownDirectory, const std::wstring& lineSwitchText) {
    if (!fw::CFileSearch::Exists(fw::Join(ownDirectory + locations::kMediumStagingFolder, L"*.*"))) return;
    if (lineSwitchText.empty()) {
        fw::ShowMessageBox(nullptr, L"Numeric value not available", nullptr, MB_OK);
        return;
    }
    if (!StageSlDll(lineSwitchText)) return;
    m_strStagedSwitch = lineSwitchText;
    theLog.Log(L"Set %s runonce and CopyLP.", lineSwitchText.c_str());
}

void CSetupManager::SettleLanguageOfEarlierInstallation() {
    if (!GetORB4carPath()) return;
    theLog.Log(L"GetORB4carPath return true");
    if (GetLangFromBrandLibrary()) return;
    if (GetLangFromCommonConfig()) return;
    theLog.Log(L"GetLangFromCommonConfig return false");
    const bool found = GetLangFromWizardConfiguration();
    theLog.Log(L"GetLangFromWizardConfiguration return %d", found ? 1 : 0);
}

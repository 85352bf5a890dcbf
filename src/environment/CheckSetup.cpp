// Detection: the brand, then either the staging run of a line switch or the
// installation run (installation code, vehicle line, the earlier
// installation's marker, staging for the next start, the language).
#include <string>

#include "app/FailureLog.h"
#include "app/Globals.h"
#include "app/Locations.h"
#include "app/SetupStrings.h"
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

constexpr wchar_t kDefaultBrand[] = L"zantorORB4";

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

// Installation codes and the vehicle line each one installs.
struct InstallationCode {
    const wchar_t* code;
    const wchar_t* lineSwitch;
};
const InstallationCode kInstallationCodes[] = {
    {L"60", L" -car"},   {L"70", L" -car"},   {L"98", L" -car"},  {L"99", L" -car"},
    {L"61", L" -truck"}, {L"71", L" -truck"}, {L"96", L" -truck"},
    {L"62", L" -bike"},  {L"72", L" -bike"},
};

std::wstring LineSwitchOfCode(const std::wstring& code) {
    for (const InstallationCode& entry : kInstallationCodes) {
        if (code == entry.code) return entry.lineSwitch;
    }
    return std::wstring();
}

// The code of one id_file line: the first "idp=" must not open the line; one
// character after it is skipped, and the next two are the code.
bool CodeOfIdLine(const std::wstring& line, std::wstring& code) {
    const size_t at = line.find(L"idp=");
    if (at == std::wstring::npos || at == 0) return false;
    const size_t start = at + 5;
    code = start < line.size() ? line.substr(start, 2) : std::wstring();
    return true;
}

// The installation code from id_file in the current directory; a file that
// cannot be opened is reported and gives an empty code.
std::wstring ReadInstallationCode() {
    fw::CTextFile file;
    fw::CFileError error;
    if (!file.Open(L"id_file", fw::CTextFile::modeRead, &error)) {
        error.ReportError();
        return std::wstring();
    }
    std::wstring code;
    std::wstring line;
    while (file.ReadLine(line)) CodeOfIdLine(line, code);
    return code;
}

}  // namespace

BOOL CSetupManager::CheckSetup() {
    // Known before anything can fail, so that a failed staging run still ends.
    const LineSwitch* lineSwitch = FindLineSwitch(m_strCmdLine);
    try {
        // A launcher path that does not fit fails the check like any error here.
        const std::wstring ownDirectory = setup::LauncherDirectory(locations::kLauncherPathCapacity).value();
        const std::wstring brandFile = ownDirectory + locations::kBrandFile;
        m_strBrand = fw::ReadProfileString(brandFile, L"Registry", L"Brand_new", kDefaultBrand,
                                           locations::kProfileCapacity);
        theLog.Log(L"Loaded brand %s from %s.", m_strBrand.c_str(), brandFile.c_str());

        if (lineSwitch) {
            theLog.Log(L"Found %s parameter.", lineSwitch->text);
            MoveStagedFolder(this->*(lineSwitch->target));
            return FALSE;
        }

        m_strInstallation = ReadInstallationCode();
        theLog.Log(L"Installazione :%s", m_strInstallation.c_str());
        const std::wstring lineSwitchText = LineSwitchOfCode(m_strInstallation);

        DeleteInternetModeMarker(lineSwitchText);
        StageForNextStart(ownDirectory, lineSwitchText);
        SettleLanguageOfEarlierInstallation();
        return TRUE;
    } catch (...) {
        setup::LogCurrentFailure();
        fw::AppMessageBox(L"Check setup error");
        return lineSwitch ? FALSE : TRUE;
    }
}

void CSetupManager::MoveStagedFolder(const std::wstring& lineFolder) {
    if (!GetORB4carPath()) return;
    theLog.Log(L"GetORB4carPath return true");
    if (!fw::CFileSearch::Exists(kStagingFolder)) return;
    theLog.Log(L"Found C:\\sl_dll");
    // Nothing is moved out of a folder that someone else could have filled,
    const std::wstring refusal = staging::StagedFolderRefusal(kStagingFolder);
    if (!refusal.empty()) {
        LogRefusal(kStagingFolder, L"move refused folder", refusal);
        return;
    }
    // nor into one reached through a link that someone else put on the way.
    fw::CHeldPath line;
    fw::CFailure failure;
    const std::wstring lineRefusal = staging::HoldLineFolder(m_strInstallPath, lineFolder, line, failure);
    if (!lineRefusal.empty()) {
        LogRefusal(lineFolder, L"move into refused folder", lineRefusal);
        return;
    }
    if (!failure.operation.empty()) {
        setup::LogFailure(failure);
        return;
    }

    CDirectoryTools tools;
    if (!tools.CopyTree(kStagingFolder, line.Innermost(), failure)) {
        setup::LogFailure(failure);
        return;
    }
    CDirectoryTools::ArchiveTree(line.Innermost());
    CDirectoryTools::ArchiveTree(kStagingFolder);
    tools.DeleteTree(kStagingFolder);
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

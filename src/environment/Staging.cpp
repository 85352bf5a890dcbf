// Staging of the medium's sl_dll folder for the next start: a fresh,
// protected C:\sl_dll holding the medium's folder, a copy of the launcher
// with its brand file and the installation code in
// %ProgramData%\SetupLauncher, and then, once both are complete, the RunOnce
// entry that starts that copy with the line switch.
#include <windows.h>

#include <optional>
#include <vector>

#include "app/FailureLog.h"
#include "app/Globals.h"
#include "app/Locations.h"
#include "app/SetupManager.h"
#include "app/SetupStrings.h"
#include "environment/RegistryAccess.h"
#include "environment/StagingFolder.h"
#include "framework/FileOps.h"
#include "framework/Path.h"
#include "framework/TextFile.h"
#include "fsutil/DirectoryTools.h"

using locations::kStagingFolder;

namespace {

// The command Windows runs at the next logon. A program path with a blank is
// quoted, or the system would cut the command at that blank. The switch
// brings its own leading blank.
std::wstring RunOnceCommand(const std::wstring& program, const std::wstring& lineSwitch) {
    if (program.find(L' ') == std::wstring::npos) return program + lineSwitch;
    return L"\"" + program + L"\"" + lineSwitch;
}

bool SelectRunOnceKey(CRegistryAccess& registry) {
    registry.SelectRoot(HKEY_LOCAL_MACHINE);
    return registry.HasKey(locations::kRunOnceKey, HKEY_LOCAL_MACHINE) && registry.SelectKey(locations::kRunOnceKey);
}

std::wstring LocalLauncherPath() { return fw::Join(staging::LocalLauncherFolder(), locations::kLauncherName); }

// Why staging stopped: the reason the log gives, and what failed.
struct StagingFailure {
    std::wstring reason;
    fw::CFailure failure;
};

// The last error, taken right after the step that failed.
fw::CFailure LastFailure(const wchar_t* operation, const std::wstring& path) {
    return fw::CFailure::System(operation, path, ::GetLastError());
}

// The installation code into the (fresh) folder `folder`, for the staging
// run to look for the installation where this run looked.
bool RecordInstallationCode(const std::wstring& folder, const std::wstring& code, fw::CFailure& failure) {
    const std::wstring path = fw::Join(folder, locations::kInstallationCodeRecord);
    fw::CTextFile record;
    if (record.Open(path, fw::CTextFile::modeCreateNew | fw::CTextFile::modeWrite) && record.WriteLine(code) &&
        record.Flush()) {
        return true;
    }
    failure = LastFailure(L"write", path);
    return false;
}

// The running launcher, the installation code and, when the medium has one,
// its brand file, into the (fresh) folder `folder`.
bool CopyLauncher(const std::wstring& ownDirectory, const std::wstring& folder, const std::wstring& code,
                  fw::CFailure& failure) {
    const std::optional<std::wstring> launcher = setup::LauncherPath(locations::kLauncherPathCapacity);
    if (!launcher) {
        failure = fw::CFailure::System(L"read the launcher path", L"", ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    if (!CDirectoryTools::CopyOneFile(*launcher, fw::Join(folder, locations::kLauncherName))) {
        failure = LastFailure(L"copy", *launcher);
        return false;
    }
    if (!RecordInstallationCode(folder, code, failure)) return false;
    const std::wstring brandFile = ownDirectory + locations::kBrandFile;
    if (!fw::FileCanBeOpened(brandFile)) return true;
    const std::wstring copy = folder + locations::kBrandFile;
    if (!CDirectoryTools::CreatePath(fw::Dir(copy))) {
        failure = LastFailure(L"create folder", fw::Dir(copy));
        return false;
    }
    if (!CDirectoryTools::CopyOneFile(brandFile, copy)) {
        failure = LastFailure(L"copy", brandFile);
        return false;
    }
    return true;
}

// What kept the two folders from being made fresh and filled; nothing when
// nothing did.
std::optional<StagingFailure> StageFolders(const std::wstring& ownDirectory, const std::wstring& code) {
    if (!staging::MakeFreshProtectedFolder(kStagingFolder)) {
        return StagingFailure{L"C:\\sl_dll could not be made fresh", LastFailure(L"make fresh", kStagingFolder)};
    }
    CDirectoryTools tools;
    fw::CFailure failure;
    // The copy logs its start.
    if (!tools.CopyTree(ownDirectory + locations::kMediumStagingFolder, kStagingFolder, failure)) {
        return StagingFailure{L"the copy into C:\\sl_dll failed", failure};
    }
    const std::wstring launcherFolder = staging::LocalLauncherFolder();
    if (launcherFolder.empty()) {
        return StagingFailure{L"the system names no ProgramData folder",
                              fw::CFailure::System(L"find the ProgramData folder", L"", ERROR_PATH_NOT_FOUND)};
    }
    if (!staging::MakeFreshProtectedFolder(launcherFolder)) {
        return StagingFailure{launcherFolder + L" could not be made fresh", LastFailure(L"make fresh", launcherFolder)};
    }
    if (!CopyLauncher(ownDirectory, launcherFolder, code, failure)) {
        return StagingFailure{L"the launcher could not be copied", failure};
    }
    return std::nullopt;
}

void LogStagingFailure(const StagingFailure& failure) {
    theLog.Log(L"Could not stage sl_dll: %s.", failure.reason.c_str());
    setup::LogFailure(failure.failure);
}

}  // namespace

bool CSetupManager::StageSlDll(const std::wstring& lineSwitch) {
    // An earlier registration goes first: whatever fails below, none is left.
    RemoveRunOnce();
    if (!CopyLP()) return false;
    if (RegisterStagingRun(lineSwitch)) return true;
    const std::wstring value = fw::Join(locations::kRunOnceKey, locations::kRunOnceValue);
    LogStagingFailure({L"the RunOnce value could not be written", LastFailure(L"write registry value", value)});
    return false;
}

bool CSetupManager::SetRunOnce(const std::wstring& program, const std::wstring& lineSwitch) {
    CRegistryAccess registry;
    // A command too long for the value is not written.
    return SelectRunOnceKey(registry) &&
           registry.WriteText(locations::kRunOnceValue, RunOnceCommand(program, lineSwitch));
}

bool CSetupManager::RegisterStagingRun(const std::wstring& lineSwitch) {
    return SetRunOnce(LocalLauncherPath(), lineSwitch);
}

void CSetupManager::RemoveRunOnce() {
    CRegistryAccess registry;
    if (SelectRunOnceKey(registry)) registry.DeleteValue(locations::kRunOnceValue);
}

bool CSetupManager::CopyLP() {
    const std::optional<std::wstring> ownDirectory = setup::LauncherDirectory(locations::kLauncherPathCapacity);
    if (!ownDirectory) return false;
    const std::optional<StagingFailure> failure = StageFolders(*ownDirectory, m_strInstallation);
    if (!failure) return true;
    LogStagingFailure(*failure);
    // Nothing half-copied stays for a staging run to find.
    CDirectoryTools::RemovePath(kStagingFolder);
    return false;
}

std::wstring CSetupManager::RecordedInstallationCode(const std::wstring& ownDirectory) const {
    // Only the copy the installation run made has its record beside it.
    const std::wstring folder = staging::LocalLauncherFolder();
    if (folder.empty() || !setup::EqualsNoCaseAscii(ownDirectory, folder)) return std::wstring();
    std::vector<std::wstring> lines;
    if (!fw::ReadTextLines(fw::Join(folder, locations::kInstallationCodeRecord), lines) || lines.empty()) {
        return std::wstring();
    }
    return lines.front();
}

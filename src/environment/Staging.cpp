// Staging of the medium's sl_dll folder for the next start: a fresh,
// protected C:\sl_dll holding the medium's folder, a copy of the launcher
// with its brand file in %ProgramData%\SetupLauncher, and then, once both are
// complete, the RunOnce entry that starts that copy with the line switch.
#include <windows.h>

#include <optional>

#include "app/Globals.h"
#include "app/SetupManager.h"
#include "app/SetupStrings.h"
#include "environment/RegistryAccess.h"
#include "environment/StagingFolder.h"
#include "framework/FileOps.h"
#include "fsutil/DirectoryTools.h"

using staging::kStagingFolder;

namespace {

constexpr wchar_t kRunOnceKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Runonce";
constexpr wchar_t kRunOnceValue[] = L"sl_dll";
constexpr unsigned kPathCapacity = 1000;

// The command Windows runs at the next logon. A program path with a blank is
// quoted, or the system would cut the command at that blank. The switch
// brings its own leading blank.
std::wstring RunOnceCommand(const std::wstring& program, const std::wstring& lineSwitch) {
    if (program.find(L' ') == std::wstring::npos) return program + lineSwitch;
    return L"\"" + program + L"\"" + lineSwitch;
}

bool SelectRunOnceKey(CRegistryAccess& registry) {
    registry.SelectRoot(HKEY_LOCAL_MACHINE);
    return registry.HasKey(kRunOnceKey, HKEY_LOCAL_MACHINE) && registry.SelectKey(kRunOnceKey);
}

std::wstring LocalLauncherPath() { return staging::LocalLauncherFolder() + L"\\" + staging::kLauncherName; }

// The running launcher and, when the medium has one, its brand file, into
// the (fresh) folder `folder`.
bool CopyLauncher(const std::wstring& ownDirectory, const std::wstring& folder) {
    const std::optional<std::wstring> launcher = setup::LauncherPath(kPathCapacity);
    if (!launcher || !CDirectoryTools::CopyOneFile(*launcher, folder + L"\\" + staging::kLauncherName)) return false;
    const std::wstring brandFile = ownDirectory + staging::kBrandFile;
    if (!fw::FileCanBeOpened(brandFile)) return true;
    const std::wstring copy = folder + staging::kBrandFile;
    return CDirectoryTools::CreatePath(CDirectoryTools::ParentPath(copy)) &&
           CDirectoryTools::CopyOneFile(brandFile, copy);
}

// What kept the two folders from being made fresh and filled; empty when
// nothing did.
std::wstring StagingFailure(const std::wstring& ownDirectory) {
    if (!staging::MakeFreshProtectedFolder(kStagingFolder)) return L"C:\\sl_dll could not be made fresh";
    CDirectoryTools tools;
    // The copy logs its start.
    if (!tools.CopyTree(ownDirectory + L"\\sl_dll", kStagingFolder)) return L"the copy into C:\\sl_dll failed";
    const std::wstring launcherFolder = staging::LocalLauncherFolder();
    if (launcherFolder.empty()) return L"the system names no ProgramData folder";
    if (!staging::MakeFreshProtectedFolder(launcherFolder)) return launcherFolder + L" could not be made fresh";
    if (!CopyLauncher(ownDirectory, launcherFolder)) return L"the launcher could not be copied";
    return std::wstring();
}

void LogStagingFailure(const std::wstring& reason) { theLog.Log(L"Could not stage sl_dll: %s.", reason.c_str()); }

}  // namespace

bool CSetupManager::StageSlDll(const std::wstring& lineSwitch) {
    // An earlier registration goes first: whatever fails below, none is left.
    RemoveRunOnce();
    if (!CopyLP()) return false;
    if (SetRunOnce(LocalLauncherPath(), lineSwitch)) return true;
    LogStagingFailure(L"the RunOnce value could not be written");
    return false;
}

bool CSetupManager::SetRunOnce(const std::wstring& program, const std::wstring& lineSwitch) {
    CRegistryAccess registry;
    // A command too long for the value is not written.
    return SelectRunOnceKey(registry) && registry.WriteText(kRunOnceValue, RunOnceCommand(program, lineSwitch));
}

void CSetupManager::RemoveRunOnce() {
    CRegistryAccess registry;
    if (SelectRunOnceKey(registry)) registry.DeleteValue(kRunOnceValue);
}

bool CSetupManager::CopyLP() {
    const std::optional<std::wstring> ownDirectory = setup::LauncherDirectory(kPathCapacity);
    if (!ownDirectory) return false;
    const std::wstring failure = StagingFailure(*ownDirectory);
    if (failure.empty()) return true;
    LogStagingFailure(failure);
    // Nothing half-copied stays for a staging run to find.
    CDirectoryTools::RemovePath(kStagingFolder);
    return false;
}

// The folders that carry the staging across a restart, and who may change
// them: C:\sl_dll, and the copy of the launcher that the RunOnce entry starts.
// Both are made fresh by the installation run, owned by Administrators, with
// a protected DACL that lets SYSTEM and Administrators alone in; the staging
// run checks C:\sl_dll before it moves anything out of it. Their names are
// in app/Locations.h.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "framework/Failure.h"
#include "framework/HeldFolder.h"
#include "framework/Security.h"

namespace staging {

// %ProgramData%\SetupLauncher, where the staging run's launcher lives; empty
// when the system names no ProgramData folder.
std::wstring LocalLauncherFolder();

// Owner Administrators; a protected DACL granting full control to SYSTEM and
// Administrators, inherited by everything below, and nothing to anyone else.
fw::CSecurityDescriptor ProtectedFolderSecurity();
// Removes whatever stands at `path` without following a link, then creates
// the folder anew with ProtectedFolderSecurity. False when something could
// not be removed or a folder appeared there in between; the system's error
// is then the last error.
bool MakeFreshProtectedFolder(const std::wstring& path);

// Why a folder with this security may not be trusted: its owner is not
// SYSTEM, Administrators or `runningUser`, or its DACL lets anyone else
// write, delete, or change its permissions or owner. Empty when it may.
std::wstring SecurityRefusal(const fw::CSecurityDescriptor& security, PSID runningUser);

// An entry below a staged folder that keeps the folder from being moved.
enum class EntryFault {
    Link,        // a link (any reparse point): never followed, never copied
    HardLink,    // a file with more than one name
    Unreadable,  // a file whose facts cannot be read
    TooDeep,     // a folder deeper than the walks go (CDirectoryTools::kDeepestFolder)
};
struct RefusedEntry {
    std::wstring path;
    EntryFault fault;
};
// Calls `refused` for each such entry below the held `folder`, depth first
// in the order the listing gives, while it answers true; false when it
// stopped. Each entry is asked both of its listing and of its own handle.
bool ForEachRefusedEntry(const fw::CHeldFolder& folder, const std::function<bool(const RefusedEntry&)>& refused);
// The same below the folder at `folder`, held as itself while it is walked;
// nothing is reported where it cannot be held.
bool ForEachRefusedEntry(const std::wstring& folder, const std::function<bool(const RefusedEntry&)>& refused);

// Why the staged folder at `path` may not be moved: it is no plain folder,
// its security is refused, or an entry below it is a link or a file with
// more than one name. Empty when it may be moved.
std::wstring StagedFolderRefusal(const std::wstring& path);

// Holds the line folder `lineFolder` below the install root `root` in
// `held`, making the folders that are missing on the way. Why nothing may
// be written there when a folder on the way, or the line folder itself, is
// a link that the links rule refuses (fw::OnlySystemCanChange); empty
// otherwise, with what failed in `failure` when the folder could not be held.
std::wstring HoldLineFolder(const std::wstring& root, const std::wstring& lineFolder, fw::CHeldPath& held,
                            fw::CFailure& failure);

}  // namespace staging

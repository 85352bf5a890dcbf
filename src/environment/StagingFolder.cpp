#include "environment/StagingFolder.h"

#include <vector>

#include "app/Locations.h"
#include "framework/FileSearch.h"
#include "framework/Path.h"
#include "framework/SystemFolders.h"
#include "fsutil/DirectoryTools.h"

namespace staging {
namespace {

constexpr wchar_t kProtectedFolderSddl[] = L"O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// The rights that let someone change a folder or what is in it.
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                      FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                      GENERIC_ALL;

bool GrantsAccess(BYTE aceType) {
    return aceType == ACCESS_ALLOWED_ACE_TYPE || aceType == ACCESS_ALLOWED_COMPOUND_ACE_TYPE ||
           aceType == ACCESS_ALLOWED_OBJECT_ACE_TYPE || aceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE ||
           aceType == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE;
}

bool IsTrusted(PSID sid, PSID runningUser) {
    return fw::IsWellKnownSid(sid, WinLocalSystemSid) || fw::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           fw::SidsEqual(sid, runningUser);
}

bool IsPlainFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Why the tree below `folder` may not be moved: the first link or file with
// more than one name met; empty when there is none.
std::wstring EntryRefusal(const std::wstring& folder) {
    std::wstring refusal;
    ForEachRefusedEntry(folder, [&](const RefusedEntry& entry) {
        const wchar_t* what = entry.fault == EntryFault::Link       ? L"reparse point at "
                              : entry.fault == EntryFault::HardLink ? L"hard link at "
                                                                    : L"cannot read ";
        refusal = what + entry.path;
        return false;
    });
    return refusal;
}

}  // namespace

std::wstring LocalLauncherFolder() {
    const std::wstring programData = fw::ProgramDataFolder();
    return programData.empty() ? std::wstring() : programData + locations::kLocalLauncherSubfolder;
}

bool ForEachRefusedEntry(const std::wstring& folder, const std::function<bool(const RefusedEntry&)>& refused) {
    return fw::DirectoryListing().ForEachEntry(folder, [&](const fw::CDirectoryEntry& entry) {
        const std::wstring path = fw::Join(folder, entry.name);
        if (entry.IsReparsePoint()) return refused({path, EntryFault::Link});
        if (entry.IsDirectory()) return ForEachRefusedEntry(path, refused);
        fw::CFileFacts facts{};
        if (!fw::ReadFileFacts(path, facts)) return refused({path, EntryFault::Unreadable});
        if (facts.links > 1) return refused({path, EntryFault::HardLink});
        return true;
    });
}

fw::CSecurityDescriptor ProtectedFolderSecurity() { return fw::CSecurityDescriptor::FromSddl(kProtectedFolderSddl); }

bool MakeFreshProtectedFolder(const std::wstring& path) {
    return CDirectoryTools::RemovePath(path) && CDirectoryTools::CreateFreshFolder(path, ProtectedFolderSecurity());
}

std::wstring SecurityRefusal(const fw::CSecurityDescriptor& security, PSID runningUser) {
    if (!security.IsValid()) return L"its security cannot be read";
    if (!IsTrusted(security.Owner(), runningUser)) return L"owned by someone else";
    // No DACL at all lets everyone do everything.
    if (!security.HasDacl()) return L"others may change it";
    for (const fw::CAccessEntry& entry : security.DaclEntries()) {
        if (!GrantsAccess(entry.type) || (entry.mask & kChangeRights) == 0) continue;
        if (!entry.sid || !IsTrusted(entry.sid, runningUser)) return L"others may change it";
    }
    return std::wstring();
}

std::wstring StagedFolderRefusal(const std::wstring& path) {
    // Asked both by name and of the object opened: neither may see a link.
    const DWORD attributes = fw::DirectoryListing().Attributes(path);
    fw::CFileFacts facts{};
    if (attributes == INVALID_FILE_ATTRIBUTES || !IsPlainFolder(attributes) || !fw::ReadFileFacts(path, facts) ||
        !IsPlainFolder(facts.attributes)) {
        return L"not a plain folder";
    }
    std::vector<BYTE> runningUser = fw::CurrentUserSid();
    const std::wstring refusal = SecurityRefusal(fw::CSecurityDescriptor::OfPath(path),
                                                 runningUser.empty() ? nullptr : runningUser.data());
    return refusal.empty() ? EntryRefusal(path) : refusal;
}

}  // namespace staging

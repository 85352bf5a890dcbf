#include "environment/StagingFolder.h"

#include <vector>

#include "app/Locations.h"
#include "framework/HeldFolder.h"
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

bool IsTrusted(PSID sid, PSID runningUser) {
    return fw::IsWellKnownSid(sid, WinLocalSystemSid) || fw::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           fw::SidsEqual(sid, runningUser);
}

// Why the tree below the held `folder` may not be moved: the first link or
// file with more than one name met; empty when there is none.
std::wstring EntryRefusal(const fw::CHeldFolder& folder) {
    std::wstring refusal;
    ForEachRefusedEntry(folder, [&](const RefusedEntry& entry) {
        const wchar_t* what = entry.fault == EntryFault::Link       ? L"reparse point at "
                              : entry.fault == EntryFault::HardLink ? L"hard link at "
                              : entry.fault == EntryFault::TooDeep  ? L"too deep at "
                                                                    : L"cannot read ";
        refusal = what + entry.path;
        return false;
    });
    return refusal;
}

// ForEachRefusedEntry below `folder`, `depth` levels below where it began.
bool ForEachRefusedEntryAt(const fw::CHeldFolder& folder, unsigned depth,
                           const std::function<bool(const RefusedEntry&)>& refused) {
    return folder.ForEachEntry([&](const fw::CDirectoryEntry& entry) {
        const std::wstring path = folder.PathOf(entry.name);
        if (entry.IsReparsePoint()) return refused({path, EntryFault::Link});
        if (entry.IsDirectory()) {
            if (depth == CDirectoryTools::kDeepestFolder) return refused({path, EntryFault::TooDeep});
            // Held as itself before it is looked into: a link that the
            // listing missed shows through its handle or its name.
            const fw::CHeldFolder inner = folder.Folder(entry.name, entry.attributes);
            if (inner.IsHeld()) return ForEachRefusedEntryAt(inner, depth + 1, refused);
            return refused({path, inner.Error() == fw::kLinkMet ? EntryFault::Link : EntryFault::Unreadable});
        }
        const fw::UniqueFileHandle file = folder.Open(entry.name, FILE_READ_ATTRIBUTES,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN);
        fw::CFileFacts facts{};
        const DWORD attributes = file ? fw::HandleFacts().Attributes(file.Get()) : INVALID_FILE_ATTRIBUTES;
        if (attributes == INVALID_FILE_ATTRIBUTES || !fw::ReadFileFacts(file.Get(), facts)) {
            return refused({path, EntryFault::Unreadable});
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return refused({path, EntryFault::Link});
        if (facts.links > 1) return refused({path, EntryFault::HardLink});
        return true;
    });
}

}  // namespace

std::wstring LocalLauncherFolder() {
    const std::wstring programData = fw::ProgramDataFolder();
    return programData.empty() ? std::wstring() : programData + locations::kLocalLauncherSubfolder;
}

bool ForEachRefusedEntry(const fw::CHeldFolder& folder, const std::function<bool(const RefusedEntry&)>& refused) {
    return ForEachRefusedEntryAt(folder, 0, refused);
}

bool ForEachRefusedEntry(const std::wstring& folder, const std::function<bool(const RefusedEntry&)>& refused) {
    const fw::CHeldFolder held = fw::CHeldFolder::Itself(folder);
    return !held.IsHeld() || ForEachRefusedEntry(held, refused);
}

fw::CSecurityDescriptor ProtectedFolderSecurity() { return fw::CSecurityDescriptor::FromSddl(kProtectedFolderSddl); }

bool MakeFreshProtectedFolder(const std::wstring& path) {
    return CDirectoryTools::RemovePath(path) && CDirectoryTools::CreateFreshFolder(path, ProtectedFolderSecurity());
}

std::wstring SecurityRefusal(const fw::CSecurityDescriptor& security, PSID runningUser) {
    if (!security.IsValid()) return L"its security cannot be read";
    if (!IsTrusted(security.Owner(), runningUser)) return L"owned by someone else";
    // What is made inside inherits entries that only pass on to it.
    const bool othersMayChange =
        fw::GrantsOthers(security, kChangeRights, true, [&](PSID sid) { return IsTrusted(sid, runningUser); });
    return othersMayChange ? L"others may change it" : std::wstring();
}

std::wstring StagedFolderRefusal(const std::wstring& path) {
    // Held as itself while it is checked: a link in its place (by its
    // handle or by its name) is refused like a file.
    const fw::CHeldFolder folder = fw::CHeldFolder::Itself(path, READ_CONTROL);
    if (!folder.IsHeld()) return L"not a plain folder";
    std::vector<BYTE> runningUser = fw::CurrentUserSid();
    const std::wstring refusal =
        SecurityRefusal(fw::CSecurityDescriptor::OfObject(folder.Handle(), OWNER_SECURITY_INFORMATION |
                                                                                DACL_SECURITY_INFORMATION),
                        runningUser.empty() ? nullptr : runningUser.data());
    return refusal.empty() ? EntryRefusal(folder) : refusal;
}

std::wstring HoldLineFolder(const std::wstring& root, const std::wstring& lineFolder, fw::CHeldPath& held,
                            fw::CFailure& failure) {
    switch (held.Hold(root, lineFolder, true)) {
    case fw::CHeldPath::Outcome::Held:
        break;
    case fw::CHeldPath::Outcome::Refused:
        return L"reparse point at " + held.StoppedAt() + L" that others may have made or changed";
    case fw::CHeldPath::Outcome::Failed:
        failure = fw::CFailure::System(L"create folder", held.StoppedAt(), held.Error());
        break;
    }
    return std::wstring();
}

}  // namespace staging

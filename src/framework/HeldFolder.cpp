#include "framework/HeldFolder.h"

#include <winternl.h>

#include <algorithm>
#include <cstddef>

#include "framework/Library.h"
#include "framework/Path.h"
#include "framework/Security.h"

namespace fw {
namespace {

// Held folders and entries are shared with readers and writers, never with
// whoever would rename or delete them.
constexpr DWORD kShareHeld = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kFileRenameInformation = 10;
constexpr DWORD kListingBytes = 64 * 1024;
// The rights that change a link: its target (its data or attributes), its
// extended attributes, its name and its security.
constexpr ACCESS_MASK kLinkChangeRights = FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA | DELETE | WRITE_DAC |
                                          WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The native calls that open and rename relative to a folder's handle: the
// name then cannot lead through anything but the folder held.
struct NativeCalls {
    using CreateFile = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                    ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    using SetInformation = LONG(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
    using ErrorOf = ULONG(NTAPI*)(LONG);

    CreateFile createFile;
    SetInformation setInformation;
    ErrorOf errorOf;
};

const NativeCalls& Native() {
    static const NativeCalls calls{
        LoadedSystemFunction<NativeCalls::CreateFile>(L"ntdll.dll", "NtCreateFile"),
        LoadedSystemFunction<NativeCalls::SetInformation>(L"ntdll.dll", "NtSetInformationFile"),
        LoadedSystemFunction<NativeCalls::ErrorOf>(L"ntdll.dll", "RtlNtStatusToDosError")};
    return calls;
}

// True for a status of success; otherwise its system error becomes the last error.
bool Succeeded(LONG status) {
    if (status >= 0) return true;
    ::SetLastError(Native().errorOf(status));
    return false;
}

// One name inside the folder: never a path that could lead out of it.
bool IsPlainName(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." && name.find(L'\\') == std::wstring::npos;
}

UniqueFileHandle CreateRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, DWORD share,
                                ULONG disposition, ULONG options, DWORD attributes) {
    if (!IsPlainName(name)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return UniqueFileHandle();
    }
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status;
    HANDLE handle = nullptr;
    if (!Succeeded(Native().createFile(&handle, access | SYNCHRONIZE, &object, &status, nullptr, attributes, share,
                                       disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0))) {
        return UniqueFileHandle();
    }
    return UniqueFileHandle(handle);
}

bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// True when the entry `name` of `folder`, open as `entry`, is a link,
// whether its handle or its name shows it.
bool IsLinkEntry(const CHeldFolder& folder, const std::wstring& name, HANDLE entry) {
    return IsLink(HandleFacts().Attributes(entry)) || IsLink(DirectoryListing().Attributes(folder.PathOf(name)));
}

// The header of a link's reparse data; the names follow it (a symbolic link's
// after its flags), at offsets counted from there.
struct ReparseHeader {
    DWORD tag;
    WORD dataBytes;
    WORD reserved;
    WORD targetOffset;
    WORD targetBytes;
    WORD shownOffset;
    WORD shownBytes;
};
constexpr ULONG kRelativeSymbolicLink = 1;

class SystemFacts : public IHandleFacts {
public:
    DWORD Attributes(HANDLE object) override {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!::GetFileInformationByHandleEx(object, FileAttributeTagInfo, &tag, sizeof(tag))) {
            return INVALID_FILE_ATTRIBUTES;
        }
        return tag.FileAttributes;
    }
    CSecurityDescriptor Security(HANDLE object) override {
        return CSecurityDescriptor::OfObject(object, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
    }
    std::wstring LinkTarget(HANDLE link) override {
        std::vector<LONGLONG> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE / sizeof(LONGLONG));
        DWORD bytes = 0;
        if (!::DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                               MAXIMUM_REPARSE_DATA_BUFFER_SIZE, &bytes, nullptr)) {
            return std::wstring();
        }
        const auto* header = reinterpret_cast<const ReparseHeader*>(buffer.data());
        const bool symbolic = header->tag == IO_REPARSE_TAG_SYMLINK;
        const size_t namesAt = sizeof(ReparseHeader) + (symbolic ? sizeof(ULONG) : 0);
        const size_t end = namesAt + header->targetOffset + header->targetBytes;
        if ((!symbolic && header->tag != IO_REPARSE_TAG_MOUNT_POINT) || end > bytes) return std::wstring();
        const BYTE* names = reinterpret_cast<const BYTE*>(buffer.data()) + namesAt;
        std::wstring target(reinterpret_cast<const wchar_t*>(names + header->targetOffset),
                            header->targetBytes / sizeof(wchar_t));
        if (symbolic && (*reinterpret_cast<const ULONG*>(names - sizeof(ULONG)) & kRelativeSymbolicLink)) {
            return target;
        }
        // The system's own names, "\??\C:\..." or "\??\Volume{...}\...",
        // in the form that opens them: "C:\...", "\\?\Volume{...}\...".
        if (target.compare(0, 4, L"\\??\\") != 0) return std::wstring();
        target[1] = L'\\';
        if (target.size() >= 6 && target[5] == L':') target.erase(0, 4);
        return target;
    }
};

class SystemListing : public IDirectoryListing {
public:
    bool ForEachEntry(const CHeldFolder& folder, const Visitor& visit) override {
        std::vector<LONGLONG> buffer(kListingBytes / sizeof(LONGLONG));
        // The first call starts the listing afresh, whoever listed the handle before.
        for (FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;; kind = FileFullDirectoryInfo) {
            if (!::GetFileInformationByHandleEx(folder.Handle(), kind, buffer.data(), kListingBytes)) {
                return ::GetLastError() == ERROR_NO_MORE_FILES;
            }
            for (const BYTE* at = reinterpret_cast<const BYTE*>(buffer.data());;) {
                const auto* info = reinterpret_cast<const FILE_FULL_DIR_INFO*>(at);
                const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
                if (name != L"." && name != L".." && !visit(CDirectoryEntry{name, info->FileAttributes})) return false;
                if (info->NextEntryOffset == 0) break;
                at += info->NextEntryOffset;
            }
        }
    }
    DWORD Attributes(const std::wstring& path) override { return ::GetFileAttributesW(path.c_str()); }
};

SystemFacts g_systemFacts;
IHandleFacts* g_facts = &g_systemFacts;
SystemListing g_systemListing;
IDirectoryListing* g_listing = &g_systemListing;

// TrustedInstaller's service SID, S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464.
struct TrustedInstallerSid {
    BYTE revision;
    BYTE count;
    SID_IDENTIFIER_AUTHORITY authority;
    DWORD parts[6];
};
const TrustedInstallerSid kTrustedInstaller = {
    SID_REVISION, 6, {{0, 0, 0, 0, 0, 5}}, {80, 956008885, 3418522649, 1831038044, 1853292631, 2271478464}};

}  // namespace

void SetHandleFacts(IHandleFacts* facts) { g_facts = facts ? facts : &g_systemFacts; }
IHandleFacts& HandleFacts() { return *g_facts; }
IHandleFacts& SystemHandleFacts() { return g_systemFacts; }

bool IDirectoryListing::ForEachEntry(const std::wstring& directory, const Visitor& visit) {
    const CHeldFolder folder = CHeldFolder::Itself(directory);
    return !folder.IsHeld() || ForEachEntry(folder, visit);
}

void SetDirectoryListing(IDirectoryListing* listing) { g_listing = listing ? listing : &g_systemListing; }
IDirectoryListing& DirectoryListing() { return *g_listing; }
IDirectoryListing& SystemDirectoryListing() { return g_systemListing; }

bool RemoveWhenClosed(HANDLE entry) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

bool IsSystemAccount(PSID sid) {
    return fw::IsWellKnownSid(sid, WinLocalSystemSid) || fw::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           SidsEqual(sid, const_cast<TrustedInstallerSid*>(&kTrustedInstaller));
}

bool OnlySystemCanChange(const CSecurityDescriptor& security) {
    // An entry that only passes on to what is made inside does not apply to the link.
    return IsSystemAccount(security.Owner()) &&
           !GrantsOthers(security, kLinkChangeRights, false, [](PSID sid) { return IsSystemAccount(sid); });
}

// ---- CHeldFolder ---------------------------------------------------------------

CHeldFolder::CHeldFolder(UniqueFileHandle handle, std::wstring path, std::optional<DWORD> listed, bool itself)
    : m_strPath(std::move(path)) {
    if (!handle) {
        m_error = ::GetLastError();
        return;
    }
    DWORD attributes = HandleFacts().Attributes(handle.Get());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        m_error = ::GetLastError();
        return;
    }
    // Windows tells a link by its handle; Wine only by its folder's listing
    // or its name, which are asked once the entry is held.
    if (itself && IsLink(listed ? *listed : DirectoryListing().Attributes(m_strPath))) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    }
    if (itself && IsLink(attributes)) {
        m_error = kLinkMet;
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        m_error = ERROR_DIRECTORY;
    } else {
        m_handle = std::move(handle);
        m_error = 0;
    }
}

CHeldFolder CHeldFolder::AtPath(const std::wstring& path, ACCESS_MASK access, bool itself) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    UniqueFileHandle handle(
        ::CreateFileW(path.c_str(), kFolderAccess | access, kShareHeld, nullptr, OPEN_EXISTING, flags, nullptr));
    return CHeldFolder(std::move(handle), path, std::nullopt, itself);
}

CHeldFolder CHeldFolder::Folder(const std::wstring& name, std::optional<DWORD> listed, ACCESS_MASK access,
                                bool create) const {
    UniqueFileHandle handle = Open(name, kFolderAccess | access, kShareHeld, create ? FILE_OPEN_IF : FILE_OPEN,
                                   FILE_DIRECTORY_FILE);
    return CHeldFolder(std::move(handle), PathOf(name), listed, true);
}

std::wstring CHeldFolder::PathOf(const std::wstring& name) const { return Join(m_strPath, name); }

UniqueFileHandle CHeldFolder::Open(const std::wstring& name, ACCESS_MASK access, DWORD share, ULONG disposition,
                                   ULONG options, DWORD attributes) const {
    if (!IsHeld()) {
        // Below a folder that is not there, the path is not found.
        ::SetLastError(m_error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : m_error);
        return UniqueFileHandle();
    }
    return CreateRelative(m_handle.Get(), name, access, share, disposition, options | FILE_OPEN_REPARSE_POINT,
                          attributes);
}

UniqueFileHandle CHeldFolder::OpenToChange(const std::wstring& name, ACCESS_MASK access) const {
    UniqueFileHandle entry = Open(name, access | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareHeld, FILE_OPEN);
    if (!entry && ::GetLastError() == ERROR_ACCESS_DENIED) {
        entry = Open(name, access | FILE_READ_ATTRIBUTES, kShareHeld, FILE_OPEN);
    }
    return entry;
}

UniqueFileHandle CHeldFolder::OpenTrusted(const std::wstring& name, ACCESS_MASK access, DWORD share) const {
    // Reading attributes is never refused for sharing: it lets the handle tell a link.
    access |= FILE_READ_ATTRIBUTES;
    // The links met and the folders to their targets, held until the file is open.
    CHeldPath way;
    const CHeldFolder* folder = this;
    std::wstring entryName = name;
    for (;;) {
        UniqueFileHandle entry = folder->Open(entryName, access, share, FILE_OPEN);
        if (!entry || !IsLinkEntry(*folder, entryName, entry.Get())) return entry;
        std::wstring target;
        if (way.FollowLink(*folder, entryName, target) != 0 ||
            way.Walk(Dir(target), std::wstring::npos) != CHeldPath::Outcome::Held) {
            ::SetLastError(ERROR_FILE_NOT_FOUND);
            return UniqueFileHandle();
        }
        folder = &way.Innermost();
        entryName = BaseName(target);
    }
}

bool CHeldFolder::RemoveEntry(const std::wstring& name, bool filesOnly) const {
    const UniqueFileHandle entry =
        Open(name, DELETE | FILE_READ_ATTRIBUTES, kShareHeld, FILE_OPEN, filesOnly ? FILE_NON_DIRECTORY_FILE : 0);
    return entry && RemoveWhenClosed(entry.Get());
}

bool CHeldFolder::RemoveWhenReleased() const { return IsHeld() && RemoveWhenClosed(m_handle.Get()); }

bool CHeldFolder::RenameInto(HANDLE file, const std::wstring& name, bool replace) const {
    if (!IsHeld() || !IsPlainName(name)) {
        ::SetLastError(IsHeld() ? ERROR_INVALID_NAME : m_error);
        return false;
    }
    // The new name is resolved in this folder, through its handle.
    const size_t nameBytes = name.size() * sizeof(wchar_t);
    std::vector<LONGLONG> buffer((offsetof(FILE_RENAME_INFO, FileName) + nameBytes) / sizeof(LONGLONG) + 1);
    const ULONG bufferBytes = static_cast<ULONG>(buffer.size() * sizeof(LONGLONG));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace;
    rename->RootDirectory = m_handle.Get();
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(name.begin(), name.end(), rename->FileName);
    IO_STATUS_BLOCK status;
    return Succeeded(Native().setInformation(file, &status, rename, bufferBytes, kFileRenameInformation));
}

// ---- CHeldPath -------------------------------------------------------------------

CHeldPath::Outcome CHeldPath::Stop(Outcome outcome, const std::wstring& at, DWORD error) {
    m_strStoppedAt = at;
    m_error = error;
    if (outcome != Outcome::Held) {
        // Nothing below a folder that is not held is reached.
        ::SetLastError(error);
        m_folders.push_back(CHeldFolder(UniqueFileHandle(), at, std::nullopt, true));
    }
    return outcome;
}

DWORD CHeldPath::FollowLink(const CHeldFolder& folder, const std::wstring& name, std::wstring& target) {
    if (m_links.size() == kMostLinks) return ERROR_CANT_RESOLVE_FILENAME;
    // Held while it is followed, shared for nothing but reading: nobody
    // changes or replaces it between its check and its end. Sharing binds
    // only a handle with a right to the content: traversal, which even the
    // system's own junctions grant everyone.
    UniqueFileHandle link =
        folder.Open(name, READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_TRAVERSE, FILE_SHARE_READ, FILE_OPEN);
    if (!link || !OnlySystemCanChange(HandleFacts().Security(link.Get()))) return kLinkMet;
    target = HandleFacts().LinkTarget(link.Get());
    if (target.empty()) return kLinkMet;
    m_links.push_back(std::move(link));
    // A relative target starts at the link's folder.
    target = FullPath(RootLength(target) ? target : folder.PathOf(target));
    return 0;
}

CHeldPath::Outcome CHeldPath::Walk(std::wstring path, size_t createFrom) {
    for (;;) {
        const size_t rootEnd = RootLength(path);
        if (rootEnd == 0) return Stop(Outcome::Failed, path, ERROR_BAD_PATHNAME);
        // The root of a volume is no link; it is named without its backslash,
        // as the folders below it are.
        CHeldFolder root = CHeldFolder::Following(path.substr(0, rootEnd) + L"\\");
        root.SetPath(path.substr(0, rootEnd));
        m_folders.push_back(std::move(root));
        if (!Innermost().IsHeld()) return Stop(Outcome::Failed, Innermost().Path(), Innermost().Error());
        size_t at = rootEnd;
        size_t end = rootEnd;
        std::wstring name;
        CHeldFolder next;
        for (; at < path.size(); at = end + 1) {
            end = std::min(path.find(L'\\', at), path.size());
            if (end == at) continue;
            name = path.substr(at, end - at);
            next = Innermost().Folder(name, std::nullopt, 0, at >= createFrom);
            if (!next.IsHeld()) break;
            m_folders.push_back(std::move(next));
        }
        if (at >= path.size()) return Outcome::Held;
        if (next.Error() != kLinkMet) return Stop(Outcome::Failed, next.Path(), next.Error());
        // A link: the rest of the path goes on from its target.
        std::wstring target;
        const DWORD error = FollowLink(Innermost(), name, target);
        if (error) return Stop(error == kLinkMet ? Outcome::Refused : Outcome::Failed, next.Path(), error);
        if (createFrom != std::wstring::npos) createFrom = target.size() + (createFrom > end ? createFrom - end : 0);
        path.replace(0, end, target);
    }
}

CHeldPath::Outcome CHeldPath::Hold(const std::wstring& root, const std::wstring& path, bool create) {
    m_folders.clear();
    m_links.clear();
    m_strStoppedAt.clear();
    m_error = 0;
    // `path` must name the root or something below it.
    const bool below = path.compare(0, root.size(), root) == 0 &&
                       (path.size() == root.size() || path[root.size()] == L'\\' || root.back() == L'\\');
    if (!below) return Stop(Outcome::Failed, path, ERROR_BAD_PATHNAME);
    const std::wstring full = FullPath(root);
    const Outcome outcome = Walk(full + path.substr(root.size()), create ? full.size() : std::wstring::npos);
    if (outcome == Outcome::Held) m_folders.back().SetPath(path);
    return outcome;
}

bool EntryExistsBelow(const std::wstring& root, const std::wstring& path) {
    CHeldPath folder;
    return folder.Hold(root, Dir(path)) == CHeldPath::Outcome::Held &&
           folder.Innermost()
               .OpenTrusted(BaseName(path), FILE_READ_ATTRIBUTES, kShareHeld | FILE_SHARE_DELETE)
               .IsValid();
}

}  // namespace fw

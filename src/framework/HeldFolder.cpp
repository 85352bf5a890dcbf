#include "framework/HeldFolder.h"

#include <winternl.h>

#include <algorithm>
#include <cstddef>

#include "framework/Path.h"

namespace fw {
namespace {

// Held folders and entries are shared with readers and writers, never with
// whoever would rename or delete them.
constexpr DWORD kShareHeld = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kFileRenameInformation = 10;
constexpr DWORD kListingBytes = 64 * 1024;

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

template <typename Function>
Function NtdllFunction(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), name)));
}

const NativeCalls& Native() {
    static const NativeCalls calls{NtdllFunction<NativeCalls::CreateFile>("NtCreateFile"),
                                   NtdllFunction<NativeCalls::SetInformation>("NtSetInformationFile"),
                                   NtdllFunction<NativeCalls::ErrorOf>("RtlNtStatusToDosError")};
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

bool SystemOwns(HANDLE object) {
    const CSecurityDescriptor owner = HandleFacts().Owner(object);
    return IsSystemOwner(owner.Owner());
}

class SystemFacts : public IHandleFacts {
public:
    DWORD Attributes(HANDLE object) override {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!::GetFileInformationByHandleEx(object, FileAttributeTagInfo, &tag, sizeof(tag))) {
            return INVALID_FILE_ATTRIBUTES;
        }
        return tag.FileAttributes;
    }
    CSecurityDescriptor Owner(HANDLE object) override {
        return CSecurityDescriptor::OfObject(object, OWNER_SECURITY_INFORMATION);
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

bool IsSystemOwner(PSID owner) {
    return fw::IsWellKnownSid(owner, WinLocalSystemSid) || fw::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
           SidsEqual(owner, const_cast<TrustedInstallerSid*>(&kTrustedInstaller));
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

UniqueFileHandle CHeldFolder::FollowSystemLink(const std::wstring& name, ACCESS_MASK access, DWORD share,
                                               ULONG options, UniqueFileHandle& link) const {
    // The link's owner is asked through the link's own handle.
    link = Open(name, READ_CONTROL | FILE_READ_ATTRIBUTES, kShareHeld, FILE_OPEN);
    if (!link || !SystemOwns(link.Get())) {
        ::SetLastError(kLinkMet);
        return UniqueFileHandle();
    }
    return CreateRelative(m_handle.Get(), name, access, share, FILE_OPEN, options, FILE_ATTRIBUTE_NORMAL);
}

UniqueFileHandle CHeldFolder::OpenTrusted(const std::wstring& name, ACCESS_MASK access, DWORD share) const {
    // Reading attributes is never refused for sharing: it lets the handle tell a link.
    access |= FILE_READ_ATTRIBUTES;
    UniqueFileHandle entry = Open(name, access, share, FILE_OPEN);
    if (!entry || (!IsLink(HandleFacts().Attributes(entry.Get())) &&
                   !IsLink(DirectoryListing().Attributes(PathOf(name))))) {
        return entry;
    }
    UniqueFileHandle link;
    entry = FollowSystemLink(name, access, share, 0, link);
    if (!entry && ::GetLastError() == kLinkMet) ::SetLastError(ERROR_FILE_NOT_FOUND);
    return entry;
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
    return outcome;
}

CHeldPath::Outcome CHeldPath::Hold(const std::wstring& root, const std::wstring& path, bool create) {
    m_folders.clear();
    m_folders.push_back(CHeldFolder::Following(root));
    if (!Innermost().IsHeld()) return Stop(Outcome::Failed, root, Innermost().Error());
    // `path` must name the root or something below it.
    const bool below = path.compare(0, root.size(), root) == 0 &&
                       (path.size() == root.size() || path[root.size()] == L'\\' || root.back() == L'\\');
    if (!below) return Stop(Outcome::Failed, path, ERROR_BAD_PATHNAME);

    for (size_t at = root.size(); at < path.size();) {
        const size_t end = std::min(path.find(L'\\', at), path.size());
        if (end == at) {
            ++at;
            continue;
        }
        const std::wstring name = path.substr(at, end - at);
        const CHeldFolder& parent = Innermost();
        CHeldFolder next = parent.Folder(name, std::nullopt, 0, create);
        if (next.Error() == kLinkMet) {
            // A link is followed only where the system made it.
            UniqueFileHandle link;
            next = CHeldFolder(parent.FollowSystemLink(name, kFolderAccess, kShareHeld, FILE_DIRECTORY_FILE, link),
                               next.Path(), std::nullopt, false);
            if (next.Error() == kLinkMet) return Stop(Outcome::Refused, next.Path(), kLinkMet);
            m_folders.push_back(CHeldFolder(std::move(link), next.Path(), std::nullopt, false));
        }
        const bool held = next.IsHeld();
        const std::wstring stopped = next.Path();
        const DWORD error = next.Error();
        m_folders.push_back(std::move(next));
        if (!held) return Stop(Outcome::Failed, stopped, error);
        at = end;
    }
    m_folders.back().SetPath(path);
    return Stop(Outcome::Held, std::wstring(), 0);
}

bool EntryExistsBelow(const std::wstring& root, const std::wstring& path) {
    CHeldPath folder;
    return folder.Hold(root, Dir(path)) == CHeldPath::Outcome::Held &&
           folder.Innermost()
               .OpenTrusted(BaseName(path), FILE_READ_ATTRIBUTES, kShareHeld | FILE_SHARE_DELETE)
               .IsValid();
}

}  // namespace fw

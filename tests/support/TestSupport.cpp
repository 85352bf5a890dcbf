/*
 * Test helpers for scratch state on the machine and for watching what the code under test does.
 * Most types are scoped guards: the constructor saves or clears something, or installs the object
 * as one of the framework's replaceable services, and the destructor restores or removes it, so
 * the object's lifetime bounds the change. Free functions read and write files, registry values
 * and text, and the guards use them for their own setup and cleanup. Where Windows calls cannot do
 * a job, Unix tools are started through Wine and callers poll until the effect shows.
 * RunConsoleProgram runs a program and gathers what it writes to its two output streams.
 */
#include "TestSupport.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "app/SetupStrings.h"
#include "framework/Handles.h"
#include "framework/Security.h"

namespace testing_support {

// Installs itself as the framework's message box service, so boxes are recorded here instead of
// shown; the destructor sets the service to null rather than restoring an earlier one.
MessageBoxRecorder::MessageBoxRecorder() { fw::SetMessageBoxService(this); }

MessageBoxRecorder::~MessageBoxRecorder() { fw::SetMessageBoxService(nullptr); }

// Records each box, keeping a missing caption apart from an empty one, then answers with the next
// queued answer, or IDOK once the queue is empty.
int MessageBoxRecorder::Show(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type) {
    m_boxes.push_back({owner, text, caption != nullptr, caption ? caption : L"", type});
    if (m_answers.empty()) return IDOK;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

// Each sandbox lives under C:\setup-tests; anything left at the path by an earlier run is removed
// before the folders are made, and the destructor removes it all again.
SandboxFolder::SandboxFolder(const std::wstring& name) : m_path(L"C:\\setup-tests\\" + name) {
    RemoveTreeForce(m_path);
    MakeFolders(m_path);
}

SandboxFolder::~SandboxFolder() { RemoveTreeForce(m_path); }

// Any leftover key of the same name is deleted first, so each test starts from an empty key; the
// handle is needed only for creation and closes at the end of the constructor.
RegistrySandbox::RegistrySandbox(const std::wstring& name) : m_path(L"Software\\SetupTests\\" + name) {
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, m_path);
    fw::UniqueHKey key;
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr);
}

RegistrySandbox::~RegistrySandbox() {
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, m_path);
    // The common parent goes with the last sandbox (a key with subkeys stays).
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\SetupTests");
}

RegistryValueGuard::RegistryValueGuard(HKEY root, std::wstring keyPath, std::wstring valueName)
    : m_root(root), m_keyPath(std::move(keyPath)), m_valueName(std::move(valueName)) {
    // Finds the shortest prefix of the key path that does not exist yet, so the destructor deletes
    // exactly the keys the test created. Example: for A\B\C where only A exists, the loop checks
    // A, then A\B, finds it missing and records it. A path with no backslash is checked whole at
    // once, because substr with npos takes all of it.
    for (size_t at = m_keyPath.find(L'\\');; at = m_keyPath.find(L'\\', at + 1)) {
        const std::wstring prefix = m_keyPath.substr(0, at);
        if (!RegistryKeyExists(m_root, prefix)) {
            m_firstMissingKey = prefix;
            break;
        }
        // The full path has been checked and exists, so m_firstMissingKey stays empty.
        if (at == std::wstring::npos) break;
    }
    // The old type and bytes are kept only to be written back; when a key was missing, the value
    // cannot have existed.
    const RegistryValue saved = QueryRegistryValue(m_root, m_keyPath, m_valueName);
    m_hadValue = saved.exists;
    m_type = saved.type;
    m_bytes = saved.bytes;
}

// Restores in one of three ways: a created key chain is deleted as a whole, taking the value with
// it; an earlier value is written back with its own type and bytes; otherwise whatever value the
// test made is deleted.
RegistryValueGuard::~RegistryValueGuard() {
    if (!m_firstMissingKey.empty()) {
        DeleteRegistryTree(m_root, m_firstMissingKey);
    } else if (m_hadValue) {
        SetRegistryValue(m_root, m_keyPath, m_valueName, m_type, m_bytes);
    } else {
        DeleteRegistryValue(m_root, m_keyPath, m_valueName);
    }
}

// Reads in two calls, first for the size and then for the data. exists is set only when both
// succeed; a failed open or read returns exists false, possibly with the type the first call
// filled in.
RegistryValue QueryRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName) {
    RegistryValue value{false, 0, std::string()};
    fw::UniqueHKey key;
    if (::RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) {
        key.Release();
        return value;
    }
    DWORD size = 0;
    if (::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
        return value;
    }
    // For a zero-size value the buffer stays empty, and &value.bytes[0] still points at valid
    // storage, the string's terminator.
    value.bytes.resize(size);
    if (::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &value.type,
                           reinterpret_cast<BYTE*>(&value.bytes[0]), &size) != ERROR_SUCCESS) {
        return value;
    }
    // The second call may report fewer bytes than the first, so the result is trimmed again.
    value.bytes.resize(size);
    value.exists = true;
    return value;
}

bool SetRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, DWORD type,
                      const std::string& bytes) {
    fw::UniqueHKey key;
    if (::RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) !=
        ERROR_SUCCESS) {
        key.Release();
        return false;
    }
    // The system counts a string's terminator in when the caller left it out
    // and a NUL follows the data: what follows here is never a NUL, so the
    // bytes are stored exactly as given.
    const std::string guarded = bytes + "\xff\xff";
    return ::RegSetValueExW(key.Get(), valueName.c_str(), 0, type, reinterpret_cast<const BYTE*>(guarded.data()),
                            static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

// Gives the raw UTF-16 bytes of text, two per character: L"ab" becomes 6 bytes with the terminator
// and 4 without, which lets tests store a string with no terminator.
std::string RegistryTextBytes(const std::wstring& text, bool withTerminator) {
    const size_t characters = text.size() + (withTerminator ? 1 : 0);
    return std::string(reinterpret_cast<const char*>(text.c_str()), characters * sizeof(wchar_t));
}

bool SetRegistryText(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& text) {
    return SetRegistryValue(root, keyPath, valueName, REG_SZ, RegistryTextBytes(text));
}

// Returns false when the key cannot be opened or the value is absent or cannot be deleted.
bool DeleteRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName) {
    fw::UniqueHKey key;
    if (::RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_SET_VALUE, key.Put()) != ERROR_SUCCESS) {
        key.Release();
        return false;
    }
    return ::RegDeleteValueW(key.Get(), valueName.c_str()) == ERROR_SUCCESS;
}

// Opened with query access only, which is enough to tell whether the key is there.
bool RegistryKeyExists(HKEY root, const std::wstring& keyPath) {
    fw::UniqueHKey key;
    const bool opened = ::RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.Put()) == ERROR_SUCCESS;
    if (!opened) key.Release();
    return opened;
}

// The result tells whether the key is gone afterwards, not whether the delete call succeeded, so a
// key that never existed counts as deleted.
bool DeleteRegistryTree(HKEY root, const std::wstring& keyPath) {
    ::RegDeleteTreeW(root, keyPath.c_str());
    return !RegistryKeyExists(root, keyPath);
}

namespace {

// The system's list of open handles, as ntdll reports it.
struct SystemHandleEntry {
    ULONG ownerProcessId;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};
struct SystemHandleList {
    ULONG count;
    // A count followed by that many entries; entries[1] only marks where they start, and the array
    // runs on past the struct inside the buffer.
    SystemHandleEntry entries[1];
};
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

}  // namespace

// Counts the handles the system lists for this process, so tests can compare counts before and
// after. Returns 0 when the query function cannot be found or fails. The buffer starts at 4096
// list-sized elements and grows fourfold each time the system reports it too small.
size_t CountOwnHandles() {
    const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return 0;
    std::vector<SystemHandleList> buffer(4096);
    for (;;) {
        const ULONG bytes = static_cast<ULONG>(buffer.size() * sizeof(SystemHandleList));
        ULONG needed = 0;
        const LONG status = query(kSystemHandleInformation, buffer.data(), bytes, &needed);
        if (status == kInfoLengthMismatch) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        // Zero means the list was filled; any other status gives up with 0.
        if (status != 0) return 0;
        break;
    }
    // The list covers the handles of every process, so entries are filtered by owner.
    const SystemHandleList& list = buffer.front();
    const SystemHandleEntry* entries = list.entries;
    size_t own = 0;
    for (ULONG i = 0; i < list.count; ++i) {
        if (entries[i].ownerProcessId == ::GetCurrentProcessId()) ++own;
    }
    return own;
}

// Deletes a file or folder tree even where read-only, hidden or system attributes would block it,
// clearing them on each entry first. A missing path counts as removed. Failures deeper in the tree
// are not reported on their own; they show only because the top folder then cannot be removed.
bool RemoveTreeForce(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    ::SetFileAttributesW(path.c_str(), attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                      FILE_ATTRIBUTE_SYSTEM));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ::DeleteFileW(path.c_str()) != FALSE;
    WIN32_FIND_DATAW data;
    // A folder that cannot be listed goes straight to RemoveDirectoryW, which fails unless it is
    // empty.
    fw::UniqueFindHandle find(::FindFirstFileW((path + L"\\*").c_str(), &data));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") RemoveTreeForce(path + L"\\" + name);
        } while (::FindNextFileW(find.Get(), &data));
    }
    return ::RemoveDirectoryW(path.c_str()) != FALSE;
}

namespace {

// The name each level of a deep chain has inside its parent, with its leading separator so it can
// be appended to a path.
constexpr wchar_t kDeepFolderName[] = L"\\d";

// Opened with DELETE access, which a rename by handle needs; FILE_FLAG_BACKUP_SEMANTICS is what
// lets CreateFileW open a folder.
fw::UniqueFileHandle FolderToMove(const std::wstring& path) {
    return fw::UniqueFileHandle(::CreateFileW(path.c_str(), DELETE | SYNCHRONIZE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Renames the folder at `path` to the full path `target`.
bool MoveFolder(const std::wstring& path, const std::wstring& target) {
    const fw::UniqueFileHandle folder = FolderToMove(path);
    const std::wstring name = L"\\??\\" + target;
    // sizeof(FILE_RENAME_INFO) already holds room for one character, and the name needs no
    // terminator because its length is given in bytes.
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), rename->FileName);
    // A failed open is checked only here, after the buffer is built; the rename never replaces an
    // existing target.
    return folder &&
           ::SetFileInformationByHandle(folder.Get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()));
}

}  // namespace

bool MakeDeepFolders(const std::wstring& top, size_t depth) {
    // From the bottom up: a new folder beside the chain made so far takes it
    // as its "d", and the two names take turns.
    const std::wstring names[] = {top, top + L"~"};
    MakeFolders(top);
    // Each step creates an empty folder and moves the whole chain into it, so no path ever grows
    // long. Depth 3: top becomes top~\d, then top\d\d, then top~\d\d\d. The loop returns false at
    // the first failed step.
    for (size_t level = 0; level < depth; ++level) {
        const std::wstring& chain = names[level % 2];
        const std::wstring& above = names[(level + 1) % 2];
        if (!::CreateDirectoryW(above.c_str(), nullptr) || !MoveFolder(chain, above + kDeepFolderName)) return false;
    }
    // With an odd depth the chain ends under top~ and is renamed back to top; in the depth-3
    // example top~\d\d\d becomes top\d\d\d. Depth 0 leaves only top.
    return depth % 2 == 0 || MoveFolder(names[1], top);
}

// Creates each ancestor and then the path itself, ignoring failures such as folders that already
// exist. The search starts at index 3 to pass a drive root like C:\; for C:\a\b it creates C:\a
// and then C:\a\b.
void MakeFolders(const std::wstring& path) {
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
        ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    }
    ::CreateDirectoryW(path.c_str(), nullptr);
}

// Makes the parent folders first, then writes the bytes in one call, replacing any earlier
// content; failures are not reported.
void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    const size_t slash = path.rfind(L'\\');
    if (slash != std::wstring::npos) MakeFolders(path.substr(0, slash));
    fw::UniqueFileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::string ReadFileBytes(const std::wstring& path) {
    // Shared with whoever writes, renames or deletes it meanwhile.
    fw::UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
    if (!file) return std::string();
    std::string bytes;
    // Reads 4096 bytes at a time until ReadFile reports zero bytes or fails; on an error, what
    // came so far is returned.
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
    return bytes;
}

bool PathExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Widen(const std::string& utf8) {
    // An empty input returns early, since the length call would answer 0, which also stands for
    // failure.
    if (utf8.empty()) return std::wstring();
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    // An empty input returns early, since the length call would answer 0, which also stands for
    // failure.
    if (wide.empty()) return std::string();
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length, nullptr, nullptr);
    return utf8;
}

// Lets CRLF output be compared with LF text: a\r\nb becomes a\nb.
std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Moves an existing folder out of the way for the guard's lifetime under a suffixed name, after
// clearing anything left under that name by an earlier run; m_saved records whether the move
// happened.
FolderAside::FolderAside(std::wstring path)
    : m_path(std::move(path)), m_savedPath(m_path + L".saved-by-setup-tests") {
    if (PathExists(m_path)) {
        RemoveTreeForce(m_savedPath);
        m_saved = ::MoveFileW(m_path.c_str(), m_savedPath.c_str()) != FALSE;
    }
}

// Removes whatever the test left at the path first, so the saved folder can take its name back.
FolderAside::~FolderAside() {
    RemoveTreeForce(m_path);
    if (m_saved) ::MoveFileW(m_savedPath.c_str(), m_path.c_str());
}

// True only when nothing is at the path, which also shows whether the move aside worked.
bool FolderAside::Clear() const { return !PathExists(m_path); }

// Keeps the sl_dll folder beside the test program empty at both ends of the guard's life.
MediumFolder::MediumFolder() { RemoveTreeForce(Path()); }

MediumFolder::~MediumFolder() { RemoveTreeForce(Path()); }

std::wstring MediumFolder::Path() { return BesideThisProgram(L"sl_dll"); }

// Installs itself as the framework's directory listing, so tests can have paths reported as links
// without making any; the destructor sets the listing to null.
LinkMarkingListing::LinkMarkingListing(std::vector<std::wstring> links) : m_links(std::move(links)) {
    fw::SetDirectoryListing(this);
}

LinkMarkingListing::~LinkMarkingListing() { fw::SetDirectoryListing(nullptr); }

// Matches whole paths exactly, letter case included.
bool LinkMarkingListing::IsLink(const std::wstring& path) const {
    for (const std::wstring& link : m_links) {
        if (link == path) return true;
    }
    return false;
}

// Records each listed folder for WasListed, then lists it through the system listing, adding the
// reparse-point attribute to entries whose full path is one of the links. Each entry's visitor
// result is handed back to the system listing.
bool LinkMarkingListing::ForEachEntry(const fw::CHeldFolder& folder, const Visitor& visit) {
    m_listed.push_back(folder.Path());
    return fw::SystemDirectoryListing().ForEachEntry(folder, [&](const fw::CDirectoryEntry& entry) {
        const DWORD mark = IsLink(folder.PathOf(entry.name)) ? FILE_ATTRIBUTE_REPARSE_POINT : 0;
        return visit(fw::CDirectoryEntry{entry.name, entry.attributes | mark});
    });
}

DWORD LinkMarkingListing::Attributes(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A missing path keeps INVALID_FILE_ATTRIBUTES even when it is in the list, so a link that
    // does not exist is not reported as present.
    if (attributes == INVALID_FILE_ATTRIBUTES || !IsLink(path)) return attributes;
    return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
}

bool LinkMarkingListing::WasListed(const std::wstring& directory) const {
    for (const std::wstring& listed : m_listed) {
        if (listed == directory) return true;
    }
    return false;
}

// Installs itself as the framework's handle facts; reports are matched by file identity, not by
// path or handle value.
ReportingHandleFacts::ReportingHandleFacts() { fw::SetHandleFacts(this); }

ReportingHandleFacts::~ReportingHandleFacts() { fw::SetHandleFacts(nullptr); }

namespace {
bool IdentityOf(HANDLE object, BY_HANDLE_FILE_INFORMATION& identity) {
    return ::GetFileInformationByHandle(object, &identity) != FALSE;
}
}  // namespace

// Opens the object with no access just to read its volume serial and file index, so later handles
// to the same file or folder match whichever path opened them. An empty SDDL or target keeps the
// system's own answer. When the path cannot be opened, nothing is recorded and false is returned.
bool ReportingHandleFacts::Report(const std::wstring& path, DWORD added, const wchar_t* securitySddl,
                                  const wchar_t* target) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const fw::UniqueFileHandle object(
        ::CreateFileW(path.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    Reported reported{{}, added, securitySddl ? securitySddl : L"", target ? target : L""};
    if (!object || !IdentityOf(object.Get(), reported.identity)) return false;
    m_reported.push_back(reported);
    return true;
}

// Two handles name the same object when the volume serial and both halves of the file index agree;
// the first matching report wins.
const ReportingHandleFacts::Reported* ReportingHandleFacts::Find(HANDLE object) const {
    BY_HANDLE_FILE_INFORMATION identity;
    if (!IdentityOf(object, identity)) return nullptr;
    for (const Reported& reported : m_reported) {
        if (reported.identity.dwVolumeSerialNumber == identity.dwVolumeSerialNumber &&
            reported.identity.nFileIndexHigh == identity.nFileIndexHigh &&
            reported.identity.nFileIndexLow == identity.nFileIndexLow) {
            return &reported;
        }
    }
    return nullptr;
}

DWORD ReportingHandleFacts::Attributes(HANDLE object) {
    const DWORD attributes = fw::SystemHandleFacts().Attributes(object);
    const Reported* reported = Find(object);
    // Added attributes are OR-ed in only when the real ones could be read; an unreadable handle
    // stays INVALID_FILE_ATTRIBUTES.
    return reported && attributes != INVALID_FILE_ATTRIBUTES ? attributes | reported->added : attributes;
}

fw::CSecurityDescriptor ReportingHandleFacts::Security(HANDLE object) {
    const Reported* reported = Find(object);
    if (!reported || reported->securitySddl.empty()) return fw::SystemHandleFacts().Security(object);
    return fw::CSecurityDescriptor::FromSddl(reported->securitySddl.c_str());
}

std::wstring ReportingHandleFacts::LinkTarget(HANDLE link) {
    const Reported* reported = Find(link);
    if (!reported || reported->target.empty()) return fw::SystemHandleFacts().LinkTarget(link);
    return reported->target;
}

// Asks Wine for the Unix form of a Windows path through kernel32's wine_get_unix_file_name; when
// that export is absent or the call fails, the result is empty. The returned string lives on the
// process heap and is freed after it is copied.
std::string UnixPathOf(const std::wstring& path) {
    using UnixFileName = char*(__cdecl*)(const wchar_t*);
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* unixPath = unixFileName ? unixFileName(path.c_str()) : nullptr;
    if (!unixPath) return std::string();
    const std::string result = unixPath;
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    return result;
}

// Prefixes Z: and turns slashes into backslashes: /bin/ln becomes Z:\bin\ln.
std::wstring WindowsPathOf(const std::string& unixPath) {
    std::wstring path = L"Z:" + Widen(unixPath);
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

std::wstring BesideThisProgram(const std::wstring& name) {
    return setup::LauncherDirectory(1000).value() + L"\\" + name;
}

std::optional<std::wstring> EnvironmentValue(const std::wstring& name) {
    // Returns nullopt when the variable is not set. needed counts the terminator, so a set value
    // reads back one shorter; a value that grew between the two calls reports a length not below
    // needed and comes back empty.
    const DWORD needed = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::vector<wchar_t> buffer(needed, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name.c_str(), buffer.data(), needed);
    return std::wstring(buffer.data(), length < needed ? length : 0);
}

// Saves the earlier value, or its absence, before setting the new one; the destructor restores it,
// removing a variable that was unset by passing null.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(const std::wstring& name, const std::wstring& value)
    : m_name(name), m_previous(EnvironmentValue(name)) {
    ::SetEnvironmentVariableW(name.c_str(), value.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    ::SetEnvironmentVariableW(m_name.c_str(), m_previous ? m_previous->c_str() : nullptr);
}

namespace {

// The command line is taken by value because CreateProcessW may write into it. The thread handle
// closes at once and the process handle is returned for waiting; *started carries the outcome.
fw::UniqueKernelHandle LaunchProgram(const std::wstring& program, std::wstring commandLine, bool* started) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    *started = ::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startup, &process) != FALSE;
    if (!*started) return fw::UniqueKernelHandle();
    const fw::UniqueKernelHandle thread(process.hThread);
    return fw::UniqueKernelHandle(process.hProcess);
}

// Polls every 100 ms, tries times, and checks once more at the end, so the default waits about ten
// seconds and 600 tries about a minute.
bool WaitUntilTrue(const std::function<bool()>& condition, int tries = 100) {
    for (; tries > 0; --tries) {
        if (condition()) return true;
        ::Sleep(100);
    }
    return condition();
}

// Starts a Unix program; Wine gives no handle to wait for, so callers wait
// for its effect instead.
bool StartUnixTool(const std::string& tool, const std::vector<std::string>& arguments) {
    // The program is started by its Windows path, while the command line keeps the Unix tool name,
    // with each argument quoted.
    const std::wstring program = WindowsPathOf(tool);
    std::wstring commandLine = L"\"" + Widen(tool) + L"\"";
    for (const std::string& argument : arguments) commandLine += L" \"" + Widen(argument) + L"\"";
    bool started = false;
    // The process handle is dropped at once; only whether it started is kept.
    LaunchProgram(program, commandLine, &started);
    return started;
}

// True when the folder's DACL has an allow entry giving Everyone write-data access; deny entries
// are not weighed.
bool EveryoneMayWrite(const std::wstring& folder) {
    const fw::CSecurityDescriptor security = fw::CSecurityDescriptor::OfPath(folder);
    for (const fw::CAccessEntry& entry : security.DaclEntries()) {
        if (entry.type == ACCESS_ALLOWED_ACE_TYPE && (entry.mask & FILE_WRITE_DATA) &&
            fw::IsWellKnownSid(entry.sid, WinWorldSid)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Returns the process handle, which is empty when the start failed.
fw::UniqueKernelHandle StartProgram(const std::wstring& program, std::wstring commandLine) {
    bool started = false;
    return LaunchProgram(program, std::move(commandLine), &started);
}

// Runs ln -s on the Unix side, then waits until Windows sees the link as a reparse point.
bool MakeUnixDirectoryLink(const std::wstring& link, const std::wstring& target) {
    return StartUnixTool("/bin/ln", {"-s", UnixPathOf(target), UnixPathOf(link)}) && WaitUntilTrue([&] {
               const DWORD attributes = ::GetFileAttributesW(link.c_str());
               return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
           });
}

bool RemoveDeepFolders(const std::wstring& top) {
    // The Unix tool goes down through each folder's own descriptor, as deep
    // as the tree goes (moving each folder up from the Windows side takes a
    // minute for 20,000 of them); it may take a minute on a busy machine.
    return !PathExists(top) || (StartUnixTool("/bin/rm", {"-rf", UnixPathOf(top)}) &&
                                WaitUntilTrue([&] { return !PathExists(top); }, 600));
}

// rm -f removes the link itself, not what it points to, then the caller waits until the path is
// gone.
bool RemoveUnixLink(const std::wstring& link) {
    return StartUnixTool("/bin/rm", {"-f", UnixPathOf(link)}) && WaitUntilTrue([&] { return !PathExists(link); });
}

// Sets mode 0777 on the Unix side, then waits until the Windows side reports write access for
// Everyone.
bool LetEveryoneWrite(const std::wstring& folder) {
    return StartUnixTool("/bin/chmod", {"0777", UnixPathOf(folder)}) &&
           WaitUntilTrue([&] { return EveryoneMayWrite(folder); });
}

// Splits on CRLF and keeps only terminated lines: a\r\nb gives the single line a, and LF alone
// does not split.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
        lines.push_back(text.substr(begin, end - begin));
    }
    return lines;
}

// A missing log file gives no lines.
std::vector<std::string> LogLines() { return CrLfLines(ReadFileBytes(kLogPath)); }

// The temp folder path ends with a backslash, so the name is appended directly.
std::wstring TempLogPath() {
    wchar_t folder[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, folder);
    return std::wstring(folder) + L"setup.log";
}

namespace {

// One end of a pipe that a started program writes to, and what came through.
struct OutputPipe {
    fw::UniqueKernelHandle read;
    fw::UniqueKernelHandle write;  // inherited by the program, closed here once it started
    std::string bytes;
    bool open = true;

    // Both ends are made inheritable, then inheritance is taken off the read end, so the child
    // receives only the write end.
    bool Create() {
        SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
        return ::CreatePipe(read.Put(), write.Put(), &inherited, 0) &&
               ::SetHandleInformation(read.Get(), HANDLE_FLAG_INHERIT, 0);
    }
    // Takes what is waiting, without blocking; notices the end of the pipe.
    void Drain() {
        DWORD available = 0;
        // Once the end of the pipe has been seen, later calls do nothing.
        if (!open) return;
        if (!::PeekNamedPipe(read.Get(), nullptr, 0, nullptr, &available, nullptr)) {
            open = false;
            return;
        }
        // Reading only what is available keeps ReadFile from blocking.
        if (available == 0) return;
        std::string chunk(available, '\0');
        DWORD got = 0;
        if (!::ReadFile(read.Get(), &chunk[0], available, &got, nullptr)) open = false;
        bytes.append(chunk, 0, got);
    }
};

}  // namespace

// Runs a console program with both output streams on pipes, polling every 20 ms until it ends or
// timeoutMs passes; a program still running then is terminated with exit code 1. An empty
// directory means the caller's current one. A failed pipe or start returns the default result.
ProgramOutput RunConsoleProgram(const std::wstring& program, std::wstring commandLine,
                                const std::wstring& directory, DWORD timeoutMs) {
    ProgramOutput result;
    OutputPipe output;
    OutputPipe errors;
    if (!output.Create() || !errors.Create()) return result;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.write.Get();
    startup.hStdError = errors.write.Get();
    PROCESS_INFORMATION started{};
    // Inheritance is on so the child gets the pipe write ends; CREATE_NO_WINDOW keeps a console
    // window from appearing.
    if (!::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                          directory.empty() ? nullptr : directory.c_str(), &startup, &started)) {
        return result;
    }
    const fw::UniqueKernelHandle process(started.hProcess);
    const fw::UniqueKernelHandle thread(started.hThread);
    // Closed here so only the child holds the write ends; otherwise the pipes would never report
    // their end.
    output.write.Reset();
    errors.write.Reset();

    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    while (!result.ended && ::GetTickCount64() < deadline) {
        // Both pipes are drained on every round, so a program writing more than a pipe holds is
        // not left waiting for a reader.
        result.ended = ::WaitForSingleObject(process.Get(), 20) == WAIT_OBJECT_0;
        output.Drain();
        errors.Drain();
    }
    if (!result.ended) {
        ::TerminateProcess(process.Get(), 1);
        ::WaitForSingleObject(process.Get(), timeoutMs);
    }
    // What it wrote just before it ended is still in the pipes.
    for (int round = 0; round < 200 && (output.open || errors.open); ++round) {
        // Up to 200 rounds 10 ms apart, about two seconds, for both pipes to report their end.
        output.Drain();
        errors.Drain();
        if (output.open || errors.open) ::Sleep(10);
    }
    ::GetExitCodeProcess(process.Get(), &result.exitCode);
    result.output = output.bytes;
    result.errors = errors.bytes;
    return result;
}

}  // namespace testing_support

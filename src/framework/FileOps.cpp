#include "framework/FileOps.h"

#include <windows.h>

#include "framework/Handles.h"
#include "framework/HeldFolder.h"
#include "framework/Text.h"

namespace fw {
namespace {

// FileDispositionInfoEx and its flags (delete, with POSIX semantics, a
// read-only file too), which the headers give for Windows 10 alone.
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDeleteAtOnce = 0x1 | 0x2 | 0x10;

// Removes the open `entry` of `folder` so that its name `name` is free at once.
bool RemoveAtOnce(const CHeldFolder& folder, HANDLE entry, const std::wstring& name) {
    DWORD flags = kDeleteAtOnce;
    if (::SetFileInformationByHandle(entry, kDispositionInfoEx, &flags, sizeof(flags))) return true;
    // Without POSIX semantics (before Windows 10, on FAT, in Wine 8) the
    // entry moves aside first, to a new name nothing else stands at, and
    // goes when its last holder lets go.
    const std::wstring aside = Format(L"%s.%lx.deleted", name.c_str(), ::GetTickCount());
    if (!folder.RenameInto(entry, aside, false)) return false;
    // A read-only entry stays under its new name; its old one is free.
    RemoveWhenClosed(entry);
    return true;
}

}  // namespace

bool FileCanBeOpened(const std::wstring& path) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return file.IsValid();
}

EntryRemoval RemovalOf(DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryRemoval::Nothing;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return EntryRemoval::DeleteName;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryRemoval::RemoveLink;
    return EntryRemoval::KeepFolder;
}

bool FreeName(const CHeldFolder& folder, const std::wstring& name) {
    // The entry is opened as itself in its folder, and what its handle and
    // its name tell decides; it is then removed through that same handle,
    // so that nothing swapped in meanwhile is removed in its place.
    const UniqueFileHandle entry =
        folder.Open(name, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    FILE_OPEN);
    if (!entry) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    // Windows tells a link by its handle, Wine only by its name.
    DWORD attributes = HandleFacts().Attributes(entry.Get());
    const DWORD named = DirectoryListing().Attributes(folder.PathOf(name));
    if (named != INVALID_FILE_ATTRIBUTES) attributes |= named & FILE_ATTRIBUTE_REPARSE_POINT;
    switch (RemovalOf(attributes)) {
    case EntryRemoval::DeleteName:
    case EntryRemoval::RemoveLink:
        return RemoveAtOnce(folder, entry.Get(), name);
    case EntryRemoval::Nothing:
    case EntryRemoval::KeepFolder:
        break;
    }
    ::SetLastError(ERROR_ALREADY_EXISTS);
    return false;
}

}  // namespace fw

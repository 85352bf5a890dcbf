#include "framework/FileOps.h"

#include <windows.h>

#include "framework/Handles.h"
#include "framework/HeldFolder.h"
#include "framework/Path.h"

namespace fw {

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

bool RemoveEntryItself(const std::wstring& path) {
    // The entry is opened as itself in its folder, and what its handle and
    // its name tell decides; it is then removed through that same handle,
    // so that nothing swapped in meanwhile is removed in its place.
    const CHeldFolder folder = CHeldFolder::Following(FolderOf(path));
    const UniqueFileHandle entry = folder.Open(BaseName(path), DELETE | FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN);
    if (!entry) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    // Windows tells a link by its handle, Wine only by its name.
    DWORD attributes = HandleFacts().Attributes(entry.Get());
    const DWORD named = DirectoryListing().Attributes(path);
    if (named != INVALID_FILE_ATTRIBUTES) attributes |= named & FILE_ATTRIBUTE_REPARSE_POINT;
    switch (RemovalOf(attributes)) {
    case EntryRemoval::DeleteName:
    case EntryRemoval::RemoveLink:
        return RemoveWhenClosed(entry.Get());
    case EntryRemoval::Nothing:
    case EntryRemoval::KeepFolder:
        break;
    }
    return false;
}

}  // namespace fw

#include "framework/FileOps.h"

#include <windows.h>

#include "framework/Handles.h"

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
    // The attributes of a link are its own: the system does not follow it.
    return RemoveEntryItself(path, ::GetFileAttributesW(path.c_str()));
}

bool RemoveEntryItself(const std::wstring& path, DWORD attributes) {
    switch (RemovalOf(attributes)) {
    case EntryRemoval::Nothing: {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    case EntryRemoval::DeleteName:
        return ::DeleteFileW(path.c_str()) != FALSE;
    case EntryRemoval::RemoveLink:
        return ::RemoveDirectoryW(path.c_str()) != FALSE;
    case EntryRemoval::KeepFolder:
        break;
    }
    return false;
}

}  // namespace fw

#include "framework/FolderAccess.h"

#include "framework/FileSearch.h"
#include "framework/Path.h"

namespace fw {

DWORD FolderListingError(const std::wstring& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
    CFileSearch search;
    if (search.Start(Join(folder, L"*"))) return ERROR_SUCCESS;
    // The root of an empty drive has no entry at all, not even ".".
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

}  // namespace fw

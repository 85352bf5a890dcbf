#include "framework/FolderAccess.h"

#include <vector>

#include "framework/FileSearch.h"
#include "framework/Path.h"

namespace fw {

std::wstring FullPath(const std::wstring& path) {
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::vector<wchar_t> buffer(length, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), length, buffer.data(), nullptr);
    return written > 0 && written < length ? std::wstring(buffer.data(), written) : path;
}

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

// A folder that a user names: where it is, and whether it can be read.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

// The full path of `path` as the system completes it from the current drive
// and directory; `path` itself when it cannot.
std::wstring FullPath(const std::wstring& path);

// ERROR_SUCCESS when `folder` is a folder whose entries can be listed;
// otherwise the system's error (ERROR_DIRECTORY for a file).
DWORD FolderListingError(const std::wstring& folder);

}  // namespace fw

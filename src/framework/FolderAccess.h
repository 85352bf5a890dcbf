// A folder that a user names: where it is, and whether it can be read.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Path.h"

namespace fw {

// ERROR_SUCCESS when `folder` is a folder whose entries can be listed;
// otherwise the system's error (ERROR_DIRECTORY for a file).
DWORD FolderListingError(const std::wstring& folder);

}  // namespace fw

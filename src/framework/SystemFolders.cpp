#include "framework/SystemFolders.h"

#include <windows.h>
#include <shlobj.h>

namespace fw {

std::wstring ProgramDataFolder() {
    // The machine's setting, which only administrators can change; the
    // variable %ProgramData% could come from a user's own environment.
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
    return folder;
}

}  // namespace fw

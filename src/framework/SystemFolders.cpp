#include "framework/SystemFolders.h"

#include <windows.h>
#include <shlobj.h>

#include "framework/Library.h"
#include "framework/Path.h"

namespace fw {

std::wstring ProgramDataFolder() {
    // The machine's setting, which only administrators can change; the
    // variable %ProgramData% could come from a user's own environment.
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
    return folder;
}

std::wstring TempFolder() {
    using GetTempPathCall = DWORD(WINAPI*)(DWORD, LPWSTR);
    GetTempPathCall getTempPath = LoadedSystemFunction<GetTempPathCall>(L"kernel32.dll", "GetTempPath2W");
    if (!getTempPath) getTempPath = &::GetTempPathW;
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = getTempPath(MAX_PATH + 1, folder);
    // The path ends with a backslash.
    return length == 0 || length > MAX_PATH ? std::wstring() : FolderOf(std::wstring(folder, length));
}

}  // namespace fw

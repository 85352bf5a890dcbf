/*
 * Looks up SetDefaultDllDirectories among kernel32's exports and, where it exists, limits default
 * library search to System32.
 */
#include "framework/Library.h"

namespace fw {

bool RestrictLibrarySearchToSystemFolder() {
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const auto setDefault =
        LoadedSystemFunction<SetDefaultDllDirectoriesFunction>(L"kernel32.dll", "SetDefaultDllDirectories");
    return setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace fw

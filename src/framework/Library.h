// A library loaded by name for the duration of one operation, and the
// process's default library search.
#pragma once

#include <windows.h>

#include "framework/Handles.h"

namespace fw {

// The function `name` of `module`, a system library that every process has
// loaded (kernel32, ntdll), as a pointer of type F: looking it up searches
// nothing. Null where this system lacks it.
template <typename F>
F LoadedSystemFunction(const wchar_t* module, const char* name) {
    const HMODULE loaded = ::GetModuleHandleW(module);
    return loaded ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(loaded, name))) : nullptr;
}

class CLibrary {
public:
    // Loads the library from the program's own folder or from the system
    // folder, in that order; never from PATH or the current directory.
    bool Load(const wchar_t* name) { return LoadFrom(name, kSearchFolders); }
    // Loads a library of the system from the system folder alone.
    bool LoadFromSystemFolder(const wchar_t* name) { return LoadFrom(name, LOAD_LIBRARY_SEARCH_SYSTEM32); }
    // The exported function `name` as a pointer of type F, or null.
    template <typename F>
    F Function(const char* name) const {
        return m_module ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(m_module.Get(), name)))
                        : nullptr;
    }

private:
    bool LoadFrom(const wchar_t* name, DWORD folders) {
        m_module.Reset(::LoadLibraryExW(name, nullptr, folders));
        return m_module.IsValid();
    }

    static constexpr DWORD kSearchFolders = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

    UniqueModule m_module;
};

// Makes the system folder the only place where libraries loaded by name
// (by this program or by the system on its behalf) are looked for. False
// when the system lacks SetDefaultDllDirectories; nothing changed then.
bool RestrictLibrarySearchToSystemFolder();

}  // namespace fw

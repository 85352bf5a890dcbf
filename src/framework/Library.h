// A library loaded by name for the duration of one operation.
#pragma once

#include <windows.h>

#include "framework/Handles.h"

namespace fw {

class CLibrary {
public:
    // Loads the library through the system's library search order.
    bool Load(const wchar_t* name) {
        m_module.Reset(::LoadLibraryW(name));
        return m_module.IsValid();
    }
    // The exported function `name`, or null.
    FARPROC Export(const char* name) const { return m_module ? ::GetProcAddress(m_module.Get(), name) : nullptr; }

private:
    UniqueModule m_module;
};

// Calls `function`, an export of the form bool f(wchar_t* buffer, int
// capacity), and answers its result. The library may have been built with
// either the __cdecl or the __stdcall convention (the caller or the callee
// removes the arguments): the stack is sound afterwards in both cases.
bool CallTextFunction(FARPROC function, wchar_t* buffer, int capacity);

}  // namespace fw

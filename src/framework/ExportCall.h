// Calls into functions that a library built elsewhere exports.
#pragma once

#include <windows.h>

namespace fw {

// Calls `function`, an export of the form bool f(wchar_t* buffer, int
// capacity), and answers its result. The library may have been built with
// either the __cdecl or the __stdcall convention (the caller or the callee
// removes the arguments): the stack is sound afterwards in both cases.
bool CallTextFunction(FARPROC function, wchar_t* buffer, int capacity);

}  // namespace fw

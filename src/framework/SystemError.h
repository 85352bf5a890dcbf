// The system's own texts for its error codes.
#pragma once

#include <windows.h>
#include <string>

namespace fw {

// The system's message for `error` in the user's default language, without
// the line break the system puts at its end; empty when it has none.
std::wstring SystemErrorText(DWORD error);

}  // namespace fw

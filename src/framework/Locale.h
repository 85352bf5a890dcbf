// What the system knows of languages.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

// The system's name for a language (that of its locale with the default
// sort order); empty when the system does not know it.
std::wstring SystemLanguageName(WORD language);

}  // namespace fw

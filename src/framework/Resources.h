// Strings of a module's string tables, read block by block in one language.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

// True when `module` has the string table block that holds `id` in
// `language`.
bool HasStringBlock(HMODULE module, UINT id, WORD language);
// The entry `id` of that block, empty for an empty entry. False when the
// block cannot be found or loaded; the system's error is then the last error
// and `text` is as it was.
bool ReadStringEntry(HMODULE module, UINT id, WORD language, std::wstring& text);

}  // namespace fw

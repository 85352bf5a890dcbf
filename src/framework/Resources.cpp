#include "framework/Resources.h"

namespace fw {
namespace {

// A string table block holds sixteen entries; block n + 1 those from 16 n.
constexpr UINT kStringsPerBlock = 16;

HRSRC FindStringBlock(HMODULE module, UINT id, WORD language) {
    return ::FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / kStringsPerBlock + 1), language);
}

}  // namespace

bool HasStringBlock(HMODULE module, UINT id, WORD language) { return FindStringBlock(module, id, language) != nullptr; }

bool ReadStringEntry(HMODULE module, UINT id, WORD language, std::wstring& text) {
    const HRSRC block = FindStringBlock(module, id, language);
    const HGLOBAL loaded = block ? ::LoadResource(module, block) : nullptr;
    const WCHAR* entry = loaded ? static_cast<const WCHAR*>(::LockResource(loaded)) : nullptr;
    if (!entry) return false;
    // Each entry is its 16-bit length followed by its characters.
    for (UINT skip = id % kStringsPerBlock; skip > 0; --skip) entry += 1 + *entry;
    text.assign(entry + 1, *entry);
    return true;
}

}  // namespace fw

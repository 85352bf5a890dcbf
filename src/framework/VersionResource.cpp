#include "framework/VersionResource.h"

#include <algorithm>
#include <cstring>

namespace fw {
namespace {

// A node of a version resource: WORD length (of the whole node, children
// included), WORD value length, WORD type, its key (NUL-terminated UTF-16),
// its value and its children, each starting on a 32-bit boundary.
struct VersionNode {
    std::wstring key;
    const BYTE* value = nullptr;
    size_t valueBytes = 0;
    const BYTE* children = nullptr;
    const BYTE* end = nullptr;
};

constexpr size_t kNodeHeaderBytes = 3 * sizeof(WORD);
constexpr WORD kTextValue = 1;

const BYTE* Aligned(const BYTE* at, const BYTE* base) {
    return base + ((static_cast<size_t>(at - base) + 3) & ~static_cast<size_t>(3));
}

// The node that starts at `at` and lies within `end`; false when it does not.
bool ReadNode(const BYTE* base, const BYTE* at, const BYTE* end, VersionNode& node) {
    if (end - at < static_cast<ptrdiff_t>(kNodeHeaderBytes)) return false;
    WORD header[3];
    std::memcpy(header, at, sizeof(header));
    if (header[0] < kNodeHeaderBytes || header[0] > end - at) return false;
    node.end = at + header[0];
    const BYTE* key = at + kNodeHeaderBytes;
    node.key.clear();
    for (; key + sizeof(WCHAR) <= node.end; key += sizeof(WCHAR)) {
        WCHAR c;
        std::memcpy(&c, key, sizeof(c));
        if (c == L'\0') break;
        node.key += c;
    }
    if (key + sizeof(WCHAR) > node.end) return false;
    node.value = std::min(Aligned(key + sizeof(WCHAR), base), node.end);
    node.valueBytes = std::min<size_t>(header[2] == kTextValue ? header[1] * sizeof(WCHAR) : header[1],
                                       static_cast<size_t>(node.end - node.value));
    node.children = std::min(Aligned(node.value + node.valueBytes, base), node.end);
    return true;
}

// The child of `parent` named `key`; false when it has none.
bool FindChild(const BYTE* base, const VersionNode& parent, const wchar_t* key, VersionNode& child) {
    for (const BYTE* at = parent.children; ReadNode(base, at, parent.end, child); at = Aligned(child.end, base)) {
        if (key == nullptr || child.key == key) return true;
    }
    return false;
}

std::wstring TextValue(const VersionNode& node) {
    std::wstring text(node.valueBytes / sizeof(WCHAR), L'\0');
    if (!text.empty()) std::memcpy(&text[0], node.value, text.size() * sizeof(WCHAR));
    return text.substr(0, text.find(L'\0'));
}

}  // namespace

bool ReadProgramVersion(CProgramVersion& version) {
    const HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    const HGLOBAL loaded = found ? ::LoadResource(nullptr, found) : nullptr;
    const BYTE* base = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
    VersionNode root;
    if (!base || !ReadNode(base, base, base + ::SizeofResource(nullptr, found), root)) return false;
    VS_FIXEDFILEINFO fixed;
    if (root.valueBytes < sizeof(fixed)) return false;
    std::memcpy(&fixed, root.value, sizeof(fixed));
    if (fixed.dwSignature != VS_FFI_SIGNATURE) return false;
    version.fileVersion[0] = HIWORD(fixed.dwFileVersionMS);
    version.fileVersion[1] = LOWORD(fixed.dwFileVersionMS);
    version.fileVersion[2] = HIWORD(fixed.dwFileVersionLS);
    version.fileVersion[3] = LOWORD(fixed.dwFileVersionLS);
    // StringFileInfo, its first table, and the value in it.
    VersionNode strings, table, value;
    if (FindChild(base, root, L"StringFileInfo", strings) && FindChild(base, strings, nullptr, table) &&
        FindChild(base, table, L"InternalName", value)) {
        version.internalName = TextValue(value);
    }
    return true;
}

}  // namespace fw

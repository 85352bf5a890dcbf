/*
 * Provides ASCII-only upper-casing and case-insensitive comparison, white-space trimming, tests
 * for absolute drive and share paths, and the launcher's own path and directory. Nothing here
 * folds letters outside a-z, so comparisons ignore locale. LauncherDirectory builds on
 * LauncherPath.
 */
#include "app/SetupStrings.h"

#include <cwctype>

#include "app/Globals.h"
#include "framework/Module.h"
#include "framework/Path.h"

namespace setup {

namespace {
// Only a-z are shifted by a fixed offset, so 'q' becomes 'Q' and any non-ASCII letter stays as it
// is.
wchar_t UpperAsciiChar(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }
}  // namespace

std::wstring UpperAscii(std::wstring text) {
    for (wchar_t& c : text) c = UpperAsciiChar(c);
    return text;
}

bool EqualsNoCaseAscii(const std::wstring& a, const std::wstring& b) {
    // Folding maps one character to one character, so texts of different lengths can never compare
    // equal.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i])) return false;
    }
    return true;
}

std::wstring TrimWhiteSpace(std::wstring text) {
    size_t end = text.size();
    while (end > 0 && std::iswspace(text[end - 1])) --end;
    text.erase(end);
    size_t begin = 0;
    while (begin < text.size() && std::iswspace(text[begin])) ++begin;
    text.erase(0, begin);
    return text;
}

bool IsAbsolutePath(const std::wstring& path) {
    const auto isLetter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
    if (path.size() >= 3 && isLetter(path[0]) && path[1] == L':' && path[2] == L'\\') return true;
    // On a text shorter than two characters the comparison fails, so "\" is refused here.
    if (path.compare(0, 2, L"\\\\") != 0) return false;
    // \\server\share: two names, neither empty, the server no namespace.
    const size_t serverEnd = path.find(L'\\', 2);
    // A backslash right at index 2 means an empty server name, as in "\\\share".
    if (serverEnd == std::wstring::npos || serverEnd == 2) return false;
    const std::wstring server = path.substr(2, serverEnd - 2);
    if (server == L"." || server == L"?") return false;
    const size_t shareStart = serverEnd + 1;
    // The share must start with a character other than a backslash: "\\srv\" and "\\srv\\x" are
    // both refused.
    return shareStart < path.size() && path[shareStart] != L'\\';
}

std::wstring RootOfAbsolutePath(const std::wstring& path) {
    // Expects a path that IsAbsolutePath accepts; a drive path's root is its first three
    // characters, "C:\".
    if (path.compare(0, 2, L"\\\\") != 0) return path.substr(0, 3);
    // The first backslash after the server starts the share, and the next one ends it:
    // "\\srv\share\x" gives "\\srv\share\", while "\\srv\share" gets a backslash appended.
    const size_t shareEnd = path.find(L'\\', path.find(L'\\', 2) + 1);
    return shareEnd == std::wstring::npos ? path + L"\\" : path.substr(0, shareEnd + 1);
}

std::optional<std::wstring> LauncherPath(unsigned capacity) {
    std::wstring path = fw::ModuleFileName(capacity);
    if (path.empty()) {
        theLog.Log(L"Launcher path does not fit in a buffer of %d characters.", static_cast<int>(capacity));
        return std::nullopt;
    }
    return path;
}

std::optional<std::wstring> LauncherDirectory(unsigned capacity) {
    const std::optional<std::wstring> path = LauncherPath(capacity);
    if (!path) return std::nullopt;
    return fw::Dir(UpperAscii(*path));
}

}  // namespace setup

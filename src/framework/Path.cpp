#include "framework/Path.h"

#include <windows.h>

#include <vector>

namespace fw {

std::wstring Dir(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring BaseName(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring FolderOf(const std::wstring& path) {
    const std::wstring folder = Dir(path);
    // "C:" alone names the drive's current directory.
    return folder.size() == 2 && folder[1] == L':' ? folder + L"\\" : folder;
}

std::wstring FullPath(const std::wstring& path) {
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    // Where the size cannot be asked, the path comes back unchanged; the second call's count
    // excludes the terminator, so it must stay below length.
    if (length == 0) return path;
    std::vector<wchar_t> buffer(length, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), length, buffer.data(), nullptr);
    return written > 0 && written < length ? std::wstring(buffer.data(), written) : path;
}

size_t RootLength(const std::wstring& path) {
    if (path.size() >= 2 && path[1] == L':') return 2;
    if (path.compare(0, 2, L"\\\\") != 0) return 0;
    // A share names its server and itself; "\\?\" names a drive or a volume,
    // or "UNC" and a share.
    size_t at = 2;
    int names = 2;
    if (path.compare(2, 2, L"?\\") == 0) {
        at = 4;
        names = path.compare(4, 4, L"UNC\\") == 0 ? 3 : 1;
    }
    // Example: \\srv\share\x skips two names and returns 11, the length of \\srv\share;
    // \\srv\share alone returns its whole length, and \\srv returns 0.
    while (names-- > 0) {
        at = path.find(L'\\', at);
        if (at == std::wstring::npos) return names == 0 ? path.size() : 0;
        ++at;
    }
    return at - 1;
}

std::wstring Join(const std::wstring& directory, const std::wstring& name) { return directory + L"\\" + name; }

}  // namespace fw

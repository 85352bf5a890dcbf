#include "framework/Path.h"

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

std::wstring Join(const std::wstring& directory, const std::wstring& name) { return directory + L"\\" + name; }

}  // namespace fw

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

std::wstring Join(const std::wstring& directory, const std::wstring& name) { return directory + L"\\" + name; }

}  // namespace fw

#include "framework/Module.h"

#include <windows.h>
#include <vector>

namespace fw {

std::wstring ModuleFileName(unsigned capacity) {
    std::vector<wchar_t> buffer(capacity + 1, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), capacity);
    // A path that fills the whole buffer has been cut by the system.
    if (length == 0 || length >= capacity) return std::wstring();
    return std::wstring(buffer.data(), length);
}

}  // namespace fw

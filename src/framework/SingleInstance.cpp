#include "framework/SingleInstance.h"

#include <vector>

namespace fw {
namespace {

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The uppermost visible top-level window of `processId`, or null. Windows
// are listed from the top of the z-order down, and an owned window lies
// above its owner: a message box comes before the dialog it belongs to.
HWND UppermostWindowOf(DWORD processId) {
    std::vector<HWND> windows;
    ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == processId && ::IsWindowVisible(window)) return window;
    }
    return nullptr;
}

}  // namespace

CSingleInstance::CSingleInstance(const std::wstring& name) : m_strSectionName(name + L".process") {
    m_mutex.Reset(::CreateMutexW(nullptr, FALSE, name.c_str()));
    if (!m_mutex) return;
    const DWORD waited = ::WaitForSingleObject(m_mutex.Get(), 0);
    m_bHeld = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    m_bFirst = m_bHeld || waited != WAIT_TIMEOUT;
    if (m_bHeld) PublishProcessId();
}

CSingleInstance::~CSingleInstance() {
    if (m_bHeld) ::ReleaseMutex(m_mutex.Get());
}

void CSingleInstance::PublishProcessId() {
    m_section.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD),
                                         m_strSectionName.c_str()));
    if (!m_section) return;
    const UniqueMappedView view(::MapViewOfFile(m_section.Get(), FILE_MAP_WRITE, 0, 0, sizeof(DWORD)));
    if (view) *static_cast<DWORD*>(view.Get()) = ::GetCurrentProcessId();
}

DWORD CSingleInstance::PublishedProcessId() const {
    const UniqueKernelHandle section(::OpenFileMappingW(FILE_MAP_READ, FALSE, m_strSectionName.c_str()));
    if (!section) return 0;
    const UniqueMappedView view(::MapViewOfFile(section.Get(), FILE_MAP_READ, 0, 0, sizeof(DWORD)));
    return view ? *static_cast<const DWORD*>(view.Get()) : 0;
}

bool CSingleInstance::ActivateFirst() const {
    const DWORD holder = PublishedProcessId();
    if (holder == 0 || holder == ::GetCurrentProcessId()) return false;
    const HWND window = UppermostWindowOf(holder);
    if (!window) return false;
    if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
    return ::SetForegroundWindow(window) != FALSE;
}

}  // namespace fw

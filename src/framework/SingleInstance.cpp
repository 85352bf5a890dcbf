#include "framework/SingleInstance.h"

#include <vector>

#include "framework/Library.h"

namespace fw {
namespace {

constexpr wchar_t kSessionPrefix[] = L"Local\\";

const NamespaceCalls kSystemCalls = {
    &::CreateBoundaryDescriptorW,
    &::AddSIDToBoundaryDescriptor,
    LoadedSystemFunction<decltype(&::AddIntegrityLabelToBoundaryDescriptor)>(L"kernel32.dll",
                                                                             "AddIntegrityLabelToBoundaryDescriptor"),
    &::DeleteBoundaryDescriptor,
    &::CreatePrivateNamespaceW,
    &::OpenPrivateNamespaceW,
    &::ClosePrivateNamespace};
const NamespaceCalls* g_calls = &kSystemCalls;

// The label of the High integrity level (S-1-16-12288), which elevated
// processes run at.
const SID kHighLabel = {SID_REVISION, 1, SECURITY_MANDATORY_LABEL_AUTHORITY, {SECURITY_MANDATORY_HIGH_RID}};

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

void SetNamespaceCalls(const NamespaceCalls* calls) { g_calls = calls ? calls : &kSystemCalls; }

void BoundaryDescriptorTraits::Close(Type h) { g_calls->deleteBoundary(h); }
void PrivateNamespaceTraits::Close(Type h) { g_calls->closeNamespace(h, 0); }

CSingleInstance::CSingleInstance(const std::wstring& name) {
    const std::wstring mutexName = NamespacePrefix(name) + name;
    m_strSectionName = mutexName + L".process";
    m_mutex.Reset(::CreateMutexW(nullptr, FALSE, mutexName.c_str()));
    if (!m_mutex) return;
    const DWORD waited = ::WaitForSingleObject(m_mutex.Get(), 0);
    m_bHeld = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    m_bFirst = m_bHeld || waited != WAIT_TIMEOUT;
    if (m_bHeld) PublishProcessId();
}

CSingleInstance::~CSingleInstance() {
    if (m_bHeld) ::ReleaseMutex(m_mutex.Get());
}

std::wstring CSingleInstance::NamespacePrefix(const std::wstring& name) {
    // Wine has no boundary descriptors, and ends the process when one is
    // given a SID: no SID is added to a boundary the system did not make.
    m_boundary.Reset(g_calls->createBoundary(name.c_str(), 0));
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(administrators);
    if (!m_boundary || !::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) {
        return kSessionPrefix;
    }
    // Adding a SID or a label may move the descriptor.
    HANDLE boundary = m_boundary.Release();
    const bool added = g_calls->addSid(&boundary, administrators) &&
                       (!g_calls->addLabel || g_calls->addLabel(&boundary, const_cast<SID*>(&kHighLabel)));
    m_boundary.Reset(boundary);
    if (!added) return kSessionPrefix;
    m_namespace.Reset(g_calls->createNamespace(nullptr, boundary, name.c_str()));
    if (!m_namespace && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        m_namespace.Reset(g_calls->openNamespace(boundary, name.c_str()));
    }
    return m_namespace ? name + L"\\" : kSessionPrefix;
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

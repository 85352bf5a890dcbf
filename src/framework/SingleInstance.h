// One run of a program at a time.
#pragma once

#include <windows.h>
#include <string>

#include "framework/Handles.h"

namespace fw {

// The system's calls for private namespaces, through one replaceable table:
// a test sees what a boundary is given where the system has none (Wine).
struct NamespaceCalls {
    decltype(&::CreateBoundaryDescriptorW) createBoundary;
    decltype(&::AddSIDToBoundaryDescriptor) addSid;
    // Null where the system lacks it (before Windows 7).
    decltype(&::AddIntegrityLabelToBoundaryDescriptor) addLabel;
    decltype(&::DeleteBoundaryDescriptor) deleteBoundary;
    decltype(&::CreatePrivateNamespaceW) createNamespace;
    decltype(&::OpenPrivateNamespaceW) openNamespace;
    decltype(&::ClosePrivateNamespace) closeNamespace;
};
// Installs calls; null restores the system's.
void SetNamespaceCalls(const NamespaceCalls* calls);

// Takes a named mutex, held while the object lives. The holder also
// publishes its process id in a small named section beside the mutex, so
// that a later start can find the holder's windows whatever its program file
// is called and wherever it lies. Both live in a private namespace whose
// boundary holds the Administrators SID and, where the system has labels for
// boundaries, the High integrity label, so that a process without
// administrator rights, or not elevated, cannot take their names first;
// where the system has no private namespaces (Wine), in the session's
// namespace ("Local\...").
class CSingleInstance {
public:
    // `name` names the mutex and the namespace, without a prefix.
    explicit CSingleInstance(const std::wstring& name);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when this process holds the mutex, also when an earlier holder
    // ended without letting it go; false when another running process holds
    // it. When the mutex cannot be had at all, the run goes on: a broken
    // lock never stops the program.
    bool IsFirst() const { return m_bFirst; }
    // Brings the holder's uppermost visible window to the front: its dialog,
    // or a message box open over it. False when the holder shows none.
    bool ActivateFirst() const;

private:
    // The prefix of the objects' names: the private namespace's, or
    // "Local\" where there is none.
    std::wstring NamespacePrefix(const std::wstring& name);
    void PublishProcessId();
    DWORD PublishedProcessId() const;

    UniqueBoundaryDescriptor m_boundary;
    UniquePrivateNamespace m_namespace;
    std::wstring m_strSectionName;
    UniqueKernelHandle m_mutex;
    UniqueKernelHandle m_section;
    bool m_bHeld = false;
    bool m_bFirst = true;
};

}  // namespace fw

// One run of a program at a time in the user's session.
#pragma once

#include <windows.h>
#include <string>

#include "framework/Handles.h"

namespace fw {

// Takes a named mutex of the session's namespace ("Local\..."), held while
// the object lives. The holder also publishes its process id in a small
// named section beside the mutex, so that a later start can find the
// holder's windows whatever its program file is called and wherever it lies.
class CSingleInstance {
public:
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
    void PublishProcessId();
    DWORD PublishedProcessId() const;

    std::wstring m_strSectionName;
    UniqueKernelHandle m_mutex;
    UniqueKernelHandle m_section;
    bool m_bHeld = false;
    bool m_bFirst = true;
};

}  // namespace fw

// The setup log c:\setup.log: one line of 8-bit text per call.
#pragma once

#include <windows.h>

#include "framework/TextFile.h"
#include "framework/Trace.h"

class CSetupLog : public fw::CTextFile, public fw::ITraceSink {
public:
    CSetupLog() = default;
    ~CSetupLog() override;

    // Removes whatever is named c:\setup.log (a folder excepted, which
    // leaves the run without a log), creates the file anew, readable by
    // Users and changeable by SYSTEM and Administrators alone, and keeps it
    // to this process while it is open. TRUE when the log is open (also when
    // it already was).
    BOOL OpenLog();
    // Formats one line (wide printf conventions) and writes it with CR LF,
    // handed to the system at once (nothing waits in a buffer across lines).
    // Characters above U+00FF are written as '?'. Does nothing while closed.
    void Log(const wchar_t* format, ...);
    // The lower layers' progress lines go to the log as they are.
    void TraceLine(const std::wstring& line) override;
    // Flushes and closes the file; the program's exit does this.
    void CloseLog();

    bool m_bOpen = false;
};

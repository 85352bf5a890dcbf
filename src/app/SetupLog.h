// The setup log, c:\setup.log unless the command line names another file:
// one line of 8-bit text per call.
#pragma once

#include <windows.h>

#include <string>

#include "app/Locations.h"
#include "framework/TextFile.h"
#include "framework/Trace.h"

class CSetupLog : public fw::CTextFile, public fw::ITraceSink {
public:
    CSetupLog() = default;
    ~CSetupLog() override;

    // Removes whatever is named `path` (an absolute path) at once, also
    // while someone holds it open with delete sharing (a folder excepted),
    // makes the folders missing on the way, creates the file anew, readable
    // by Users and changeable by SYSTEM and Administrators alone, and keeps
    // it to this process while it is open. Where that cannot be done (the
    // old file is held open without delete sharing, say), the old entry is
    // left alone and the log is setup.log in the TEMP folder, made by the
    // same rules, whose first line names `path` and the system's error.
    // TRUE when the log is open (also when it already was).
    BOOL OpenLog(const std::wstring& path = locations::kLogPath);
    // Formats one line (wide printf conventions) and writes it with CR LF,
    // handed to the system at once (nothing waits in a buffer across lines).
    // Characters above U+00FF are written as '?'. Does nothing while closed.
    void Log(const wchar_t* format, ...);
    // The lower layers' progress lines go to the log as they are.
    void TraceLine(const std::wstring& line) override;
    // Flushes and closes the file; the program's exit does this.
    void CloseLog();

    bool m_bOpen = false;

private:
    // Creates the log `path` as OpenLog says, holding the folders from
    // `root` (trusted as it stands) down; false, with the system's error in
    // `error`, when it could not.
    bool CreateAfresh(const std::wstring& root, const std::wstring& path, DWORD& error);
};

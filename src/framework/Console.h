// Lines of text to a console program's standard output or error, which read
// the same on a console and through a pipe or a file.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

class CConsoleStream {
public:
    // STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
    explicit CConsoleStream(DWORD standardHandle);

    // Writes the line and CR LF: through the console's own wide write when
    // the handle is a console, as UTF-8 bytes otherwise. False when not all
    // of it was written.
    bool WriteLine(const std::wstring& line) const;

private:
    HANDLE m_handle;  // the process's own; not closed here
    bool m_bConsole;
};

}  // namespace fw

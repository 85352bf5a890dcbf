// A buffered text file on the C runtime's stream layer: opened through the
// system (so that a failure carries its system error), then read or written
// in text mode, one byte per character.
#pragma once

#include <string>
#include <vector>

#include "framework/FileError.h"
#include "framework/Handles.h"
#include "framework/Security.h"

namespace fw {

class CTextFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        // Create a new file; fails when anything of that name exists, a
        // link included, so that nothing is ever written through an entry
        // someone else put there.
        modeCreateNew = 0x1000,
    };

    CTextFile() = default;
    virtual ~CTextFile() = default;
    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;

    // modeRead opens an existing file for reading, shared with readers and
    // writers. modeCreateNew | modeWrite creates the file, with `security`
    // when one is given, and keeps it to this process alone while it is
    // open. On failure the file stays closed and `error` (when given)
    // describes why.
    bool Open(const std::wstring& path, unsigned flags, CFileError* error = nullptr,
              const CSecurityDescriptor* security = nullptr);
    bool IsOpen() const { return m_file.IsValid(); }
    void Close();

    // Reads the next line without its line end, each byte as one character
    // (U+0000 to U+00FF). Answers false at the end of the file.
    bool ReadLine(std::wstring& line);

    // Writes bytes as they are (text mode turns "\n" into CR LF) and answers
    // whether all of them were written.
    bool WriteBytes(const std::string& bytes);
    // Writes `line` one byte per character, as ReadLine reads it (what one
    // byte cannot hold becomes '?'), and the line end.
    bool WriteLine(const std::wstring& line);
    // Hands what is buffered to the system, which keeps it should the
    // process end by force; not a write through to the disk.
    bool Flush();

protected:
    // Where the file reaches the system: CreateFileW's own arguments.
    virtual HANDLE CreateHandle(const std::wstring& path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                                DWORD disposition, DWORD flagsAndAttributes);

private:
    UniqueStdioFile m_file;
};

// All lines of the text file `path`, read as ReadLine reads them. False when
// it cannot be opened; `error` (when given) says why.
bool ReadTextLines(const std::wstring& path, std::vector<std::wstring>& lines, CFileError* error = nullptr);

}  // namespace fw

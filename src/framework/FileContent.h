// A file's whole content: read at once, and written anew in a held folder
// without ever being left half-written or written through another entry.
#pragma once

#include <string>

#include "framework/Failure.h"
#include "framework/HeldFolder.h"

namespace fw {

// Reads the open file into `bytes`; false when it cannot be read or is
// larger than `largest` bytes.
bool ReadWholeFile(HANDLE file, unsigned long long largest, std::string& bytes);
// The same for the file at `path`, opened shared with readers and writers;
// false also when it cannot be opened.
bool ReadWholeFile(const std::wstring& path, unsigned long long largest, std::string& bytes);

// A file written anew into a held folder in place of the entry `name`. It
// is made with CREATE_NEW (under a temporary name beside `name` when an
// entry of that name is to be replaced), written through its own handle and,
// on Commit, renamed over `name` through that handle: an entry that stood
// there goes as a name, and what it shares with other names (a hard link's
// content, a link's target) is never written. Until it is committed it is
// deleted again, through its handle, when the object goes.
class CNewFile {
public:
    CNewFile(const CHeldFolder& folder, std::wstring name) : m_folder(folder), m_strName(std::move(name)) {}
    ~CNewFile();
    CNewFile(const CNewFile&) = delete;
    CNewFile& operator=(const CNewFile&) = delete;

    // Makes the file under `name` (failing with ERROR_ALREADY_EXISTS when
    // anything of that name stands there) or, `replacing` it, under a fresh
    // temporary name. `access` is asked besides writing, attributes and
    // deletion. False with the system's error as the last error.
    bool Create(bool replacing, DWORD attributes, ACCESS_MASK access = 0);
    // Writes all bytes; false with the system's error as the last error.
    bool Write(const char* bytes, size_t size);
    // Gives the file its name (renaming it over `name` when it was made
    // under a temporary one); it stays from then on.
    bool Commit();

    HANDLE Handle() const { return m_file.Get(); }
    // Its path while it is written, for failure lines.
    std::wstring Path() const { return m_folder.PathOf(m_strCreated); }

private:
    const CHeldFolder& m_folder;
    std::wstring m_strName;
    std::wstring m_strCreated;
    UniqueFileHandle m_file;
    bool m_bKept = false;
};

// Replaces the content of the file `name` in the held folder. The new content
// goes to a new file beside it (see CNewFile) that takes over the file's
// hidden, system and not-indexed attributes and its owner, group and DACL,
// and is then renamed over it: the file is either as it was or wholly new,
// and other names of the old file (hard links) keep the old content. A
// read-only file is refused. False, with what failed in `failure`, when the
// file stays as it was.
bool ReplaceFileContent(const CHeldFolder& folder, const std::wstring& name, const std::string& bytes,
                        CFailure& failure);

}  // namespace fw

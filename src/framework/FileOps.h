// Single-file operations on paths.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

// True when the file can be opened with no access rights asked, shared for
// reading: a file that another process holds without read sharing counts as
// missing too.
bool FileCanBeOpened(const std::wstring& path);
// Deletes a file; true when it was deleted.
bool DeleteOneFile(const std::wstring& path);

// What the system knows of one file or folder, opened as itself even when it
// is a link.
struct CFileFacts {
    DWORD attributes;
    DWORD links;  // the number of names (hard links) the file has
};
// False when nothing can be opened at `path`.
bool ReadFileFacts(const std::wstring& path, CFileFacts& facts);

}  // namespace fw

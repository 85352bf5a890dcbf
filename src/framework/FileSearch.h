// A directory search: the entries that match a path or a pattern such as
// "C:\dir\*.*", one at a time, in the order the system returns them.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "framework/Handles.h"

namespace fw {

class CFileSearch {
public:
    // Starts the search; true when at least one entry matched, which is then
    // the current entry. The directory part of `pattern` (up to its last
    // backslash) prefixes each entry's full path.
    bool Start(const std::wstring& pattern);
    // Moves to the next entry; false when there is none (the search is closed).
    bool Next();
    void Close() { m_handle.Reset(); }

    // True when `path` (an exact path or a pattern) matches any entry.
    static bool Exists(const std::wstring& path);

    std::wstring Name() const { return m_data.cFileName; }
    std::wstring FullPath() const;
    DWORD Attributes() const { return m_data.dwFileAttributes; }
    bool IsDirectory() const { return (m_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsDots() const;

private:
    UniqueFindHandle m_handle;
    WIN32_FIND_DATAW m_data{};
    std::wstring m_strRoot;
};

// One entry of a directory: its name and its attributes as the search
// reports them (a link's own, never its target's).
struct CDirectoryEntry {
    std::wstring name;
    DWORD attributes;

    bool IsDirectory() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsReparsePoint() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

// What the directory walks learn about the file system, through one
// replaceable service: the system's search by default, so that tests can
// feed entries the system under test cannot make (a junction, for one).
class IDirectoryListing {
public:
    using Visitor = std::function<bool(const CDirectoryEntry&)>;
    virtual ~IDirectoryListing() = default;
    // Calls `visit` for every entry of `directory` but "." and "..", in the
    // order the system returns them, while it answers true; the search
    // stays open meanwhile. False when `visit` stopped it.
    virtual bool ForEachEntry(const std::wstring& directory, const Visitor& visit) = 0;
    // The attributes of `path` itself (a link's own); INVALID_FILE_ATTRIBUTES
    // when nothing can be found there.
    virtual DWORD Attributes(const std::wstring& path) = 0;
};

// Installs a listing; null restores the system's.
void SetDirectoryListing(IDirectoryListing* listing);
IDirectoryListing& DirectoryListing();

}  // namespace fw

// Single-file operations.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

// True when the file can be opened with no access rights asked, shared for
// reading: a file that another process holds without read sharing counts as
// missing too.
bool FileCanBeOpened(const std::wstring& path);

// How the entry of a name is removed as itself, by its attributes.
enum class EntryRemoval {
    Nothing,        // there is no entry
    DeleteName,     // a file, a hard link or a link to a file: the name goes,
                    // the other names of a hard link and a link's target stay
    RemoveLink,     // a link to a folder (a reparse point): the link goes, the
                    // folder it points to stays
    KeepFolder,     // a real folder: kept, with everything in it
};
EntryRemoval RemovalOf(DWORD attributes);

class CHeldFolder;
// Frees the name `name` in the held `folder` at once: the entry there is
// removed as itself (see EntryRemoval), through its own handle, also while
// others hold it open with delete sharing. Where the system has no POSIX
// delete, the entry is first renamed aside to a name of its own in the
// folder, which goes when its last holder lets go. True when the name is
// free; otherwise the last error tells why (ERROR_SHARING_VIOLATION: held
// open without delete sharing; ERROR_ALREADY_EXISTS: a real folder).
bool FreeName(const CHeldFolder& folder, const std::wstring& name);

}  // namespace fw

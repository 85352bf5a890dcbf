// Single-file operations on paths.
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
// Removes the entry named `path` as itself (see EntryRemoval), through its
// own handle in its folder; true when nothing of that name is left.
bool RemoveEntryItself(const std::wstring& path);

}  // namespace fw

// Paths in Windows form, taken apart and put together at their backslashes.
#pragma once

#include <string>

namespace fw {

// The text before the last backslash; empty when there is none.
std::wstring Dir(const std::wstring& path);
// The text after the last backslash; the whole path when there is none.
std::wstring BaseName(const std::wstring& path);
// `directory` and `name` with one backslash between them (also when the
// directory ends with one: the doubled separator is harmless to the system).
std::wstring Join(const std::wstring& directory, const std::wstring& name);
// The folder that holds `path`, in a form the system opens as that folder:
// Dir, but the root of the drive ("C:\") for an entry at the root of a drive.
std::wstring FolderOf(const std::wstring& path);
// The full path of `path` as the system completes it from the current drive
// and directory, "." and ".." resolved; `path` itself when it cannot.
std::wstring FullPath(const std::wstring& path);
// The length of the name of the volume root that the full `path` starts
// with, without its backslash: "C:", "\\server\share", "\\?\Volume{...}",
// "\\?\UNC\server\share"; 0 when it starts with none (a relative path).
size_t RootLength(const std::wstring& path);

}  // namespace fw

// Copying, deleting, creating and re-attributing directory trees on the local
// file system. Paths are in Windows form with backslash separators. Every
// walk holds each folder open as itself while it works in it (see
// framework/HeldFolder.h) and reaches each entry through that folder's
// handle. A link (junction, symbolic link, any reparse point) is an entry of
// its own: no operation descends into it or touches its target. No walk
// goes deeper than kDeepestFolder folders below the folder it is given.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Failure.h"
#include "framework/HeldFolder.h"
#include "framework/Security.h"

class CDirectoryTools {
public:
    // How many folders below the one it is given a walk goes down at most:
    // far beyond any real tree, and near enough that a tree someone made
    // deeper is no burden. A deeper folder is a failure of the walk, with
    // kTooDeep (the system's error for a path beyond what it takes: "The
    // filename or extension is too long").
    static constexpr unsigned kDeepestFolder = 64;
    static constexpr DWORD kTooDeep = ERROR_FILENAME_EXCED_RANGE;

    CDirectoryTools() = default;
    virtual ~CDirectoryTools() = default;

    // Copies every entry below `source` into `target`, creating `target` and
    // its missing parents first. Existing files are replaced by new ones
    // (never written through: other names of a hard link keep their
    // content), files that the source does not have stay. Stops at the first
    // entry that fails (a folder too deep among them) and keeps what was
    // copied so far. Logs one line per directory copied. A link, as the
    // source, below it or in the target, is not copied through: the copy
    // stops there.
    bool CopyTree(const std::wstring& source, const std::wstring& target);
    // The same, telling in `failure` what stopped the copy when it stopped.
    bool CopyTree(const std::wstring& source, const std::wstring& target, fw::CFailure& failure);
    // The same into a folder the caller holds; its path names it in the log.
    bool CopyTree(const std::wstring& source, const fw::CHeldFolder& target, fw::CFailure& failure);
    // Removes `directory` with everything below it; stops at the first entry
    // that cannot be removed (a read-only file, for one, or a folder too
    // deep). A link is removed as itself.
    bool DeleteTree(const std::wstring& directory);
    // The text after the last backslash; the whole path when there is none.
    std::wstring LastComponent(const std::wstring& path) const;

    // Creates the directory and any missing parents; true when something
    // exists at `path` afterwards.
    static bool CreatePath(const std::wstring& path);
    // Gives every file below `directory` the archive attribute alone (which
    // clears read-only, hidden and system); directories and links keep
    // theirs, and so does a file with more than one name (a hard link, whose
    // other names may lie anywhere), and so do files in folders too deep.
    static void ArchiveTree(const std::wstring& directory);
    static void ArchiveTree(const fw::CHeldFolder& directory);
    // Removes whatever stands at `path`: a link as itself, a file or a folder
    // tree also when read-only (but a read-only file with another name, a
    // hard link, keeps it). No file's attributes change anywhere else. True
    // when nothing stands there after; otherwise the last error is what kept
    // it.
    static bool RemovePath(const std::wstring& path);
    // Creates the folder `path` with `security`; false (with the system's
    // error as the last error) when anything stands there already, even a
    // folder that appeared a moment ago.
    static bool CreateFreshFolder(const std::wstring& path, const fw::CSecurityDescriptor& security);
    // Copies one file over an existing one as CopyTree does, taking the
    // source's attributes and last-write time; an existing read-only or
    // hidden target is refused (ERROR_ACCESS_DENIED).
    static bool CopyOneFile(const std::wstring& source, const std::wstring& target);
    // The text before the last backslash; empty when there is none.
    static std::wstring ParentPath(const std::wstring& path);
};

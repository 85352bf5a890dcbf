#include "fsutil/DirectoryTools.h"

#include <windows.h>

#include <exception>

#include "framework/FileError.h"
#include "framework/FileOps.h"
#include "framework/FileSearch.h"
#include "framework/Path.h"
#include "framework/Trace.h"

namespace {

// The walks learn about entries through the listing service, so that a link
// is known by its own attributes wherever it is met.
fw::IDirectoryListing& Listing() { return fw::DirectoryListing(); }

bool Exists(const std::wstring& path) { return Listing().Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A link (a junction, a symbolic link) is removed as itself; its target is
// never touched.
bool RemoveLink(const std::wstring& path, DWORD attributes) { return fw::RemoveEntryItself(path, attributes); }

// ERROR_REPARSE_POINT_ENCOUNTERED, which MinGW's headers lack.
constexpr DWORD kReparsePointEncountered = 4395;

// The copy does not follow a link, wherever it meets one.
fw::CFailure LinkMet(const std::wstring& path) {
    return fw::CFailure::System(L"copy link", path, kReparsePointEncountered);
}

}  // namespace

bool CDirectoryTools::CopyTree(const std::wstring& source, const std::wstring& target) {
    fw::CFailure failure;
    return CopyTree(source, target, failure);
}

bool CDirectoryTools::CopyTree(const std::wstring& source, const std::wstring& target, fw::CFailure& failure) {
    // A failure thrown during the walk (out of memory, a file error of the
    // framework) ends the copy; the open searches close as the stack unwinds.
    try {
        return CopyEntries(source, target, failure);
    } catch (const std::exception&) {
        failure = fw::CFailure::System(L"copy (out of memory)", source, ERROR_NOT_ENOUGH_MEMORY);
        return false;
    } catch (const fw::CFileError& error) {
        failure = fw::CFailure::System(L"copy", error.FileName(), error.OsError());
        return false;
    }
}

bool CDirectoryTools::CopyEntries(const std::wstring& source, const std::wstring& target, fw::CFailure& failure) {
    fw::Trace(L"Copying %s in %s ...", source.c_str(), target.c_str());

    // What a link points to is nobody's to copy: the copy stops at a link.
    if (IsLink(Listing().Attributes(source))) {
        failure = LinkMet(source);
        return false;
    }
    // The target, in whatever form it exists, is taken as it is.
    if (!CreatePath(target)) {
        failure = fw::CFailure::System(L"create folder", target, ::GetLastError());
        return false;
    }

    return Listing().ForEachEntry(source, [&](const fw::CDirectoryEntry& entry) {
        const std::wstring from = fw::Join(source, entry.name);
        if (entry.IsReparsePoint()) {
            failure = LinkMet(from);
            return false;
        }
        const std::wstring to = fw::Join(target, entry.name);
        if (entry.IsDirectory()) return CopyEntries(from, to, failure);
        if (CopyOneFile(from, to)) return true;
        failure = fw::CFailure::System(L"copy", from, ::GetLastError());
        return false;
    });
}

bool CDirectoryTools::DeleteTree(const std::wstring& directory) { return DeleteTreeWith(directory, fw::DeleteOneFile); }

bool CDirectoryTools::DeleteTreeWith(const std::wstring& directory, FileDeleter deleteFile) {
    try {
        return DeleteEntries(directory, deleteFile);
    } catch (const std::exception&) {
        return false;
    } catch (const fw::CFileError&) {
        return false;
    }
}

bool CDirectoryTools::DeleteEntries(const std::wstring& directory, FileDeleter deleteFile) {
    const DWORD attributes = Listing().Attributes(directory);
    if (IsLink(attributes)) return RemoveLink(directory, attributes);

    const bool emptied = Listing().ForEachEntry(directory, [&](const fw::CDirectoryEntry& entry) {
        const std::wstring path = fw::Join(directory, entry.name);
        if (entry.IsReparsePoint()) return RemoveLink(path, entry.attributes);
        return entry.IsDirectory() ? DeleteEntries(path, deleteFile) : deleteFile(path);
    });
    // The search is closed by now, before its directory goes.
    return emptied && ::RemoveDirectoryW(directory.c_str()) != FALSE;
}

std::wstring CDirectoryTools::LastComponent(const std::wstring& path) const { return fw::BaseName(path); }

bool CDirectoryTools::CreatePath(const std::wstring& path) {
    if (Exists(path) || ::CreateDirectoryW(path.c_str(), nullptr)) return true;

    DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        // Make the parent first, then try once more. The recursion ends at
        // a path without a parent of its own; a retry that still finds no
        // path (the parent is a file, say) is a failure, not another round.
        const std::wstring parent = ParentPath(path);
        if (parent.empty() || parent == path || !CreatePath(parent)) return false;
        if (::CreateDirectoryW(path.c_str(), nullptr)) return true;
        error = ::GetLastError();
    }
    // A path given with a trailing backslash names the parent just made.
    return error == ERROR_ALREADY_EXISTS;
}

bool CDirectoryTools::CreateFreshFolder(const std::wstring& path, const fw::CSecurityDescriptor& security) {
    if (!security.IsValid()) {
        ::SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), security.Get(), FALSE};
    // Fails with ERROR_ALREADY_EXISTS when anything stands at the path.
    return ::CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

bool CDirectoryTools::RemovePath(const std::wstring& path) {
    const DWORD attributes = Listing().Attributes(path);
    if (IsLink(attributes)) {
        RemoveLink(path, attributes);
    } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // Whoever made the folder may have put hard links to anyone's files
        // in it: they are deleted by name, never re-attributed.
        DeleteTreeWith(path, fw::DeleteFileItself);
    } else if (attributes != INVALID_FILE_ATTRIBUTES) {
        fw::DeleteFileItself(path);
    }
    // What kept the entry stays the last error.
    const DWORD error = ::GetLastError();
    if (!Exists(path)) return true;
    ::SetLastError(error);
    return false;
}

void CDirectoryTools::ArchiveTree(const std::wstring& directory) {
    if (IsLink(Listing().Attributes(directory))) return;
    Listing().ForEachEntry(directory, [&](const fw::CDirectoryEntry& entry) {
        const std::wstring path = fw::Join(directory, entry.name);
        if (entry.IsReparsePoint()) return true;  // neither the link nor its target is changed
        if (entry.IsDirectory()) {
            ArchiveTree(path);
        } else {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
        }
        return true;
    });
}

bool CDirectoryTools::CopyOneFile(const std::wstring& source, const std::wstring& target) {
    return ::CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
}

std::wstring CDirectoryTools::ParentPath(const std::wstring& path) { return fw::Dir(path); }

#include "fsutil/DirectoryTools.h"

#include <windows.h>

#include <exception>
#include <vector>

#include "framework/FileContent.h"
#include "framework/FileError.h"
#include "framework/Path.h"
#include "framework/Trace.h"

namespace {

using fw::CHeldFolder;

// The copies move data through one buffer of this size.
constexpr size_t kCopyBufferBytes = 256 * 1024;
// What a copy takes over of its source's attributes.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What the walks learn by name goes through the listing service, so that
// tests can show what the system under test cannot make.
fw::IDirectoryListing& Listing() { return fw::DirectoryListing(); }

bool Exists(const std::wstring& path) { return Listing().Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether an entry opened as itself is a link is asked of its handle.
bool HandleIsLink(HANDLE entry) { return IsLink(fw::HandleFacts().Attributes(entry)); }

// The copy does not follow a link, wherever it meets one.
fw::CFailure LinkMet(const std::wstring& path) { return fw::CFailure::System(L"copy link", path, fw::kLinkMet); }

// Why a folder of the copy could not be held.
fw::CFailure FolderFailure(const wchar_t* operation, const CHeldFolder& folder) {
    if (folder.Error() == fw::kLinkMet) return LinkMet(folder.Path());
    return fw::CFailure::System(operation, folder.Path(), folder.Error());
}

// Whether a walk may go into a folder `depth` levels below the one it began
// in; when it may not, the last error says so.
bool WithinReach(unsigned depth) {
    if (depth <= CDirectoryTools::kDeepestFolder) return true;
    ::SetLastError(CDirectoryTools::kTooDeep);
    return false;
}

bool Stop(fw::CFailure& failure, fw::CFailure why) {
    failure = std::move(why);
    return false;
}

// Gives an open entry `attributes` and, when one is given, a last-write
// time; the other times stay as they are.
bool SetBasicInfo(HANDLE entry, DWORD attributes, LARGE_INTEGER lastWrite = LARGE_INTEGER{}) {
    FILE_BASIC_INFO basic{};
    basic.LastWriteTime = lastWrite;
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof(basic)) != FALSE;
}

// Whether the entry `name` of `folder` may be replaced by a copy: a plain
// file that is neither read-only nor hidden, as the system's file copy asks.
bool MayReplace(const CHeldFolder& folder, const std::wstring& name) {
    const fw::UniqueFileHandle existing = folder.Open(name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN);
    if (!existing) return false;
    const DWORD attributes = fw::HandleFacts().Attributes(existing.Get());
    if (IsLink(attributes)) {
        ::SetLastError(fw::kLinkMet);
        return false;
    }
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN))) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// Copies the open file `source` into `folder` as a new file named `name`,
// with the source's attributes and last-write time.
bool CopyFileInto(HANDLE source, const CHeldFolder& folder, const std::wstring& name, std::vector<char>& buffer) {
    FILE_BASIC_INFO original;
    if (!::GetFileInformationByHandleEx(source, FileBasicInfo, &original, sizeof(original))) return false;
    fw::CNewFile copy(folder, name);
    if (!copy.Create(false, FILE_ATTRIBUTE_NORMAL) &&
        (::GetLastError() != ERROR_ALREADY_EXISTS || !MayReplace(folder, name) ||
         !copy.Create(true, FILE_ATTRIBUTE_NORMAL))) {
        return false;
    }
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
        if (read == 0) break;
        if (!copy.Write(buffer.data(), read)) return false;
    }
    return copy.Commit() &&
           SetBasicInfo(copy.Handle(), original.FileAttributes & kCopiedAttributes, original.LastWriteTime);
}

// Copies what `from`, `depth` levels below the copy's source, holds into `to`.
bool CopyEntries(const CHeldFolder& from, const CHeldFolder& to, unsigned depth, std::vector<char>& buffer,
                 fw::CFailure& failure) {
    const bool copied = from.ForEachEntry([&](const fw::CDirectoryEntry& entry) {
        const std::wstring source = from.PathOf(entry.name);
        if (entry.IsReparsePoint()) return Stop(failure, LinkMet(source));
        if (entry.IsDirectory()) {
            if (!WithinReach(depth + 1)) return Stop(failure, fw::CFailure::System(L"copy", source, ::GetLastError()));
            fw::Trace(L"Copying %s in %s ...", source.c_str(), to.PathOf(entry.name).c_str());
            const CHeldFolder sourceFolder = from.Folder(entry.name, entry.attributes);
            if (!sourceFolder.IsHeld()) return Stop(failure, FolderFailure(L"copy", sourceFolder));
            const CHeldFolder targetFolder = to.Folder(entry.name, std::nullopt, 0, true);
            if (!targetFolder.IsHeld()) return Stop(failure, FolderFailure(L"create folder", targetFolder));
            return CopyEntries(sourceFolder, targetFolder, depth + 1, buffer, failure);
        }
        const fw::UniqueFileHandle file =
            from.Open(entry.name, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
        if (file && HandleIsLink(file.Get())) return Stop(failure, LinkMet(source));
        if (file && CopyFileInto(file.Get(), to, entry.name, buffer)) return true;
        const DWORD error = ::GetLastError();
        if (error == fw::kLinkMet) return Stop(failure, LinkMet(to.PathOf(entry.name)));
        return Stop(failure, fw::CFailure::System(L"copy", source, error));
    });
    if (!copied && failure.operation.empty()) {
        failure = fw::CFailure::System(L"list", from.Path(), ::GetLastError());
    }
    return copied;
}

// Copies what `source` holds into `target`, held by the caller or (null)
// made and held here at `targetPath`: nothing when there is no such folder;
// a link there is not copied through. A failure thrown during the walk (out
// of memory, a file error of the framework) ends it; the held folders close
// as the stack unwinds.
bool CopyFolder(const std::wstring& source, const std::wstring& targetPath, const CHeldFolder* target,
                fw::CFailure& failure) {
    try {
        fw::Trace(L"Copying %s in %s ...", source.c_str(), targetPath.c_str());
        CHeldFolder madeTarget;
        if (!target) {
            // The target, in whatever form it exists, is taken as it is.
            if (!CDirectoryTools::CreatePath(targetPath)) {
                return Stop(failure, fw::CFailure::System(L"create folder", targetPath, ::GetLastError()));
            }
            madeTarget = CHeldFolder::Itself(targetPath);
            if (!madeTarget.IsHeld()) return Stop(failure, FolderFailure(L"create folder", madeTarget));
            target = &madeTarget;
        }
        const CHeldFolder from = CHeldFolder::Itself(source);
        if (!from.IsHeld()) {
            const DWORD error = from.Error();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) return true;
            return Stop(failure, FolderFailure(L"copy", from));
        }
        std::vector<char> buffer(kCopyBufferBytes);
        return CopyEntries(from, *target, 0, buffer, failure);
    } catch (const std::exception&) {
        return Stop(failure, fw::CFailure::System(L"copy (out of memory)", source, ERROR_NOT_ENOUGH_MEMORY));
    } catch (const fw::CFileError& error) {
        return Stop(failure, fw::CFailure::System(L"copy", error.FileName(), error.OsError()));
    }
}

// Deletes the file `name` of `folder` through its own handle. With
// `clearReadOnly`, a read-only file loses that attribute first, but only
// when it has no other name: a hard link's other names, which may lie
// anywhere, keep their file's attributes, and such a file stays.
bool DeleteFileIn(const CHeldFolder& folder, const std::wstring& name, bool clearReadOnly) {
    const fw::UniqueFileHandle file = clearReadOnly
                                          ? folder.OpenToChange(name, DELETE)
                                          : folder.Open(name, DELETE | FILE_READ_ATTRIBUTES,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN);
    if (!file) return false;
    fw::CFileFacts facts{};
    if (clearReadOnly && fw::ReadFileFacts(file.Get(), facts) && (facts.attributes & FILE_ATTRIBUTE_READONLY) &&
        facts.links == 1 && !HandleIsLink(file.Get()) &&
        !SetBasicInfo(file.Get(), facts.attributes & ~FILE_ATTRIBUTE_READONLY)) {
        return false;
    }
    return fw::RemoveWhenClosed(file.Get());
}

// Removes the entry `name` of `folder`, `depth` levels below where the
// removal began, with everything below it; `listed` is what the listing (or
// its name) said of it. A link goes as itself.
bool RemoveEntryTree(const CHeldFolder& folder, const std::wstring& name, DWORD listed, bool clearReadOnly,
                     unsigned depth) {
    if (IsLink(listed)) return folder.RemoveEntry(name);
    if (!(listed & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileIn(folder, name, clearReadOnly);
    if (!WithinReach(depth)) return false;
    const CHeldFolder inner = folder.Folder(name, listed, DELETE);
    if (inner.Error() == fw::kLinkMet) return folder.RemoveEntry(name);
    if (!inner.IsHeld()) {
        ::SetLastError(inner.Error());
        return false;
    }
    // The folder goes once its handle is let go, after its listing.
    return inner.ForEachEntry([&](const fw::CDirectoryEntry& entry) {
        return RemoveEntryTree(inner, entry.name, entry.attributes, clearReadOnly, depth + 1);
    }) && inner.RemoveWhenReleased();
}

// Removes whatever stands at `path` as RemoveEntryTree does; its folder is
// taken as it stands.
bool RemoveTreeAt(const std::wstring& path, DWORD listed, bool clearReadOnly) {
    try {
        const CHeldFolder parent = CHeldFolder::Following(fw::FolderOf(path));
        return RemoveEntryTree(parent, fw::BaseName(path), listed, clearReadOnly, 0);
    } catch (const std::exception&) {
        return false;
    } catch (const fw::CFileError&) {
        return false;
    }
}

// Archives the files below `folder`, `depth` levels below where it began.
void ArchiveEntries(const CHeldFolder& folder, unsigned depth) {
    folder.ForEachEntry([&](const fw::CDirectoryEntry& entry) {
        if (entry.IsReparsePoint()) return true;  // neither the link nor its target is changed
        if (entry.IsDirectory()) {
            if (!WithinReach(depth + 1)) return true;
            const CHeldFolder inner = folder.Folder(entry.name, entry.attributes);
            if (inner.IsHeld()) ArchiveEntries(inner, depth + 1);
            return true;
        }
        const fw::UniqueFileHandle file = folder.OpenToChange(entry.name, 0);
        fw::CFileFacts facts{};
        // A file with another name is left as it is: that name may lie anywhere.
        if (file && !HandleIsLink(file.Get()) && fw::ReadFileFacts(file.Get(), facts) && facts.links == 1) {
            SetBasicInfo(file.Get(), FILE_ATTRIBUTE_ARCHIVE);
        }
        return true;
    });
}

}  // namespace

bool CDirectoryTools::CopyTree(const std::wstring& source, const std::wstring& target) {
    fw::CFailure failure;
    return CopyTree(source, target, failure);
}

bool CDirectoryTools::CopyTree(const std::wstring& source, const std::wstring& target, fw::CFailure& failure) {
    return CopyFolder(source, target, nullptr, failure);
}

bool CDirectoryTools::CopyTree(const std::wstring& source, const CHeldFolder& target, fw::CFailure& failure) {
    return CopyFolder(source, target.Path(), &target, failure);
}

bool CDirectoryTools::DeleteTree(const std::wstring& directory) {
    const DWORD listed = Listing().Attributes(directory);
    if (listed == INVALID_FILE_ATTRIBUTES) return false;
    if (!IsLink(listed) && !(listed & FILE_ATTRIBUTE_DIRECTORY)) {
        ::SetLastError(ERROR_DIRECTORY);
        return false;
    }
    return RemoveTreeAt(directory, listed, false);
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
    // Whoever made what stands there may have put links and hard links to
    // anyone's files in it: links go as themselves, names are deleted, and
    // only files with no other name are re-attributed.
    const DWORD listed = Listing().Attributes(path);
    if (listed != INVALID_FILE_ATTRIBUTES) RemoveTreeAt(path, listed, true);
    // What kept the entry stays the last error.
    const DWORD error = ::GetLastError();
    if (!Exists(path)) return true;
    ::SetLastError(error);
    return false;
}

void CDirectoryTools::ArchiveTree(const std::wstring& directory) {
    const CHeldFolder folder = CHeldFolder::Itself(directory);
    if (folder.IsHeld()) ArchiveEntries(folder, 0);
}

void CDirectoryTools::ArchiveTree(const CHeldFolder& directory) { ArchiveEntries(directory, 0); }

bool CDirectoryTools::CopyOneFile(const std::wstring& source, const std::wstring& target) {
    // The target's folder and the source are taken as they stand.
    const CHeldFolder folder = CHeldFolder::Following(fw::FolderOf(target));
    if (!folder.IsHeld()) {
        ::SetLastError(folder.Error());
        return false;
    }
    const fw::UniqueFileHandle file(
        ::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    std::vector<char> buffer(kCopyBufferBytes);
    return CopyFileInto(file.Get(), folder, fw::BaseName(target), buffer);
}

std::wstring CDirectoryTools::ParentPath(const std::wstring& path) { return fw::Dir(path); }

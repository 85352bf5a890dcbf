// Folders held open as themselves while the launcher works in them, and what
// it does inside them. A held folder is open without delete sharing, so that
// nobody can rename, move or replace it meanwhile; everything in it is
// reached through its handle (opened, created, listed, renamed over,
// removed), never through a name that someone could point elsewhere between
// a check and its use.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/Handles.h"
#include "framework/Security.h"

namespace fw {

// ERROR_REPARSE_POINT_ENCOUNTERED, which MinGW's headers lack: the error of
// a folder refused for being a link.
constexpr DWORD kLinkMet = 4395;

// What an open file or folder tells of itself, through one replaceable
// service: the system's answers by default, so that tests can feed what the
// system under test cannot show (Wine reports a directory link opened as
// itself as the folder it points to, reads every owner back as its user and
// no DACL faithfully, and tells no link's target).
class IHandleFacts {
public:
    virtual ~IHandleFacts() = default;
    // Its attributes from its attribute-tag information (a link's own when
    // it was opened as itself); INVALID_FILE_ATTRIBUTES when unreadable.
    virtual DWORD Attributes(HANDLE object) = 0;
    // Its owner and DACL (the handle needs READ_CONTROL); invalid when unreadable.
    virtual CSecurityDescriptor Security(HANDLE object) = 0;
    // What the link opened as itself points to, from its reparse data (a
    // junction's or mount point's, a symbolic link's): a full path, or one
    // relative to the link's folder as written; empty for anything else.
    virtual std::wstring LinkTarget(HANDLE link) = 0;
};
// Installs a service; null restores the system's.
void SetHandleFacts(IHandleFacts* facts);
IHandleFacts& HandleFacts();
// The system's answers, for a stand-in that changes some of them.
IHandleFacts& SystemHandleFacts();

// One entry of a folder as its listing reports it: a link's own attributes,
// never its target's.
struct CDirectoryEntry {
    std::wstring name;
    DWORD attributes = 0;

    bool IsDirectory() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsReparsePoint() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

class CHeldFolder;

// What the walks learn of entries by listing and by name, through one
// replaceable service: the system's by default, so that tests can feed what
// the system under test cannot make (a junction, a swap between a listing
// and its use).
class IDirectoryListing {
public:
    using Visitor = std::function<bool(const CDirectoryEntry&)>;
    virtual ~IDirectoryListing() = default;
    // Lists the held folder through its handle and calls `visit` for every
    // entry but "." and "..", in the order the system returns them, while it
    // answers true. False when `visit` stopped it or the listing failed.
    virtual bool ForEachEntry(const CHeldFolder& folder, const Visitor& visit) = 0;
    // The same for the folder at `directory`, held as itself while it is
    // listed; nothing is listed where none can be held (a link, a file,
    // nothing at all).
    bool ForEachEntry(const std::wstring& directory, const Visitor& visit);
    // The attributes of the entry named `path` (a link's own), asked by its
    // name; INVALID_FILE_ATTRIBUTES when nothing can be found there.
    virtual DWORD Attributes(const std::wstring& path) = 0;
};
// Installs a listing; null restores the system's.
void SetDirectoryListing(IDirectoryListing* listing);
IDirectoryListing& DirectoryListing();
// The system's listing, for a stand-in that changes what it reports.
IDirectoryListing& SystemDirectoryListing();

// True for the accounts that a link may come from: SYSTEM, Administrators
// and TrustedInstaller.
bool IsSystemAccount(PSID sid);
// The links rule: true when nobody but those accounts can have made or
// changed the link of this security: one of them owns it and its DACL grants
// nobody else a right that changes it (its data, attributes, extended
// attributes, name or security; no DACL at all grants everything).
bool OnlySystemCanChange(const CSecurityDescriptor& security);

// A folder held open as itself (or, where the caller trusts it as it
// stands, through a link). Invalid when it could not be held; Error() then
// tells why: kLinkMet for a link, ERROR_DIRECTORY for a file, the system's
// error otherwise.
class CHeldFolder {
public:
    CHeldFolder() = default;

    // The folder at `path` as itself: a link there is refused, whether its
    // handle or its name shows it. `access` is asked besides listing.
    static CHeldFolder Itself(const std::wstring& path, ACCESS_MASK access = 0) { return AtPath(path, access, true); }
    // The folder at `path` as it stands: a link there is followed.
    static CHeldFolder Following(const std::wstring& path, ACCESS_MASK access = 0) {
        return AtPath(path, access, false);
    }
    // The folder `name` inside this one, as itself. `listed` is what the
    // listing said of it (nothing: its name is asked once it is held), so
    // that a link that either shows is refused. With `create`, a missing
    // folder is made first.
    CHeldFolder Folder(const std::wstring& name, std::optional<DWORD> listed, ACCESS_MASK access = 0,
                       bool create = false) const;

    bool IsHeld() const { return m_handle.IsValid(); }
    DWORD Error() const { return m_error; }
    HANDLE Handle() const { return m_handle.Get(); }
    const std::wstring& Path() const { return m_strPath; }
    std::wstring PathOf(const std::wstring& name) const;

    bool ForEachEntry(const IDirectoryListing::Visitor& visit) const {
        return DirectoryListing().ForEachEntry(*this, visit);
    }

    // Opens the entry `name` of this folder as itself (a link is not
    // followed): `disposition` and `options` as NtCreateFile takes them.
    // Invalid, with the system's error as the last error, on failure.
    UniqueFileHandle Open(const std::wstring& name, ACCESS_MASK access, DWORD share, ULONG disposition,
                          ULONG options = 0, DWORD attributes = FILE_ATTRIBUTE_NORMAL) const;
    // Opens the entry `name` to change its attributes (and, with `access`,
    // more): Wine refuses attribute rights on a read-only file yet lets any
    // handle change attributes, so where the right is refused the handle
    // is asked for without it and the system decides at the change.
    UniqueFileHandle OpenToChange(const std::wstring& name, ACCESS_MASK access) const;
    // Opens the file `name` for reading as the link rule allows: a link
    // that only the system can change is followed (its target reached as
    // CHeldPath reaches a path), any other counts as absent (the last error
    // is then ERROR_FILE_NOT_FOUND).
    UniqueFileHandle OpenTrusted(const std::wstring& name, ACCESS_MASK access, DWORD share) const;
    // Removes the entry `name` as itself: a link goes, never what it points
    // to; a folder must be empty, and with `filesOnly` a folder is refused.
    // True when removed.
    bool RemoveEntry(const std::wstring& name, bool filesOnly = false) const;
    // Marks this folder (held with DELETE) for removal when it is let go;
    // it must be empty by then.
    bool RemoveWhenReleased() const;
    // Renames the open `file` (held with DELETE) to `name` in this folder,
    // replacing an entry of that name as a name: what that entry shares
    // with other names keeps its content. Without `replace`, an entry of
    // that name is kept and the rename fails.
    bool RenameInto(HANDLE file, const std::wstring& name, bool replace = true) const;

private:
    friend class CHeldPath;
    CHeldFolder(UniqueFileHandle handle, std::wstring path, std::optional<DWORD> listed, bool itself);
    static CHeldFolder AtPath(const std::wstring& path, ACCESS_MASK access, bool itself);
    void SetPath(std::wstring path) { m_strPath = std::move(path); }
    UniqueFileHandle m_handle;
    std::wstring m_strPath;
    DWORD m_error = ERROR_PATH_NOT_FOUND;
};

// The folders from a volume's root down to a folder, held outermost first
// for as long as the object lives, with every link followed on the way.
class CHeldPath {
public:
    enum class Outcome { Held, Refused, Failed };
    // The most links one hold follows, so that links in a circle end.
    static constexpr size_t kMostLinks = 32;

    // Holds each folder of the full path `path` from its volume's root down
    // as itself, `root` (the part that a caller's `path` starts with) among
    // them; a link on the way is followed only where OnlySystemCanChange
    // allows, held while the object lives, and its target is reached the
    // same way from its own volume's root. Any other link is Refused, and so
    // is one whose target cannot be read; more than kMostLinks links Fail
    // with ERROR_CANT_RESOLVE_FILENAME. With `create`, missing folders below
    // `root` are made. The innermost folder takes `path` as its name, as
    // given; where the hold stopped, it is one that is not held.
    Outcome Hold(const std::wstring& root, const std::wstring& path, bool create = false);

    const CHeldFolder& Innermost() const { return m_folders.back(); }
    // Where the hold stopped, and the system's error there (Failed).
    const std::wstring& StoppedAt() const { return m_strStoppedAt; }
    DWORD Error() const { return m_error; }

private:
    friend class CHeldFolder;
    // Holds the folders of the full `path`, the parts from `createFrom` on
    // made where missing.
    Outcome Walk(std::wstring path, size_t createFrom);
    // Holds the link `name` of `folder` without write or delete sharing,
    // when the links rule allows, and reads its target as a full path: 0,
    // kLinkMet for a link refused, ERROR_CANT_RESOLVE_FILENAME past kMostLinks.
    DWORD FollowLink(const CHeldFolder& folder, const std::wstring& name, std::wstring& target);
    Outcome Stop(Outcome outcome, const std::wstring& at, DWORD error);

    std::vector<CHeldFolder> m_folders;
    std::vector<UniqueFileHandle> m_links;
    std::wstring m_strStoppedAt;
    DWORD m_error = 0;
};

// Marks an entry opened with DELETE for removal when its handle is closed.
bool RemoveWhenClosed(HANDLE entry);

// True when an entry (a file or a folder) stands at `path` below the trusted
// `root`, reached as CHeldPath and the link rule allow.
bool EntryExistsBelow(const std::wstring& root, const std::wstring& path);

}  // namespace fw

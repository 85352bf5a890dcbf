// What the system tells of a file or folder opened as itself, never through
// a link: its attributes and number of names, and its security descriptor.
// Descriptors are also built from SDDL text, and taken apart into the owner
// and the entries of the discretionary ACL.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/Handles.h"

namespace fw {

// Opens the file or folder at `path` as itself: a link is not followed.
UniqueFileHandle OpenAsItself(const std::wstring& path, DWORD access);

struct CFileFacts {
    DWORD attributes;
    DWORD links;  // the number of names (hard links) the file has
};
// The facts of the file or folder at `path`, opened as itself; false when
// nothing can be opened there.
bool ReadFileFacts(const std::wstring& path, CFileFacts& facts);
// The same of an open file or folder; false when they cannot be read.
bool ReadFileFacts(HANDLE object, CFileFacts& facts);

// One entry of a discretionary ACL. `sid` points into the descriptor the
// entry came from; it is null for entry types that carry no plain SID.
struct CAccessEntry {
    BYTE type;
    BYTE flags;
    ACCESS_MASK mask;
    PSID sid;

    // True for the types that grant what `mask` names (the allowed ones).
    bool Allows() const;
};

class CSecurityDescriptor {
public:
    // The descriptor that `sddl` describes; invalid when the text is not valid.
    static CSecurityDescriptor FromSddl(const wchar_t* sddl);
    // The owner and DACL of the file or folder at `path`, opened as itself
    // even when it is a link; invalid when it cannot be opened or read.
    static CSecurityDescriptor OfPath(const std::wstring& path);
    // The `parts` of the descriptor of an open file or folder (opened with
    // READ_CONTROL); invalid, with the system's error as the last error,
    // when they cannot be read.
    static CSecurityDescriptor OfObject(HANDLE object, SECURITY_INFORMATION parts);

    bool IsValid() const { return m_memory.IsValid(); }
    PSECURITY_DESCRIPTOR Get() const { return m_memory.Get(); }

    // Null when the descriptor names no owner.
    PSID Owner() const;
    bool IsDaclProtected() const;
    // False when there is no DACL at all (which grants everyone everything).
    bool HasDacl() const;
    std::vector<CAccessEntry> DaclEntries() const;

private:
    UniqueLocalMemory m_memory;
};

// True when `sid` is the well-known SID of `type` (WinLocalSystemSid, ...).
bool IsWellKnownSid(PSID sid, WELL_KNOWN_SID_TYPE type);
// The SID of the user this process runs as; empty when it cannot be read.
std::vector<BYTE> CurrentUserSid();
bool SidsEqual(PSID a, PSID b);

// True when `security` lets an account that `trusted` does not accept have
// one of `rights`: no DACL at all (which grants everyone everything), or an
// allowing entry for such an account or for no plain SID. Entries that only
// pass on to what is made inside count only with `inheritOnlyCounts`.
template <typename Trusted>
bool GrantsOthers(const CSecurityDescriptor& security, ACCESS_MASK rights, bool inheritOnlyCounts, Trusted trusted) {
    if (!security.HasDacl()) return true;
    for (const CAccessEntry& entry : security.DaclEntries()) {
        if (!entry.Allows() || (entry.mask & rights) == 0) continue;
        if (!inheritOnlyCounts && (entry.flags & INHERIT_ONLY_ACE)) continue;
        if (!entry.sid || !trusted(entry.sid)) return true;
    }
    return false;
}

}  // namespace fw

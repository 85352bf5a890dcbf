// What a file written in place of another takes over from it, so that to
// everyone else it is the same file: its attributes and its security
// descriptor.
#pragma once

#include <windows.h>

#include <string>

#include "framework/HeldFolder.h"
#include "framework/Security.h"

namespace fw {

// The parts of a descriptor that a file is given, and what is asked of the
// system with them. The pointers point into the descriptor they came from.
struct SecurityToKeep {
    SECURITY_INFORMATION information = 0;
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL dacl = nullptr;  // null with DACL_SECURITY_INFORMATION: a null DACL
};
// The owner and group that `original` names, and its DACL as it is: a
// protected DACL stays protected from what the folder passes on, one that
// inherits takes the folder's inheritable entries again. The SACL is not
// read (that needs a privilege the launcher does not ask for).
SecurityToKeep SecurityToKeepOf(PSECURITY_DESCRIPTOR original);

// An entry's own attributes and security descriptor (owner, group, DACL),
// read through a handle to the entry itself (a link is not followed).
class CFileIdentity {
public:
    // Reads the entry `name` of the held folder. False when it cannot be
    // opened or read (the system's error is then the last error); a folder
    // is refused.
    bool Read(const CHeldFolder& folder, const std::wstring& name);

    DWORD Attributes() const { return m_attributes; }
    // The attributes a file in its place is created with: hidden, system
    // and not-indexed are kept; the system sets the rest.
    DWORD AttributesToKeep() const;

    // Gives an open file (with WRITE_DAC and WRITE_OWNER access) the owner,
    // group and DACL read. Where the system refuses to make the original's
    // owner the file's owner (it takes a privilege to give a file away),
    // the file keeps its creator as owner and takes the rest. False with the
    // system's error as the last error.
    bool ApplySecurityTo(HANDLE file) const;

private:
    DWORD m_attributes = 0;
    CSecurityDescriptor m_security;
};

}  // namespace fw

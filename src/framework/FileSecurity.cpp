/*
 * Reads a file's owner, group, DACL and attributes and gives them to a file made in its place.
 * CFileIdentity::Read opens the entry itself through the held folder, refuses folders, and keeps
 * its descriptor and attributes. ApplySecurityTo then turns that descriptor, through
 * SecurityToKeepOf, into the parts and flags SetSecurityInfo is asked to set, trying once more
 * without the owner when the system refuses it.
 */
#include "framework/FileSecurity.h"

#include <aclapi.h>

namespace fw {

namespace {
constexpr SECURITY_INFORMATION kDescriptorParts =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
constexpr DWORD kAttributesToKeep = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
}  // namespace

SecurityToKeep SecurityToKeepOf(PSECURITY_DESCRIPTOR original) {
    SecurityToKeep keep;
    if (!original) return keep;
    BOOL defaulted = FALSE;
    // Only a named owner is asked for; without one, the new file keeps the owner the system gave
    // it.
    if (::GetSecurityDescriptorOwner(original, &keep.owner, &defaulted) && keep.owner) {
        keep.information |= OWNER_SECURITY_INFORMATION;
    }
    if (::GetSecurityDescriptorGroup(original, &keep.group, &defaulted) && keep.group) {
        keep.information |= GROUP_SECURITY_INFORMATION;
    }
    BOOL present = FALSE;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (::GetSecurityDescriptorDacl(original, &present, &keep.dacl, &defaulted) && present &&
        ::GetSecurityDescriptorControl(original, &control, &revision)) {
        // Passing PROTECTED or UNPROTECTED keeps whether the DACL blocks what the folder passes
        // on, as the original had it.
        keep.information |= DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                                             ? PROTECTED_DACL_SECURITY_INFORMATION
                                                             : UNPROTECTED_DACL_SECURITY_INFORMATION);
    } else {
        // Cleared so that a failed read leaves no DACL pointer behind without its flag.
        keep.dacl = nullptr;
    }
    return keep;
}

bool CFileIdentity::Read(const CHeldFolder& folder, const std::wstring& name) {
    const UniqueFileHandle entry = folder.Open(name, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN);
    BY_HANDLE_FILE_INFORMATION information;
    if (!entry || !::GetFileInformationByHandle(entry.Get(), &information)) return false;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    m_security = CSecurityDescriptor::OfObject(entry.Get(), kDescriptorParts);
    if (!m_security.IsValid()) return false;
    m_attributes = information.dwFileAttributes;
    return true;
}

DWORD CFileIdentity::AttributesToKeep() const {
    const DWORD kept = m_attributes & kAttributesToKeep;
    // With nothing kept, FILE_ATTRIBUTE_NORMAL stands alone; for example, a read-only archived
    // file keeps neither attribute and so yields NORMAL.
    return kept ? kept : FILE_ATTRIBUTE_NORMAL;
}

bool CFileIdentity::ApplySecurityTo(HANDLE file) const {
    SecurityToKeep keep = SecurityToKeepOf(m_security.Get());
    DWORD error = ::SetSecurityInfo(file, SE_FILE_OBJECT, keep.information, keep.owner, keep.group, keep.dacl, nullptr);
    if (error == ERROR_INVALID_OWNER) {
        keep.information &= ~OWNER_SECURITY_INFORMATION;
        error = ::SetSecurityInfo(file, SE_FILE_OBJECT, keep.information, nullptr, keep.group, keep.dacl, nullptr);
    }
    ::SetLastError(error);
    return error == ERROR_SUCCESS;
}

}  // namespace fw

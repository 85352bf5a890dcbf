/*
 * Opens files and folders without following links, and reads their attributes, their number of
 * names and their security descriptors through the handle. CSecurityDescriptor owns the local
 * memory that the system allocates for a descriptor, whether read from an object or built from
 * SDDL. Owner() and DaclEntries() hand out pointers into that memory, so they stay usable only
 * while the descriptor lives. CurrentUserSid copies the SID out of the token's buffer so that the
 * copy outlives it.
 */
#include "framework/Security.h"

#include <aclapi.h>
#include <sddl.h>

namespace fw {

// All three sharing modes are passed, so that other programs' open handles do not make the open
// fail. Opening the reparse point itself gives facts of the link, not of its target.
UniqueFileHandle OpenAsItself(const std::wstring& path, DWORD access) {
    // A folder opens like a file.
    return UniqueFileHandle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool ReadFileFacts(const std::wstring& path, CFileFacts& facts) {
    const UniqueFileHandle file = OpenAsItself(path, 0);
    return file && ReadFileFacts(file.Get(), facts);
}

bool ReadFileFacts(HANDLE object, CFileFacts& facts) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(object, &information)) return false;
    facts = CFileFacts{information.dwFileAttributes, information.nNumberOfLinks};
    return true;
}

CSecurityDescriptor CSecurityDescriptor::FromSddl(const wchar_t* sddl) {
    CSecurityDescriptor descriptor;
    PSECURITY_DESCRIPTOR built = nullptr;
    // On failure `descriptor` stays invalid, and the conversion's own error is the last error.
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &built, nullptr)) {
        descriptor.m_memory.Reset(built);
    }
    return descriptor;
}

CSecurityDescriptor CSecurityDescriptor::OfPath(const std::wstring& path) {
    const UniqueFileHandle object = OpenAsItself(path, READ_CONTROL);
    if (!object) return CSecurityDescriptor();
    // Only the owner and the DACL are asked for, which READ_CONTROL is enough to read.
    return OfObject(object.Get(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
}

CSecurityDescriptor CSecurityDescriptor::OfObject(HANDLE object, SECURITY_INFORMATION parts) {
    CSecurityDescriptor descriptor;
    PSECURITY_DESCRIPTOR read = nullptr;
    // GetSecurityInfo answers its error rather than setting it. The separate owner and DACL
    // outputs are null: only the whole block is kept, and its parts are found inside it later.
    const DWORD error = ::GetSecurityInfo(object, SE_FILE_OBJECT, parts, nullptr, nullptr, nullptr, nullptr, &read);
    if (error == ERROR_SUCCESS) {
        descriptor.m_memory.Reset(read);
    } else {
        ::SetLastError(error);
    }
    return descriptor;
}

PSID CSecurityDescriptor::Owner() const {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!IsValid() || !::GetSecurityDescriptorOwner(Get(), &owner, &defaulted)) return nullptr;
    return owner;
}

bool CSecurityDescriptor::IsDaclProtected() const {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    return IsValid() && ::GetSecurityDescriptorControl(Get(), &control, &revision) &&
           (control & SE_DACL_PROTECTED) != 0;
}

bool CSecurityDescriptor::HasDacl() const {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    // A DACL that is present but null counts as none, like a missing one.
    return IsValid() && ::GetSecurityDescriptorDacl(Get(), &present, &dacl, &defaulted) && present && dacl;
}

std::vector<CAccessEntry> CSecurityDescriptor::DaclEntries() const {
    std::vector<CAccessEntry> entries;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!IsValid() || !::GetSecurityDescriptorDacl(Get(), &present, &dacl, &defaulted) || !present || !dacl) {
        return entries;
    }
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* ace = nullptr;
        // A failed entry ends the list early: the entries read so far are still returned.
        if (!::GetAce(dacl, index, &ace)) break;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(ace);
        // Every allowed and denied type keeps its mask right after the header;
        // only the plain and the callback types keep the SID right after it.
        ACCESS_ALLOWED_ACE* plain = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        const bool plainSid = header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE ||
                              header->AceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE ||
                              header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE;
        // For object and compound types the SID lies elsewhere, so `sid` is null. GrantsOthers
        // then counts such an allowing entry as one that grants others.
        entries.push_back({header->AceType, header->AceFlags, plain->Mask,
                           plainSid ? static_cast<PSID>(&plain->SidStart) : nullptr});
    }
    return entries;
}

bool CAccessEntry::Allows() const {
    return type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_ALLOWED_COMPOUND_ACE_TYPE ||
           type == ACCESS_ALLOWED_OBJECT_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE ||
           type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE;
}

bool IsWellKnownSid(PSID sid, WELL_KNOWN_SID_TYPE type) {
    // The SID is checked for validity first, so that a malformed one never reaches the comparison.
    return sid && ::IsValidSid(sid) && ::IsWellKnownSid(sid, type);
}

bool SidsEqual(PSID a, PSID b) { return a && b && ::IsValidSid(a) && ::IsValidSid(b) && ::EqualSid(a, b); }

std::vector<BYTE> CurrentUserSid() {
    UniqueKernelHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Put())) return {};
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    const DWORD length = ::GetLengthSid(sid);
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    // The SID points into `buffer`, which is freed on return, so its bytes are copied out.
    return std::vector<BYTE>(bytes, bytes + length);
}

}  // namespace fw

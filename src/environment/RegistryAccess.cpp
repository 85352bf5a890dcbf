/*
 * Every operation opens its own key handle with only the access it needs and lets it close on
 * return; the object keeps just a root and a key path. SelectRoot and SelectKey fix the key that
 * ValueType, ReadText, WriteText and DeleteValue work on.
 */
#include "environment/RegistryAccess.h"

#include <cwchar>
#include <vector>

#include "framework/Handles.h"

namespace {

// 255 characters are 510 bytes, so a stored text of more than 254 characters plus its terminator
// does not fit, and the read fails.
constexpr DWORD kTextCapacity = 255;     // characters read, terminator included
// This keeps every written value readable in full by ReadText: 254 characters plus the terminator
// make 255.
constexpr size_t kLongestWritten = 254;  // characters written, terminator excluded

// On failure the registry status becomes the last error, so a caller that returns false leaves the
// reason for GetLastError.
fw::UniqueHKey OpenKey(HKEY hRoot, const std::wstring& path, REGSAM access) {
    fw::UniqueHKey key;
    const LSTATUS status = ::RegOpenKeyExW(hRoot, path.c_str(), 0, access, key.Put());
    if (status != ERROR_SUCCESS) {
        key.Release();
        ::SetLastError(static_cast<DWORD>(status));
    }
    return key;
}

}  // namespace

bool CRegistryAccess::SelectRoot(HKEY hRoot) {
    if (hRoot != HKEY_CLASSES_ROOT && hRoot != HKEY_CURRENT_USER && hRoot != HKEY_LOCAL_MACHINE &&
        hRoot != HKEY_USERS) {
        return false;
    }
    m_hRoot = hRoot;
    return true;
}

bool CRegistryAccess::HasKey(const std::wstring& path, HKEY hRoot) const {
    // A key that opens for reading but not with full access counts as absent.
    return OpenKey(hRoot, path, KEY_ALL_ACCESS).IsValid();
}

bool CRegistryAccess::SelectKey(const std::wstring& path) {
    if (path.empty()) {
        m_strKeyPath.clear();
        return true;
    }
    if (!OpenKey(m_hRoot, path, KEY_ALL_ACCESS)) return false;
    m_strKeyPath = path;
    return true;
}

DWORD CRegistryAccess::ValueType(const std::wstring& valueName) const {
    const fw::UniqueHKey key = OpenKey(m_hRoot, m_strKeyPath, KEY_QUERY_VALUE);
    if (!key) return 0;
    DWORD type = 0;
    // Only the type is asked for; no data buffer is passed.
    if (::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) {
        return 0;
    }
    return type;
}

std::wstring CRegistryAccess::ReadText(const std::wstring& valueName, const std::wstring& defaultText) const {
    const DWORD type = ValueType(valueName);
    if (type != REG_SZ && type != REG_EXPAND_SZ) return defaultText;

    const fw::UniqueHKey key = OpenKey(m_hRoot, m_strKeyPath, KEY_READ);
    if (!key) return defaultText;

    wchar_t buffer[kTextCapacity] = {};
    // The size goes in as the buffer's capacity and comes back as the bytes received.
    DWORD bytes = sizeof(buffer);
    if (::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                           &bytes) != ERROR_SUCCESS) {
        return defaultText;
    }
    // Stored text need not end with a NUL: take no more than was received.
    const size_t received = bytes / sizeof(wchar_t);
    // For example, 6 bytes received give at most 3 characters, cut earlier at any NUL.
    return std::wstring(buffer, ::wcsnlen(buffer, received));
}

bool CRegistryAccess::WriteText(const std::wstring& valueName, const std::wstring& text) const {
    if (text.size() > kLongestWritten) {
        ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    const fw::UniqueHKey key = OpenKey(m_hRoot, m_strKeyPath, KEY_WRITE);
    if (!key) return false;
    // The length includes the terminator: "abc" is stored as 8 bytes.
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = ::RegSetValueExW(key.Get(), valueName.c_str(), 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(text.c_str()), bytes);
    ::SetLastError(static_cast<DWORD>(status));
    return status == ERROR_SUCCESS;
}

bool CRegistryAccess::DeleteValue(const std::wstring& valueName) const {
    const fw::UniqueHKey key = OpenKey(m_hRoot, m_strKeyPath, KEY_SET_VALUE);
    if (!key) return false;
    const LSTATUS status = ::RegDeleteValueW(key.Get(), valueName.c_str());
    // A value that is already missing counts as removed.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool CRegistryAccess::ReadDefaultText(HKEY hRoot, const std::wstring& path, DWORD capacityBytes, std::wstring& text) {
    text.clear();
    const fw::UniqueHKey key = OpenKey(hRoot, path, KEY_QUERY_VALUE);
    if (!key) return false;
    // The buffer holds capacityBytes divided by the size of a wide character; an odd last byte is
    // dropped.
    std::vector<wchar_t> buffer(capacityBytes / sizeof(wchar_t), L'\0');
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    // A null name reads the key's default value; a value that is too large or is missing fails the
    // query, which leaves text empty.
    if (::RegQueryValueExW(key.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        text.assign(buffer.data(), ::wcsnlen(buffer.data(), bytes / sizeof(wchar_t)));
    }
    return true;
}

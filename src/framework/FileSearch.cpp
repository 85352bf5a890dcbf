/*
 * Drives the system's find calls: Start fills the first entry and keeps the pattern's directory,
 * Next advances, and FullPath joins that directory with each entry's name.
 */
#include "framework/FileSearch.h"

#include <cwchar>

#include "framework/Path.h"

namespace fw {

bool CFileSearch::Start(const std::wstring& pattern) {
    m_handle.Reset(::FindFirstFileW(pattern.c_str(), &m_data));
    m_strRoot = Dir(pattern);
    return m_handle.IsValid();
}

bool CFileSearch::Next() {
    if (!m_handle) return false;
    if (::FindNextFileW(m_handle.Get(), &m_data)) return true;
    // Closing here makes any later Next return false at once.
    m_handle.Reset();
    return false;
}

std::wstring CFileSearch::FullPath() const { return Join(m_strRoot, Name()); }

bool CFileSearch::Exists(const std::wstring& path) {
    CFileSearch search;
    return search.Start(path);
}

bool CFileSearch::IsDots() const {
    return IsDirectory() &&
           (std::wcscmp(m_data.cFileName, L".") == 0 || std::wcscmp(m_data.cFileName, L"..") == 0);
}

}  // namespace fw

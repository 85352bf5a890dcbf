#include "framework/FileSearch.h"

#include <cwchar>

#include "framework/Path.h"

namespace fw {
namespace {

class SystemDirectoryListing : public IDirectoryListing {
public:
    bool ForEachEntry(const std::wstring& directory, const Visitor& visit) override {
        // Every entry, hidden and system ones included.
        CFileSearch search;
        for (bool found = search.Start(Join(directory, L"*.*")); found; found = search.Next()) {
            if (search.IsDots()) continue;
            if (!visit(CDirectoryEntry{search.Name(), search.Attributes()})) return false;
        }
        return true;
    }
    DWORD Attributes(const std::wstring& path) override { return ::GetFileAttributesW(path.c_str()); }
};

SystemDirectoryListing g_systemListing;
IDirectoryListing* g_listing = &g_systemListing;

}  // namespace

void SetDirectoryListing(IDirectoryListing* listing) { g_listing = listing ? listing : &g_systemListing; }

IDirectoryListing& DirectoryListing() { return *g_listing; }

bool CFileSearch::Start(const std::wstring& pattern) {
    m_handle.Reset(::FindFirstFileW(pattern.c_str(), &m_data));
    m_strRoot = Dir(pattern);
    return m_handle.IsValid();
}

bool CFileSearch::Next() {
    if (!m_handle) return false;
    if (::FindNextFileW(m_handle.Get(), &m_data)) return true;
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

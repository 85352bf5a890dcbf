#include "framework/FileOps.h"

#include <windows.h>

#include "framework/Handles.h"

namespace fw {

bool FileCanBeOpened(const std::wstring& path) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return file.IsValid();
}

bool DeleteOneFile(const std::wstring& path) { return ::DeleteFileW(path.c_str()) != FALSE; }

bool ReadFileFacts(const std::wstring& path, CFileFacts& facts) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !::GetFileInformationByHandle(file.Get(), &information)) return false;
    facts = CFileFacts{information.dwFileAttributes, information.nNumberOfLinks};
    return true;
}

}  // namespace fw

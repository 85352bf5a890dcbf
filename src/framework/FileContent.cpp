#include "framework/FileContent.h"

#include <windows.h>

#include <algorithm>

#include "framework/FileSecurity.h"
#include "framework/Handles.h"
#include "framework/Text.h"

namespace fw {
namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr size_t kLargestWrite = 1u << 20;

// A new file beside a target, deleted again unless Keep is called. Its
// failures are thrown as CFailure and caught by ReplaceFileContent.
class TemporaryFile {
public:
    // The file is created with `attributes` and may be given a descriptor.
    TemporaryFile(const std::wstring& target, DWORD attributes) {
        static LONG s_counter = 0;
        DWORD error = ERROR_FILE_EXISTS;
        for (int attempt = 0; attempt < kTemporaryNameAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
            const std::wstring path = target + Format(L".%lu-%ld.tmp", ::GetCurrentProcessId(),
                                                      ::InterlockedIncrement(&s_counter));
            m_file.Reset(::CreateFileW(path.c_str(), kAccess, 0, nullptr, CREATE_NEW, attributes, nullptr));
            if (m_file) {
                m_strPath = path;
                return;
            }
            error = ::GetLastError();
        }
        throw CFailure::System(L"create a temporary file beside", target, error);
    }
    ~TemporaryFile() {
        m_file.Reset();
        if (!m_strPath.empty()) ::DeleteFileW(m_strPath.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::wstring& Path() const { return m_strPath; }

    // Writes all bytes through to the disk.
    void Write(const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min(bytes.size() - done, kLargestWrite));
            if (!::WriteFile(m_file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
                Failed(L"write");
            }
            done += written;
        }
        if (!::FlushFileBuffers(m_file.Get())) Failed(L"write");
    }
    // Gives the file the owner, group and DACL of `original`, and closes it.
    void TakeSecurityOf(const CFileIdentity& original) {
        if (!original.ApplySecurityTo(m_file.Get())) Failed(L"set the security of");
        m_file.Reset();
    }
    // The file has become the target: nothing to delete any more.
    void Keep() { m_strPath.clear(); }

private:
    [[noreturn]] void Failed(const wchar_t* operation) const {
        throw CFailure::System(operation, m_strPath, ::GetLastError());
    }

    // Writing, and giving the file a descriptor.
    static constexpr DWORD kAccess = GENERIC_WRITE | READ_CONTROL | WRITE_DAC | WRITE_OWNER;

    std::wstring m_strPath;
    UniqueFileHandle m_file;
};

void Replace(const std::wstring& path, const std::string& bytes) {
    CFileIdentity original;
    if (!original.Read(path)) throw CFailure::System(L"read the attributes and security of", path, ::GetLastError());
    // Windows refuses to replace a read-only file; Wine does not, so ask first.
    if (original.Attributes() & FILE_ATTRIBUTE_READONLY) {
        throw CFailure::System(L"save read-only file", path, ERROR_ACCESS_DENIED);
    }
    TemporaryFile temporary(path, original.AttributesToKeep());
    temporary.Write(bytes);
    temporary.TakeSecurityOf(original);
    if (!::MoveFileExW(temporary.Path().c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw CFailure::System(L"replace", path, ::GetLastError());
    }
    temporary.Keep();
}

}  // namespace

bool ReadWholeFile(const std::wstring& path, unsigned long long largest, std::string& bytes) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file || !::GetFileSizeEx(file.Get(), &size) || static_cast<unsigned long long>(size.QuadPart) > largest) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        const DWORD wanted = static_cast<DWORD>(bytes.size() - done);
        if (!::ReadFile(file.Get(), &bytes[done], wanted, &read, nullptr)) return false;
        if (read == 0) break;
        done += read;
    }
    bytes.resize(done);
    return true;
}

bool ReplaceFileContent(const std::wstring& path, const std::string& bytes, CFailure& failure) {
    try {
        Replace(path, bytes);
        return true;
    } catch (const CFailure& thrown) {
        failure = thrown;
        return false;
    }
}

}  // namespace fw

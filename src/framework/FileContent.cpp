/*
 * Writes and reads whole files. CNewFile creates a file in a held folder, writes it and, on
 * Commit, renames a temporary into place. Without Commit, the destructor removes what it created.
 * ReplaceFileContent chains these steps in Replace, which throws a CFailure at the first failing
 * step. That failure is caught and handed back.
 */
#include "framework/FileContent.h"

#include <windows.h>

#include <algorithm>

#include "framework/FileSecurity.h"
#include "framework/Handles.h"
#include "framework/Text.h"

namespace fw {
namespace {

constexpr int kTemporaryNameAttempts = 100;
// Each WriteFile call takes at most 1 MiB, which keeps every chunk within a DWORD.
constexpr size_t kLargestWrite = 1u << 20;

// The last error, taken right after the step that failed.
[[noreturn]] void Fail(const wchar_t* operation, const std::wstring& path) {
    // The error must be read before any other call can overwrite it.
    throw CFailure::System(operation, path, ::GetLastError());
}

void Replace(const CHeldFolder& folder, const std::wstring& name, const std::string& bytes) {
    const std::wstring path = folder.PathOf(name);
    CFileIdentity original;
    if (!original.Read(folder, name)) Fail(L"read the attributes and security of", path);
    // Windows refuses to replace a read-only file; Wine does not, so ask first.
    if (original.Attributes() & FILE_ATTRIBUTE_READONLY) {
        throw CFailure::System(L"save read-only file", path, ERROR_ACCESS_DENIED);
    }
    CNewFile file(folder, name);
    // The temporary file starts with the original's kept attributes, and its handle may set its
    // owner and DACL.
    if (!file.Create(true, original.AttributesToKeep(), READ_CONTROL | WRITE_DAC | WRITE_OWNER)) {
        Fail(L"create a temporary file beside", path);
    }
    // Written through to the disk before it takes the file's place.
    if (!file.Write(bytes.data(), bytes.size()) || !::FlushFileBuffers(file.Handle())) Fail(L"write", file.Path());
    // The security is applied before the rename, so the file never sits under the original's name
    // without it.
    if (!original.ApplySecurityTo(file.Handle())) Fail(L"set the security of", file.Path());
    // A throw before this point leaves the temporary file to the CNewFile destructor, and the
    // original stays untouched.
    if (!file.Commit()) Fail(L"replace", path);
}

}  // namespace

CNewFile::~CNewFile() {
    if (m_file && !m_bKept) RemoveWhenClosed(m_file.Get());
}

bool CNewFile::Create(bool replacing, DWORD attributes, ACCESS_MASK access) {
    static LONG s_counter = 0;
    // DELETE is always asked for, since both the rename in Commit and removal in the destructor
    // need it.
    access |= GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | DELETE;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        // When replacing, the name becomes, for example, "a.txt.1234-7.tmp": process id, then a
        // process-wide counter.
        m_strCreated = replacing ? m_strName + Format(L".%lu-%ld.tmp", ::GetCurrentProcessId(),
                                                      ::InterlockedIncrement(&s_counter))
                                 : m_strName;
        // FILE_CREATE fails on an existing name, and share mode 0 keeps others from opening the
        // file while it is held.
        m_file = m_folder.Open(m_strCreated, access, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, attributes);
        // Only a name collision while replacing leads to another try, up to 100. Otherwise the
        // first result stands, including failure.
        if (m_file || !replacing || ::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return m_file.IsValid();
}

bool CNewFile::Write(const char* bytes, size_t size) {
    for (size_t done = 0; done < size;) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min(size - done, kLargestWrite));
        if (!::WriteFile(m_file.Get(), bytes + done, chunk, &written, nullptr)) return false;
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

bool CNewFile::Commit() {
    // A file created under its final name is kept as it is. A temporary one is kept only if the
    // rename succeeds.
    m_bKept = m_strCreated == m_strName || m_folder.RenameInto(m_file.Get(), m_strName);
    return m_bKept;
}

bool ReadWholeFile(HANDLE file, unsigned long long largest, std::string& bytes) {
    LARGE_INTEGER size;
    // Files larger than `largest` are refused before anything is allocated.
    if (!::GetFileSizeEx(file, &size) || static_cast<unsigned long long>(size.QuadPart) > largest) return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        const DWORD wanted = static_cast<DWORD>(bytes.size() - done);
        if (!::ReadFile(file, &bytes[done], wanted, &read, nullptr)) return false;
        // A file that shrinks while it is read ends the loop early, and the string is cut to what
        // arrived.
        if (read == 0) break;
        done += read;
    }
    bytes.resize(done);
    return true;
}

bool ReadWholeFile(const std::wstring& path, unsigned long long largest, std::string& bytes) {
    const UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && ReadWholeFile(file.Get(), largest, bytes);
}

bool ReplaceFileContent(const CHeldFolder& folder, const std::wstring& name, const std::string& bytes,
                        CFailure& failure) {
    try {
        Replace(folder, name, bytes);
        return true;
    } catch (const CFailure& thrown) {
        failure = thrown;
        return false;
    }
}

}  // namespace fw

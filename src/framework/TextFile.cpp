/*
 * Opens a file through CreateFileW (behind an overridable hook) and hands the handle to a C
 * runtime descriptor, which in turn goes to a text-mode stream. Reads and writes therefore use
 * stdio buffering and CR LF translation. Ownership passes from the unique handle to the descriptor
 * and then to the stream in m_file, whose reset closes all of them. Characters map to one byte
 * each way, so ReadLine and WriteLine round-trip text from U+0000 to U+00FF.
 */
#include "framework/TextFile.h"

#include <fcntl.h>
#include <io.h>

namespace fw {

HANDLE CTextFile::CreateHandle(const std::wstring& path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                               DWORD disposition, DWORD flagsAndAttributes) {
    return ::CreateFileW(path.c_str(), access, share, security, disposition, flagsAndAttributes, nullptr);
}

bool CTextFile::Open(const std::wstring& path, unsigned flags, CFileError* error,
                     const CSecurityDescriptor* security) {
    // A stream this object already holds is closed first, so a failed Open leaves the object
    // closed.
    Close();
    const bool write = (flags & modeWrite) != 0;
    const DWORD access = write ? GENERIC_WRITE : GENERIC_READ;
    // A writer shares nothing, so nobody else can open the file while it is being written.
    const DWORD share = write ? 0 : (FILE_SHARE_READ | FILE_SHARE_WRITE);
    const bool createNew = (flags & modeCreateNew) != 0;
    const DWORD disposition = createNew ? CREATE_NEW : OPEN_EXISTING;
    // A new file is created in place of the name itself, never at the target
    // of a link of that name.
    const DWORD flagsAndAttributes = FILE_ATTRIBUTE_NORMAL | (createNew ? FILE_FLAG_OPEN_REPARSE_POINT : 0);

    SECURITY_ATTRIBUTES attributes{sizeof(attributes), security ? security->Get() : nullptr, FALSE};
    UniqueFileHandle handle(
        CreateHandle(path, access, share, security ? &attributes : nullptr, disposition, flagsAndAttributes));
    if (!handle) {
        if (error) *error = CFileError::FromOsError(::GetLastError(), path);
        return false;
    }

    // The descriptor takes over the handle, and the stream the descriptor.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.Get()),
                                     (write ? _O_WRONLY : _O_RDONLY) | _O_TEXT);
    if (fd == -1) {
        if (error) *error = CFileError(CFileError::generic, 0, path);
        return false;
    }
    // The handle is released only once _open_osfhandle has taken it: releasing earlier would leak
    // it on failure, and not releasing would close it twice.
    handle.Release();
    FILE* stream = ::_fdopen(fd, write ? "wt" : "rt");
    if (!stream) {
        ::_close(fd);
        if (error) *error = CFileError(CFileError::generic, 0, path);
        return false;
    }
    m_file.Reset(stream);
    return true;
}

void CTextFile::Close() { m_file.Reset(); }

bool CTextFile::ReadLine(std::wstring& line) {
    line.clear();
    if (!m_file) return false;
    int c;
    bool readAny = false;
    while ((c = std::fgetc(m_file.Get())) != EOF) {
        readAny = true;
        if (c == '\n') return true;
        line.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    // A last line without a line end still counts, and only a read that finds no byte at all
    // answers false.
    return readAny;
}

bool CTextFile::WriteBytes(const std::string& bytes) {
    if (!m_file) return false;
    return std::fwrite(bytes.data(), 1, bytes.size(), m_file.Get()) == bytes.size();
}

bool CTextFile::WriteLine(const std::wstring& line) {
    std::string bytes;
    bytes.reserve(line.size() + 1);
    for (wchar_t c : line) bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    bytes.push_back('\n');
    return WriteBytes(bytes);
}

bool CTextFile::Flush() { return m_file && std::fflush(m_file.Get()) == 0; }

bool ReadTextLines(const std::wstring& path, std::vector<std::wstring>& lines, CFileError* error) {
    lines.clear();
    CTextFile file;
    if (!file.Open(path, CTextFile::modeRead, error)) return false;
    std::wstring line;
    while (file.ReadLine(line)) lines.push_back(line);
    return true;
}

}  // namespace fw

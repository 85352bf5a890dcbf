/*
 * Writes lines to a standard handle. The constructor takes the handle once and decides whether it
 * is a console. WriteLine then writes wide text to a console, or UTF-8 bytes to a pipe or file.
 */
#include "framework/Console.h"

#include "framework/Text.h"

namespace fw {
namespace {

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    // A character device such as NUL is FILE_TYPE_CHAR but has no console mode, so it gets bytes.
    return ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode);
}

}  // namespace

CConsoleStream::CConsoleStream(DWORD standardHandle)
    : m_handle(::GetStdHandle(standardHandle)), m_bConsole(IsConsole(m_handle)) {}

bool CConsoleStream::WriteLine(const std::wstring& line) const {
    if (m_handle == nullptr || m_handle == INVALID_HANDLE_VALUE) return false;
    const std::wstring text = line + L"\r\n";
    if (m_bConsole) {
        DWORD written = 0;
        const DWORD length = static_cast<DWORD>(text.size());
        return ::WriteConsoleW(m_handle, text.data(), length, &written, nullptr) && written == length;
    }
    const std::string bytes = Utf8Bytes(text);
    // WriteFile may take part of the bytes, so the loop carries on from where it stopped. A call
    // that writes nothing ends it with false instead of looping forever.
    for (size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        const DWORD wanted = static_cast<DWORD>(bytes.size() - done);
        if (!::WriteFile(m_handle, bytes.data() + done, wanted, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

}  // namespace fw

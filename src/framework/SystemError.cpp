/*
 * Turns a system error code into the system's own message text in a buffer the system allocates
 * and the held local memory frees, then trims the trailing line break.
 */
#include "framework/SystemError.h"

#include "framework/Handles.h"

namespace fw {

std::wstring SystemErrorText(DWORD error) {
    UniqueLocalMemory message;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                         reinterpret_cast<LPWSTR>(message.Put()), 0, nullptr);
    // FormatMessageW answers 0 for a code it has no text for, and the caller then gets an empty
    // string.
    if (length == 0 || !message) return std::wstring();
    std::wstring text(static_cast<const wchar_t*>(message.Get()), length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    return text;
}

}  // namespace fw

/*
 * Provides wide printf formatting into a bounded buffer, substring replacement, and conversion
 * between UTF-8 and UTF-16 through the system's code page calls. Each conversion first asks the
 * system for the length it needs, then converts into a string of exactly that size. FromUtf8 and
 * ToUtf8 reject invalid input, while Utf8Bytes lets the system substitute for it.
 */
#include "framework/Text.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace fw {

namespace {
constexpr size_t kFormatCapacity = 1024;
}  // namespace

std::wstring FormatV(size_t capacity, const wchar_t* format, va_list args) {
    // The extra zeroed character guarantees a terminator. When the text is cut, _vsnwprintf writes
    // `capacity` characters with no NUL, and wcsnlen then stops at `capacity`.
    std::vector<wchar_t> buffer(capacity + 1, L'\0');
    ::_vsnwprintf(buffer.data(), capacity, format, args);
    return std::wstring(buffer.data(), ::wcsnlen(buffer.data(), capacity));
}

std::wstring Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text = FormatV(kFormatCapacity, format, args);
    va_end(args);
    return text;
}

std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with) {
    if (what.empty()) return text;
    size_t at = 0;
    while ((at = text.find(what, at)) != std::wstring::npos) {
        text.replace(at, what.size(), with);
        // Moving past the inserted text keeps a `with` that contains `what` from matching again,
        // so replacing "a" with "aa" in "a" gives "aa" rather than looping forever.
        at += with.size();
    }
    return text;
}

std::optional<std::wstring> FromUtf8(const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    // Empty input has already returned, so a length of 0 here means MB_ERR_INVALID_CHARS found an
    // invalid sequence.
    if (length <= 0) return std::nullopt;
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, &text[0], length);
    return text;
}

std::optional<std::string> ToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::nullopt;
    std::string bytes(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, &bytes[0], length, nullptr, nullptr);
    return bytes;
}

std::string Utf8Bytes(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &bytes[0], length, nullptr, nullptr);
    return bytes;
}

}  // namespace fw

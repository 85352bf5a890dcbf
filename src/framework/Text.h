// Text conversions and formatting shared by every layer.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>

namespace fw {

// Wide printf formatting (%s takes a wide string, %d an int) into at most
// `capacity` characters.
std::wstring FormatV(size_t capacity, const wchar_t* format, va_list args);
std::wstring Format(const wchar_t* format, ...);

// Replaces every occurrence of `what`; inserted text is not searched again.
std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with);

// UTF-8 to UTF-16 and back; nothing when the input is not valid (a byte
// sequence that is no UTF-8, a lone surrogate).
std::optional<std::wstring> FromUtf8(const std::string& bytes);
std::optional<std::string> ToUtf8(const std::wstring& text);
// UTF-8 bytes of the text; a character that has none (a lone surrogate)
// becomes U+FFFD.
std::string Utf8Bytes(const std::wstring& text);

}  // namespace fw

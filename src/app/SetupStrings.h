// The launcher's shared string rules: exact comparison is std::wstring's own;
// these add ASCII-only upper-casing and case folding, trimming, replacement
// and printf-style formatting.
#pragma once

#include <optional>
#include <string>

#include "framework/Text.h"

namespace setup {

// Changes a-z to A-Z and leaves every other character as it is.
std::wstring UpperAscii(std::wstring text);
// True when both texts are equal once A-Z and a-z are folded together
// (allocates nothing, so it cannot fail).
bool EqualsNoCaseAscii(const std::wstring& a, const std::wstring& b);
// Removes trailing, then leading white space (the C runtime's wide test).
std::wstring TrimWhiteSpace(std::wstring text);
// True for a path that names its place whatever the current drive and
// directory are: a drive letter, a colon and a backslash (C:\ORB4), or a
// network share (\\server\share, \\server\share\ORB4). Relative paths
// (ORB4, C:ORB4, \ORB4), a bare drive (C:), unexpanded variables
// (%ProgramFiles%\ORB4) and the \\.\ and \\?\ namespaces are not.
bool IsAbsolutePath(const std::wstring& path);
// The root of an absolute path, with its closing backslash: "C:\" or
// "\\server\share\".
std::wstring RootOfAbsolutePath(const std::wstring& path);

// Wide printf formatting and replacement, the framework's.
using fw::Format;
using fw::FormatV;
using fw::ReplaceAll;

// The launcher's own program path read into a buffer of `capacity`
// characters. Nothing when it does not fit whole (the log says so): the
// operation that needs it fails rather than use a cut path.
std::optional<std::wstring> LauncherPath(unsigned capacity);
// The launcher's directory: its own program path (as above), a-z
// upper-cased, cut before the last backslash. A launcher at the root of a
// drive gives the bare drive, such as "E:".
std::optional<std::wstring> LauncherDirectory(unsigned capacity);

}  // namespace setup

// A program's command line taken apart into arguments by the system's rules.
#pragma once

#include <string>
#include <vector>

namespace fw {

// The arguments of `text`, the part of a command line after the program's
// name, as the system splits them (CommandLineToArgvW): blanks separate,
// quotes group, backslashes escape quotes. An empty text has none.
std::vector<std::wstring> SplitArguments(const std::wstring& text);

// What follows the first `count` arguments of `text`, from its first
// non-blank character on, exactly as written. It is found by the same
// rules, in one pass over `text`. Empty when nothing follows them.
std::wstring TextAfterArguments(const std::wstring& text, size_t count);

}  // namespace fw

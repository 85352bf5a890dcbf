// The running program's own file.
#pragma once

#include <string>

namespace fw {

// The longest path the system can report, in characters.
constexpr unsigned kLongestPath = 32768;

// The full path of the running program file, as the system reports it into a
// buffer of `capacity` characters. Empty when it does not fit whole: a path
// cut to the buffer would name another file.
std::wstring ModuleFileName(unsigned capacity);

}  // namespace fw

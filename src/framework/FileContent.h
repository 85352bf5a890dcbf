// A file's whole content: read at once, and replaced without ever being left
// half-written.
#pragma once

#include <string>

#include "framework/Failure.h"

namespace fw {

// Reads the file (shared with readers and writers) into `bytes`; false when
// it cannot be opened or read, or is larger than `largest` bytes.
bool ReadWholeFile(const std::wstring& path, unsigned long long largest, std::string& bytes);

// Replaces the file's content. The new content goes to a file of its own
// beside it that takes over the file's hidden, system and not-indexed
// attributes and its owner, group and DACL, and is then renamed over it: the
// file is either as it was or wholly new, and other names of the old file
// (hard links) keep the old content. A read-only file is refused. False, with
// what failed in `failure`, when the file stays as it was.
bool ReplaceFileContent(const std::wstring& path, const std::string& bytes, CFailure& failure);

}  // namespace fw

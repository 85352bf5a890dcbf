// The check of an installation medium against the launcher's own rules: the
// files the launcher reads, read as it reads them, and what it would make of
// them. The medium is only read.
#pragma once

#include <string>

#include "mediumcheck/Findings.h"

namespace mediumcheck {

// The exit codes of MediumCheck.exe.
constexpr int kExitNoErrors = 0;
constexpr int kExitErrors = 1;
constexpr int kExitNotChecked = 2;

// The medium's root as the launcher forms its own directory: without a
// trailing backslash, so that the root of a drive is the bare drive ("E:").
std::wstring MediumRoot(const std::wstring& fullPath);

// Checks the medium whose root is `root` (as MediumRoot gives it).
void CheckMedium(const std::wstring& root, CFindings& findings);

}  // namespace mediumcheck

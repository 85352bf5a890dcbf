// Starting another program.
#pragma once

#include <windows.h>
#include <string>

namespace fw {

// Starts `program` with `commandLine` (whose first token names the program
// again, as the started program expects) in `directory`, in a process group
// of its own, and does not wait for it. Answers ERROR_SUCCESS, or the
// system's error code when the program could not be started.
DWORD StartDetachedProcess(const std::wstring& program, const std::wstring& commandLine,
                           const std::wstring& directory);

}  // namespace fw

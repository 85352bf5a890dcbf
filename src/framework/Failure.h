// What failed, where, and what the system answered: the detail that a log
// line gives whoever has to find out why a run went wrong.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

struct CFailure {
    enum class Code { SystemError, HResult };

    std::wstring operation;  // what was being done: "copy", "replace", ...
    std::wstring path;       // what it was done to; empty when nothing is named
    unsigned long code = 0;
    Code kind = Code::SystemError;

    static CFailure System(const std::wstring& operation, const std::wstring& path, DWORD error);
    static CFailure Com(const std::wstring& operation, const std::wstring& path, HRESULT hr);
};

// The failure as one log line: "Failed: <operation> <path>: error <n>.",
// n the system error in decimal or the HRESULT as 0x%08X. Without a path
// the line says "(no path)" in its place.
std::wstring FailureLine(const CFailure& failure);

}  // namespace fw

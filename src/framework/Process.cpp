#include "framework/Process.h"

#include <vector>

#include "framework/Handles.h"

namespace fw {

DWORD StartDetachedProcess(const std::wstring& program, const std::wstring& commandLine,
                           const std::wstring& directory) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // The system may write into the command line: it gets a copy of its own.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    if (!::CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP,
                          nullptr, directory.c_str(), &startup, &process)) {
        return ::GetLastError();
    }
    const UniqueKernelHandle processHandle(process.hProcess);
    const UniqueKernelHandle threadHandle(process.hThread);
    return ERROR_SUCCESS;
}

}  // namespace fw

// Stands in for the real installer data1.exe in the end-to-end tests: records
// the command line and the current directory it was started with into
// "installer-received.txt" beside itself (UTF-8, two lines) and exits 0.
// The file is written under a temporary name and then renamed, so a reader
// never sees half of it.
//
// Files beside it change what it does after its record:
// - "installer-exit-code.txt" (a decimal number): it exits with that code;
// - "installer-hold": it lingers while that file exists (a minute at most);
// - "installer-child": it starts a copy of itself that writes
//   "installer-child.txt", lingers as above and exits 0, and then exits at
//   once itself, so that only the processes it started keep it going.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/Handles.h"

namespace {

// The argument that makes a copy of the double its lingering child.
constexpr wchar_t kChildArgument[] = L"/installer-double-child";
// The longest a double lingers, in milliseconds; no test waits that long.
constexpr DWORD kLongestLinger = 60000;
constexpr DWORD kLingerPoll = 20;

std::wstring OwnPath() {
    std::vector<wchar_t> buffer(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return std::wstring(buffer.data(), length);
}

std::wstring DirectoryOf(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring CurrentDirectory() {
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    std::vector<wchar_t> buffer(needed + 1, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    return std::wstring(buffer.data(), length);
}

std::string ToUtf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length, nullptr, nullptr);
    return utf8;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
    fw::UniqueFileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::string ReadWhole(const std::wstring& path) {
    fw::UniqueFileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return std::string();
    char buffer[64] = {};
    DWORD read = 0;
    ::ReadFile(file.Get(), buffer, sizeof(buffer) - 1, &read, nullptr);
    return std::string(buffer, read);
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Written under a temporary name first, so that a reader sees all or nothing.
bool WriteRecord(const std::wstring& directory, const std::wstring& name, const std::string& record) {
    const std::wstring partial = directory + L"\\" + name + L".partial";
    return WriteWhole(partial, record) &&
           ::MoveFileExW(partial.c_str(), (directory + L"\\" + name).c_str(), MOVEFILE_REPLACE_EXISTING);
}

void LingerWhileHeld(const std::wstring& directory) {
    const std::wstring hold = directory + L"\\installer-hold";
    for (DWORD waited = 0; Exists(hold) && waited < kLongestLinger; waited += kLingerPoll) ::Sleep(kLingerPoll);
}

bool StartLingeringChild(const std::wstring& program) {
    std::wstring commandLine = L"\"" + program + L"\" " + kChildArgument;
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started)) {
        return false;
    }
    const fw::UniqueKernelHandle process(started.hProcess);
    const fw::UniqueKernelHandle thread(started.hThread);
    return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring commandLine = ::GetCommandLineW();
    const std::wstring program = OwnPath();
    const std::wstring directory = DirectoryOf(program);
    if (commandLine.find(kChildArgument) != std::wstring::npos) {
        if (!WriteRecord(directory, L"installer-child.txt", "started\r\n")) return 1;
        LingerWhileHeld(directory);
        return 0;
    }

    const std::string record = "command line: " + ToUtf8(commandLine) + "\r\n" +
                               "current directory: " + ToUtf8(CurrentDirectory()) + "\r\n";
    if (!WriteRecord(directory, L"installer-received.txt", record)) return 1;
    const int exitCode = std::atoi(ReadWhole(directory + L"\\installer-exit-code.txt").c_str());
    if (Exists(directory + L"\\installer-child")) return StartLingeringChild(program) ? exitCode : 1;
    LingerWhileHeld(directory);
    return exitCode;
}

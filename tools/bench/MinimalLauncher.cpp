// The yardstick of scripts/bench: the least a setup launcher must do before it
// hands over. It broadcasts the launcher's registered message, initialises the
// common controls and COM, starts data1.exe from its own folder with a
// language option, and ends without waiting for it.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <string>

#include "framework/ComPtr.h"
#include "framework/Handles.h"

namespace {

constexpr wchar_t kSetupMessageName[] = L"5D20F1A7-93B6-4e1c-8C0B-71E4A9D3B260";
constexpr wchar_t kLanguageOption[] = L" /l1031";

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ::PostMessageW(HWND_BROADCAST, ::RegisterWindowMessageW(kSetupMessageName), 0, 0);
    ::InitCommonControls();
    const fw::ComInitializer com;

    wchar_t path[MAX_PATH * 2] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring directory = path;
    directory.erase(directory.rfind(L'\\'));
    std::wstring commandLine = directory + L"\\data1.exe" + kLanguageOption;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(), &startup,
                          &started)) {
        return 1;
    }
    const fw::UniqueKernelHandle process(started.hProcess);
    const fw::UniqueKernelHandle thread(started.hThread);
    return 0;
}

// The program's entry: harden the process, then run the application object.
#include <windows.h>

#include <cstdlib>

#include "app/Locations.h"
#include "framework/App.h"
#include "framework/Library.h"
#include "framework/Module.h"
#include "framework/Path.h"

namespace {

// Where the system cannot restrict the search to its own folder: at least
// the current directory, which may be any folder the user started from, is
// no longer searched.
void RemoveCurrentDirectoryFromDllSearch() {
    const std::wstring path = fw::ModuleFileName(locations::kEntryPathCapacity);
    if (path.find(L'\\') == std::wstring::npos) return;
    ::SetDllDirectoryW((fw::Dir(path) + L"\\").c_str());
}

}  // namespace

// What ends the process after an exception nobody caught. The runtime's own
// handler would first write the exception's type to standard error, which a
// GUI program does not have, and bring along a C++ name demangler for that.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    // Before anything can load a library by name: the launcher's folder
    // (a download folder, say) and PATH may hold planted copies.
    if (!fw::RestrictLibrarySearchToSystemFolder()) RemoveCurrentDirectoryFromDllSearch();
    ::HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
    fw::CAppBase* app = fw::CAppBase::Current();
    return app ? app->Start(instance, commandLine) : 1;
}

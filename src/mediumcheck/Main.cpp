// MediumCheck.exe [FOLDER]: checks the installation medium whose root is
// FOLDER (the current directory when none is given) against the launcher's
// rules, prints one line per finding and a summary, and exits with 0 (no
// error), 1 (errors) or 2 (the folder cannot be checked).
#include <windows.h>

#include <string>

#include "framework/Console.h"
#include "framework/FolderAccess.h"
#include "framework/Library.h"
#include "framework/SystemError.h"
#include "mediumcheck/MediumCheck.h"

namespace {

constexpr wchar_t kUsage[] = L"usage: MediumCheck.exe [FOLDER]";
constexpr wchar_t kPurpose[] =
    L"Checks the installation medium whose root is FOLDER (the current directory when none is given) "
    L"against the rules of the launcher Setup.exe.";

bool AsksForHelp(const std::wstring& argument) {
    return argument == L"/?" || argument == L"-h" || argument == L"--help";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Whatever the system loads for us comes from its own folder.
    fw::RestrictLibrarySearchToSystemFolder();
    const fw::CConsoleStream output(STD_OUTPUT_HANDLE);
    const fw::CConsoleStream errors(STD_ERROR_HANDLE);
    if (argc == 2 && AsksForHelp(argv[1])) {
        output.WriteLine(kUsage);
        output.WriteLine(kPurpose);
        return mediumcheck::kExitNoErrors;
    }
    if (argc > 2) {
        errors.WriteLine(kUsage);
        return mediumcheck::kExitNotChecked;
    }

    const std::wstring folder = fw::FullPath(argc == 2 ? argv[1] : L".");
    const DWORD error = fw::FolderListingError(folder);
    if (error != ERROR_SUCCESS) {
        const std::wstring reason = fw::SystemErrorText(error);
        errors.WriteLine(L"error: " + folder + L": cannot be checked" + (reason.empty() ? L"" : L": " + reason));
        return mediumcheck::kExitNotChecked;
    }

    mediumcheck::CFindings findings;
    mediumcheck::CheckMedium(mediumcheck::MediumRoot(folder), findings);
    for (const mediumcheck::Finding& finding : findings.All()) output.WriteLine(mediumcheck::FindingLine(finding));
    output.WriteLine(mediumcheck::SummaryLine(findings));
    return findings.Count(mediumcheck::Severity::Error) > 0 ? mediumcheck::kExitErrors : mediumcheck::kExitNoErrors;
}

// MediumCheck.exe [--sarif FILE] [FOLDER]: checks the installation medium
// whose root is FOLDER (the current directory when none is given) against
// the launcher's rules, prints one line per finding and a summary, writes the
// same findings to FILE as a SARIF log when asked, and exits with 0 (no
// error), 1 (errors) or 2 (the folder cannot be checked, or FILE cannot be
// written).
#include <windows.h>

#include <string>
#include <vector>

#include "framework/Console.h"
#include "framework/FolderAccess.h"
#include "framework/Library.h"
#include "framework/SystemError.h"
#include "mediumcheck/MediumCheck.h"
#include "mediumcheck/Options.h"
#include "mediumcheck/SarifLog.h"

namespace {

constexpr wchar_t kPurpose[] =
    L"Checks the installation medium whose root is FOLDER (the current directory when none is given) "
    L"against the rules of the launcher Setup.exe; with --sarif, also writes the findings to FILE as a "
    L"SARIF 2.1.0 log.";

// The run's exit code, once its log is written where one was asked for.
int Finish(const mediumcheck::CheckRun& run, mediumcheck::CLogFile* log, const fw::CConsoleStream& errors) {
    if (log && !log->Commit(mediumcheck::SarifLog(run))) {
        errors.WriteLine(log->FailureLine());
        return mediumcheck::kExitNotChecked;
    }
    return run.exitCode;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Whatever the system loads for us comes from its own folder.
    fw::RestrictLibrarySearchToSystemFolder();
    const fw::CConsoleStream output(STD_OUTPUT_HANDLE);
    const fw::CConsoleStream errors(STD_ERROR_HANDLE);
    const mediumcheck::CheckOptions options =
        mediumcheck::ParseOptions(std::vector<std::wstring>(argv + 1, argv + argc));
    if (options.help) {
        output.WriteLine(mediumcheck::kUsage);
        output.WriteLine(kPurpose);
        return mediumcheck::kExitNoErrors;
    }
    if (!options.valid) {
        errors.WriteLine(mediumcheck::kUsage);
        return mediumcheck::kExitNotChecked;
    }
    // The log's file is made first: a log that cannot be written stops the
    // run before anything is checked or printed.
    mediumcheck::CLogFile sarif;
    mediumcheck::CLogFile* log = options.sarifLog ? &sarif : nullptr;
    if (log && !log->Create(fw::FullPath(*options.sarifLog))) {
        errors.WriteLine(log->FailureLine());
        return mediumcheck::kExitNotChecked;
    }

    const std::wstring folder = fw::FullPath(options.folder);
    const DWORD error = fw::FolderListingError(folder);
    if (error != ERROR_SUCCESS) {
        const std::wstring reason = fw::SystemErrorText(error);
        const std::wstring failure = folder + L": cannot be checked" + (reason.empty() ? L"" : L": " + reason);
        errors.WriteLine(L"error: " + failure);
        return Finish({mediumcheck::MediumRoot(folder), nullptr, failure, mediumcheck::kExitNotChecked}, log, errors);
    }

    mediumcheck::CFindings findings;
    mediumcheck::CheckMedium(mediumcheck::MediumRoot(folder), findings);
    for (const mediumcheck::Finding& finding : findings.All()) output.WriteLine(mediumcheck::FindingLine(finding));
    output.WriteLine(mediumcheck::SummaryLine(findings));
    const int exitCode =
        findings.Count(mediumcheck::Severity::Error) > 0 ? mediumcheck::kExitErrors : mediumcheck::kExitNoErrors;
    return Finish({mediumcheck::MediumRoot(folder), &findings, L"", exitCode}, log, errors);
}

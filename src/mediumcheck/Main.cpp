// MediumCheck.exe [--sarif FILE] [FOLDER]: checks the installation medium
// whose root is FOLDER (the current directory when none is given) against
// the launcher's rules, prints one line per finding and a summary, writes the
// same findings to FILE as a SARIF log when asked, and exits with 0 (no
// error), 1 (errors) or 2 (the folder cannot be checked, FILE cannot be
// written, or something stopped the check).
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "framework/Console.h"
#include "framework/Failure.h"
#include "framework/FileError.h"
#include "framework/FolderAccess.h"
#include "framework/Library.h"
#include "framework/SystemError.h"
#include "framework/Text.h"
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

// The last resort: what stopped the check goes to standard error, and the
// check ends with 2, as when the folder cannot be checked.
void ReportStop(const std::wstring& reason) {
    fw::CConsoleStream(STD_ERROR_HANDLE).WriteLine(L"error: the check stopped: " + reason);
}

std::wstring ReasonOfCurrentException() {
    try {
        throw;
    } catch (const fw::CFailure& failure) {
        return fw::FailureLine(failure);
    } catch (const fw::CFileError& error) {
        return fw::Format(L"%s: error %lu", error.FileName().c_str(), error.OsError());
    } catch (const std::bad_alloc&) {
        return L"out of memory";
    } catch (const std::exception& error) {
        return fw::FromUtf8(error.what()).value_or(L"an exception");
    } catch (...) {
        return L"an exception";
    }
}

[[noreturn]] void ReportTermination() {
    ReportStop(std::current_exception() ? ReasonOfCurrentException() : L"terminated");
    ::TerminateProcess(::GetCurrentProcess(), mediumcheck::kExitNotChecked);
    std::abort();
}

LONG WINAPI ReportFault(EXCEPTION_POINTERS* fault) {
    ReportStop(fw::Format(L"exception 0x%08lX", fault->ExceptionRecord->ExceptionCode));
    ::TerminateProcess(::GetCurrentProcess(), mediumcheck::kExitNotChecked);
    return EXCEPTION_EXECUTE_HANDLER;
}

int CheckAsAsked(int argc, wchar_t** argv) {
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Whatever the system loads for us comes from its own folder.
    fw::RestrictLibrarySearchToSystemFolder();
    // No failure ends the check unreported.
    ::SetUnhandledExceptionFilter(ReportFault);
    std::set_terminate(ReportTermination);
    try {
        return CheckAsAsked(argc, argv);
    } catch (...) {
        ReportStop(ReasonOfCurrentException());
        return mediumcheck::kExitNotChecked;
    }
}

// The findings of a check as a SARIF 2.1.0 log, which build pipelines show
// as annotations on the medium's files and lines, and the file it goes to.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "framework/FileContent.h"
#include "framework/HeldFolder.h"
#include "mediumcheck/Findings.h"

namespace mediumcheck {

// The name by which a log's locations refer to the medium's root.
constexpr char kRootBaseId[] = "MEDIUMROOT";

// What the log tells of one run of the check.
struct CheckRun {
    std::wstring root;                    // the medium's root, as MediumRoot gives it
    const CFindings* findings = nullptr;  // null when the medium could not be checked
    std::wstring failure;                 // why it could not be checked
    int exitCode = 0;
};

// The log, as UTF-8 JSON: the tool with every rule, one result per finding in
// their order, the invocation's outcome and exit code.
std::string SarifLog(const CheckRun& run);

// A folder as a file: URI with a trailing slash (file:///C:/Media/Zantor%204.2/,
// file://server/share/), and a name below it as a relative URI (sl_dll/a%20b.dll).
std::string FolderUri(const std::wstring& folder);
std::string RelativeUri(const std::wstring& name);

// The file a log goes to: made under a temporary name beside its own before
// the check, and given its name once the log is written whole, so that it is
// either the whole log or not there (an older file of that name stays until
// then).
class CLogFile {
public:
    // Makes the temporary file beside `path` (a full path). False when it
    // cannot be, or when a folder or a read-only file has the name.
    bool Create(const std::wstring& path);
    // Writes the log and gives it its name; false when either fails, and the
    // temporary file is gone.
    bool Commit(const std::string& bytes);
    // "error: <path>: cannot be written: <the system's reason>".
    std::wstring FailureLine() const;

private:
    bool Fail(DWORD error);

    std::wstring m_strPath;
    fw::CHeldFolder m_folder;
    std::unique_ptr<fw::CNewFile> m_file;
    DWORD m_error = ERROR_SUCCESS;
};

}  // namespace mediumcheck

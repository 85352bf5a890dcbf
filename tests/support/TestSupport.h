// Helpers shared by the tests: a message box recorder, a sandbox folder that
// is wiped before and after, and small file helpers.
#pragma once

#include <windows.h>

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/FileSearch.h"
#include "framework/HeldFolder.h"
#include "framework/Handles.h"
#include "framework/MessageBox.h"

namespace testing_support {

struct RecordedBox {
    HWND owner;
    std::wstring text;
    bool hasCaption;
    std::wstring caption;
    UINT type;
};

// Replaces the message box service for its lifetime: every box is recorded
// and answered from a queue of answers (IDOK when the queue is empty).
class MessageBoxRecorder : public fw::IMessageBoxService {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder() override;
    int Show(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type) override;

    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    const std::vector<RecordedBox>& Boxes() const { return m_boxes; }

private:
    std::vector<RecordedBox> m_boxes;
    std::deque<int> m_answers;
};

// A folder of the test's own below C:\setup-tests, emptied before and removed
// after; read-only attributes inside are cleared on the way.
class SandboxFolder {
public:
    explicit SandboxFolder(const std::wstring& name);
    ~SandboxFolder();
    const std::wstring& Path() const { return m_path; }
    std::wstring operator/(const std::wstring& relative) const { return m_path + L"\\" + relative; }

private:
    std::wstring m_path;
};

// A registry key of the test's own below HKEY_LOCAL_MACHINE, named
// Software\SetupTests\<name>, removed with everything in it before and after.
class RegistrySandbox {
public:
    explicit RegistrySandbox(const std::wstring& name);
    ~RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;
    // The key's path below HKEY_LOCAL_MACHINE.
    const std::wstring& Path() const { return m_path; }
    std::wstring operator/(const std::wstring& relative) const { return m_path + L"\\" + relative; }

private:
    std::wstring m_path;
};

// One registry value as it was when the guard was made: put back, or removed
// again with the keys created since, when the guard goes.
class RegistryValueGuard {
public:
    RegistryValueGuard(HKEY root, std::wstring keyPath, std::wstring valueName);
    ~RegistryValueGuard();
    RegistryValueGuard(const RegistryValueGuard&) = delete;
    RegistryValueGuard& operator=(const RegistryValueGuard&) = delete;

private:
    HKEY m_root;
    std::wstring m_keyPath;
    std::wstring m_valueName;
    std::wstring m_firstMissingKey;  // outermost key of the path that did not exist
    bool m_hadValue = false;
    DWORD m_type = 0;
    std::string m_bytes;
};

struct RegistryValue {
    bool exists;
    DWORD type;
    std::string bytes;
};
// The raw value; exists is false when the key or the value is missing.
RegistryValue QueryRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName);
// Stores raw data, creating the key (and its parents) when needed.
bool SetRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, DWORD type,
                      const std::string& bytes);
// The bytes of a text as the registry stores it: UTF-16, with a NUL unless told otherwise.
std::string RegistryTextBytes(const std::wstring& text, bool withTerminator = true);
bool SetRegistryText(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& text);
bool DeleteRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName);
bool RegistryKeyExists(HKEY root, const std::wstring& keyPath);
// Removes a key with everything below it; true when it is gone.
bool DeleteRegistryTree(HKEY root, const std::wstring& keyPath);

// The number of system handles this process holds now (directory searches
// and open registry keys among them); tells whether an operation closed
// everything it opened.
size_t CountOwnHandles();

// The machine-wide places the launcher writes to: its log, the staging
// folder, the folder of its copy for the staging run, and the RunOnce value
// that starts that copy.
constexpr wchar_t kLogPath[] = L"c:\\setup.log";
constexpr wchar_t kStagingFolder[] = L"C:\\sl_dll";
constexpr wchar_t kLocalLauncherFolder[] = L"C:\\ProgramData\\SetupLauncher";
constexpr wchar_t kRunOnceKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Runonce";
constexpr wchar_t kRunOnceValue[] = L"sl_dll";

// A folder of the machine that a test needs to own, such as C:\common: one
// that is there already is put aside for the test and back afterwards;
// whatever the test leaves there is removed.
class FolderAside {
public:
    explicit FolderAside(std::wstring path);
    ~FolderAside();
    FolderAside(const FolderAside&) = delete;
    FolderAside& operator=(const FolderAside&) = delete;
    // Nothing is at the path (an earlier folder could not be put aside otherwise).
    bool Clear() const;

private:
    std::wstring m_path;
    std::wstring m_savedPath;
    bool m_saved = false;
};

// The staging folder (C:\sl_dll unless told otherwise) of an earlier run, put aside.
class StagingFolderGuard : public FolderAside {
public:
    explicit StagingFolderGuard(std::wstring path = kStagingFolder) : FolderAside(std::move(path)) {}
};

// The sl_dll folder beside this test program, which stands in for the
// launcher's medium: removed before and after.
class MediumFolder {
public:
    MediumFolder();
    ~MediumFolder();
    MediumFolder(const MediumFolder&) = delete;
    MediumFolder& operator=(const MediumFolder&) = delete;
    static std::wstring Path();
};

// Stands in for the directory listing for its lifetime: the system's entries,
// with the paths it is given reported as reparse points (links), which Wine
// cannot make; remembers every directory whose entries were asked for.
class LinkMarkingListing : public fw::IDirectoryListing {
public:
    explicit LinkMarkingListing(std::vector<std::wstring> links);
    ~LinkMarkingListing() override;
    LinkMarkingListing(const LinkMarkingListing&) = delete;
    LinkMarkingListing& operator=(const LinkMarkingListing&) = delete;

    bool ForEachEntry(const fw::CHeldFolder& folder, const Visitor& visit) override;
    DWORD Attributes(const std::wstring& path) override;
    bool WasListed(const std::wstring& directory) const;

private:
    bool IsLink(const std::wstring& path) const;

    std::vector<std::wstring> m_links;
    std::vector<std::wstring> m_listed;
};

// Stands in for what handles tell of themselves for its lifetime: the
// system's answers, but a handle open on one of the objects given (known by
// its file identity, so also when it was opened through a Unix link, which
// Wine follows) tells the attributes, the security and the link target that
// Windows would: a reparse point, say, with an owner and a DACL of the test's
// choosing, pointing where the test says.
class ReportingHandleFacts : public fw::IHandleFacts {
public:
    ReportingHandleFacts();
    ~ReportingHandleFacts() override;
    ReportingHandleFacts(const ReportingHandleFacts&) = delete;
    ReportingHandleFacts& operator=(const ReportingHandleFacts&) = delete;

    // Handles on the object at `path` (followed as it stands) report
    // `added` among their attributes and, when given, the owner and DACL of
    // `securitySddl` (such as "O:BAD:(A;;FA;;;SY)") and the link target
    // `target`.
    bool Report(const std::wstring& path, DWORD added, const wchar_t* securitySddl = nullptr,
                const wchar_t* target = nullptr);

    DWORD Attributes(HANDLE object) override;
    fw::CSecurityDescriptor Security(HANDLE object) override;
    std::wstring LinkTarget(HANDLE link) override;

private:
    struct Reported {
        BY_HANDLE_FILE_INFORMATION identity;
        DWORD added;
        std::wstring securitySddl;
        std::wstring target;
    };
    const Reported* Find(HANDLE object) const;

    std::vector<Reported> m_reported;
};

// The Unix path of a Windows path under Wine (the last part need not exist);
// empty elsewhere.
std::string UnixPathOf(const std::wstring& path);
// The Windows path of a Unix path under Wine: drive Z: is the Unix root.
std::wstring WindowsPathOf(const std::string& unixPath);
// A file or folder beside this test program, which stands in for the
// launcher: its folder is the launcher directory the code under test sees.
std::wstring BesideThisProgram(const std::wstring& name);

// A variable of this program's environment; nothing when it is not set.
std::optional<std::wstring> EnvironmentValue(const std::wstring& name);
// Sets an environment variable of this process for its lifetime, so that a
// process started meanwhile inherits it; the earlier value comes back after.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const std::wstring& name, const std::wstring& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::wstring m_name;
    std::optional<std::wstring> m_previous;
};

// Starts `program` with the whole `commandLine`; the process's handle, which
// is empty when it did not start (and for a Unix program under Wine).
fw::UniqueKernelHandle StartProgram(const std::wstring& program, std::wstring commandLine);

// What a console program printed and how it ended.
struct ProgramOutput {
    bool ended = false;  // before the deadline; it was terminated otherwise
    DWORD exitCode = 0;
    std::string output;  // its standard output, as bytes
    std::string errors;  // its standard error, as bytes
};
// Runs `program` with the whole `commandLine` in `directory` (empty: this
// program's current one), its standard output and error read through pipes.
// A program still running after `timeoutMs` milliseconds is terminated.
ProgramOutput RunConsoleProgram(const std::wstring& program, std::wstring commandLine,
                                const std::wstring& directory, DWORD timeoutMs);
// The lines of a text whose lines end with CR LF, without their line ends.
std::vector<std::string> CrLfLines(const std::string& text);

// What only the Unix side can make under Wine, made through Unix tools that
// a Windows program may start; each waits ten seconds at most for its effect
// and answers whether it showed.
// A directory symbolic link, listed as a reparse point (attributes 0x410).
bool MakeUnixDirectoryLink(const std::wstring& link, const std::wstring& target);
// Removes such a link as itself (Wine's own calls would act on its target).
bool RemoveUnixLink(const std::wstring& link);
// Removes the tree at `top`, however deep; waits a minute at most.
bool RemoveDeepFolders(const std::wstring& top);
// A folder whose DACL, as Wine reads it, lets everyone write (mode 0777).
bool LetEveryoneWrite(const std::wstring& folder);

// The lines of c:\setup.log, without their CR LF.
std::vector<std::string> LogLines();
// setup.log in this program's TEMP folder (which its launchers share), where
// the log goes when it cannot be made where it is wanted.
std::wstring TempLogPath();

// Removes a tree whatever its attributes; true when nothing is left.
bool RemoveTreeForce(const std::wstring& path);
// A chain of `depth` folders named "d" below the new folder `top`, made
// from the bottom up so that no path grows with the depth (Wine's Unix side
// takes no path of more than about 4,096 characters).
bool MakeDeepFolders(const std::wstring& top, size_t depth);
// A depth at which walks that went down one call per folder ran out of stack.
constexpr size_t kDeepTree = 20000;
// Creates every missing folder of a path.
void MakeFolders(const std::wstring& path);
// Writes bytes to a file, creating its folders.
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);
bool PathExists(const std::wstring& path);
// UTF-8 text to and from wide text.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
// The text without its carriage returns, for comparing files that MSXML may
// have written back with LF line ends.
std::string WithoutCarriageReturns(std::string text);

}  // namespace testing_support

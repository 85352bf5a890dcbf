/*
 * Builds and clears the sandbox each end-to-end test runs in. It writes the medium into drive E:
 * (launcher copy, installer double with the control files that steer it, brand\cd_cfg.ini,
 * langs.txt and id_file), starts the launcher and finds its process, and reads back what the
 * launcher and the double wrote. LauncherProcess starts the launcher either through Wine's loader,
 * so a locale can be set, or by an exact command line. It then owns the process handle that
 * WaitForEnd, ExitCode and Children use. LauncherFixture::SetUp empties the sandbox, Start lays
 * out the medium before starting, and TearDown releases lingering doubles before ending the
 * launcher and wiping again.
 */
#include "LauncherSandbox.h"

#include <algorithm>
#include <vector>

#include "TestSupport.h"

using testing_support::kLogPath;
using testing_support::Narrow;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::RemoveTreeForce;
using testing_support::Widen;
using testing_support::WindowsPathOf;
using testing_support::WriteFileBytes;

namespace e2e {
namespace {

// File in which the installer double records its command line and current directory; ParseRecord
// reads it and InstallerRecordExists only tests that it is there.
constexpr wchar_t kRecordName[] = L"installer-received.txt";
// The files beside the installer double that tell it what to do.
constexpr wchar_t kExitCodeName[] = L"installer-exit-code.txt";
// While this file lies beside the double, the double and its child linger; ReleaseInstaller
// deletes it to let them end.
constexpr wchar_t kHoldName[] = L"installer-hold";
// Marker that makes the double start its lingering child; LayOutMedium writes it only for
// startsLingeringChild.
constexpr wchar_t kChildName[] = L"installer-child";
// Appears once the double's child has started; InstallerChildStarted tests for it.
constexpr wchar_t kChildRecordName[] = L"installer-child.txt";
// Image name by which TearDown finds leftover installer processes, whoever started them.
constexpr wchar_t kInstallerImage[] = L"data1.exe";
// How long a launcher may take to appear once Wine's loader has been started.
constexpr Milliseconds kLauncherStartTimeout{15000};
// How long what a terminated launcher started may take to end by itself.
constexpr Milliseconds kChildEndTimeout{5000};

// Filled into [ProductName] both in cd_cfg.ini and in ExpectedConfirmation, so the file and the
// expectation agree.
constexpr wchar_t kProductName[] = L"Zantor Diagnostics";
constexpr wchar_t kDisplayVersion[] = L"4.2.1";

// One confirmation template per LANGID, written to cd_cfg.ini's [msg] section as
// "<LANGID>=<text>".
struct ConfirmationTemplate {
    WORD language;
    const wchar_t* text;
};
// Shared by CdCfgIni and ExpectedConfirmation; 2057 must stay in it because ExpectedConfirmation
// falls back to it for any language without an entry.
const ConfirmationTemplate kConfirmations[] = {
    {1031, L"Möchten Sie [ProductName] [DisplayVersion] in der Sprache [language] installieren?"},
    {1034, L"¿Desea instalar [ProductName] [DisplayVersion] en [language]?"},
    {1036, L"Voulez-vous installer [ProductName] [DisplayVersion] en [language] ?"},
    {1040, L"Installare [ProductName] [DisplayVersion] in [language]?"},
    {2057, L"Install [ProductName] [DisplayVersion] in [language]?"},
};

// One byte per character, as the launcher's 8-bit files are written.
std::string Latin1(const std::wstring& text) {
    std::string bytes;
    // Characters up to U+00FF keep their value as one byte, so 'ö' (0xF6) becomes byte 0xF6;
    // anything wider, such as a Cyrillic letter, becomes '?'.
    for (wchar_t c : text) bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return bytes;
}

std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with) {
    // Each search resumes after the inserted text, so a replacement that itself contains `what` is
    // not replaced again; e.g. "[x]a[x]" with "[x]" replaced by "1" gives "1a1".
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// brand\cd_cfg.ini as 8-bit text: the profile reader takes it in the system's
// ANSI code page, which is Western European (1252) under every test locale.
std::string CdCfgIni() {
    // Sections in the order [Registry], [Setup], [Display], [msg], every line ended by CR LF.
    std::wstring ini = L"[Registry]\r\nBrand_new=" + std::wstring(kBrand) + L"\r\n";
    ini += L"[Setup]\r\nProductName=" + std::wstring(kProductName) + L"\r\n";
    ini += L"[Display]\r\nDisplayVersion=" + std::wstring(kDisplayVersion) + L"\r\n";
    ini += L"[msg]\r\n";
    for (const auto& confirmation : kConfirmations) {
        // One line per table entry, e.g. "1040=Installare [ProductName] ..." with the placeholders
        // left for the launcher to fill.
        ini += std::to_wstring(confirmation.language) + L"=" + confirmation.text + L"\r\n";
    }
    return Latin1(ini);
}

// When a process started, in the system's file time; 0 when it cannot be asked.
ULONGLONG StartTimeOf(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    // FILETIME counts 100-ns intervals in two halves; joined, they give one number that compares
    // across processes, and 0 is left as the failure value.
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}
ULONGLONG StartTimeOf(DWORD processId) {
    // Opened with the least access GetProcessTimes needs; a process that is gone or cannot be
    // opened gives 0.
    const fw::UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process ? StartTimeOf(process.Get()) : 0;
}

// Zero timeout: it only polls, true once the process object is signalled.
bool HasEnded(HANDLE process) { return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

// Ends a process by id and waits up to kChildEndTimeout for it to go; an id that can no longer be
// opened is skipped.
void Terminate(DWORD processId) {
    fw::UniqueKernelHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
    if (!process) return;
    ::TerminateProcess(process.Get(), 1);
    ::WaitForSingleObject(process.Get(), static_cast<DWORD>(kChildEndTimeout.count()));
}

// Wine's loader as a Unix path; empty when this program does not run under Wine.
std::string WineLoader() {
    // WINELOADER is tried first, then WINE_LOADER.
    for (const wchar_t* name : {L"WINELOADER", L"WINE_LOADER"}) {
        wchar_t value[MAX_PATH] = {};
        const DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH);
        // A value of MAX_PATH characters or more makes the call return the needed size, which is
        // not below MAX_PATH, so such a value is skipped like an unset one.
        if (length > 0 && length < MAX_PATH) return Narrow(value);
    }
    return std::string();
}

std::wstring FileNameOf(const std::wstring& path) {
    // Text after the last backslash: "E:\MY SETUP\Setup.exe" gives "Setup.exe"; a path without one
    // is returned whole.
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Splits at CR LF and takes the text after each known prefix. A later line with the same prefix
// overwrites an earlier one, and other lines are ignored. The record counts only when both fields
// appeared, so empty or half-written bytes give nothing.
std::optional<InstallerRecord> ParseRecord(const std::string& bytes) {
    const std::string commandPrefix = "command line: ";
    const std::string directoryPrefix = "current directory: ";
    InstallerRecord record;
    bool hasCommand = false;
    bool hasDirectory = false;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        if (line.compare(0, commandPrefix.size(), commandPrefix) == 0) {
            record.commandLine = Widen(line.substr(commandPrefix.size()));
            hasCommand = true;
        } else if (line.compare(0, directoryPrefix.size(), directoryPrefix) == 0) {
            record.currentDirectory = Widen(line.substr(directoryPrefix.size()));
            hasDirectory = true;
        }
        // Skips the CR LF; after a last line without one, start passes the size and the loop ends.
        start = end + 2;
    }
    if (!hasCommand || !hasDirectory) return std::nullopt;
    return record;
}

}  // namespace

// E2E_SETUP_EXE and the next two macros are Unix paths, turned into the Windows paths this program
// sees.
std::wstring BuiltLauncherPath() { return WindowsPathOf(E2E_SETUP_EXE); }

std::wstring BuiltInstallerDoublePath() { return WindowsPathOf(E2E_INSTALLER_DOUBLE); }

std::wstring BuiltCultureBrandLibraryPath() { return WindowsPathOf(E2E_BRAND_LIBRARY_CULTURE); }

// The drive's root exists only while E: is mapped.
bool MediumDriveMapped() { return PathExists(L"E:\\"); }

void WipeMediumAndLog() {
    // Names are gathered first and removed after the enumeration ends, so the find handle never
    // walks a folder that changes under it.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    fw::UniqueFindHandle find(::FindFirstFileW(L"E:\\*", &data));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (::FindNextFileW(find.Get(), &data));
    }
    // An empty or unmapped drive yields no names, leaving only the two log deletions.
    for (const std::wstring& name : names) RemoveTreeForce(L"E:\\" + name);
    ::DeleteFileW(kLogPath);
    ::DeleteFileW(testing_support::TempLogPath().c_str());
}

void LayOutMedium(const MediumLayout& layout) {
    const std::wstring& directory = layout.launcherDirectory;
    testing_support::MakeFolders(directory);
    ::CopyFileW(BuiltLauncherPath().c_str(), (directory + L"\\Setup.exe").c_str(), FALSE);
    if (layout.withInstaller) {
        CopyInstallerDouble(directory + L"\\data1.exe");
        const InstallerBehaviour& installer = layout.installer;
        // Only a nonzero code writes the file; exitCode 0 is the layout default and needs none.
        if (installer.exitCode != 0) {
            WriteFileBytes(directory + L"\\" + kExitCodeName, std::to_string(installer.exitCode));
        }
        // The child needs the hold file too, since it lingers until ReleaseInstaller deletes that
        // file.
        if (installer.lingers || installer.startsLingeringChild) WriteFileBytes(directory + L"\\" + kHoldName, "");
        if (installer.startsLingeringChild) WriteFileBytes(directory + L"\\" + kChildName, "");
    }
    WriteFileBytes(directory + L"\\brand\\cd_cfg.ini", CdCfgIni());
    WriteFileBytes(directory + L"\\brand\\langs.txt", layout.langs);
    // Without idFile nothing is written anywhere, which is how a layout gives a medium without
    // id_file.
    if (!layout.idFile) return;
    WriteFileBytes(directory + L"\\id_file", *layout.idFile);
    // A second copy goes to the start directory when it differs, because the launcher reads
    // id_file there; in the default layout both are E: and one copy is written.
    if (layout.StartDirectory() != directory) WriteFileBytes(layout.StartDirectory() + L"\\id_file", *layout.idFile);
}

void CopyInstallerDouble(const std::wstring& path) {
    ::CopyFileW(BuiltInstallerDoublePath().c_str(), path.c_str(), FALSE);
}

// Deleting the hold file is the release; a missing file leaves nothing to do.
void ReleaseInstaller(const std::wstring& directory) { ::DeleteFileW((directory + L"\\" + kHoldName).c_str()); }

bool InstallerChildStarted(const std::wstring& directory) { return PathExists(directory + L"\\" + kChildRecordName); }

std::wstring SystemErrorText(DWORD error) {
    // The text is taken in the system's default language; a code without text leaves the zeroed
    // buffer, giving an empty string.
    wchar_t text[1024] = {};
    ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 1024, nullptr);
    // System texts end in CR LF, which a message box text does not; trailing CR and LF are
    // stripped below.
    std::wstring trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == L'\r' || trimmed.back() == L'\n')) trimmed.pop_back();
    return trimmed;
}

// Takes the template for `language`, else 2057's, then fills the three placeholders; e.g. 1043 has
// no template, so the 2057 text is used with [language] replaced by languageName.
std::wstring ExpectedConfirmation(WORD language, const std::wstring& languageName) {
    const wchar_t* own = nullptr;
    const wchar_t* english = nullptr;
    for (const auto& confirmation : kConfirmations) {
        if (confirmation.language == language) own = confirmation.text;
        if (confirmation.language == 2057) english = confirmation.text;
    }
    std::wstring text = own ? own : english;
    text = ReplaceAll(text, L"[ProductName]", kProductName);
    text = ReplaceAll(text, L"[DisplayVersion]", kDisplayVersion);
    return ReplaceAll(text, L"[language]", languageName);
}

LauncherProcess::LauncherProcess(const std::wstring& program, const std::wstring& arguments,
                                 const std::wstring& directory, const std::string& locale) {
    // Wine takes a process's system locale from its Unix environment, which a
    // Windows program started from here would inherit unchanged. Wine's loader
    // started as a Unix program gets this program's Windows environment as
    // its Unix one, and starts the launcher as a process of its own.
    const std::string loader = WineLoader();
    // Ids already running under the launcher's image name, so the polling below can tell the new
    // launcher from them.
    const std::vector<DWORD> earlier = uiauto::ProcessIdsByImage(FileNameOf(program));
    {
        // LC_ALL is set only for this block, which holds the loader's creation; e.g. "de_DE"
        // becomes "de_DE.UTF-8".
        const ScopedEnvironmentVariable systemLocale(L"LC_ALL", Widen(locale) + L".UTF-8");
        // The loader finds its own files from its first argument: its Unix path.
        std::wstring commandLine = L"\"" + Widen(loader) + L"\" \"" + program + L"\"";
        if (!arguments.empty()) commandLine += L" " + arguments;
        // CreateProcessW may write into its command line, so it gets a writable, NUL-ended copy.
        std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
        writable.push_back(L'\0');
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        // Without a loader, or when the loader cannot be started, m_process stays empty and
        // Started() reports false.
        if (loader.empty() || !::CreateProcessW(WindowsPathOf(loader).c_str(), writable.data(), nullptr,
                                                nullptr, FALSE, 0, nullptr, directory.c_str(), &startup, &started)) {
            return;
        }
        // A Unix program has no process or thread handle to release.
        const fw::UniqueKernelHandle process(started.hProcess);
        const fw::UniqueKernelHandle thread(started.hThread);
    }
    // The launcher runs as a process of its own, so its id is found by polling for up to
    // kLauncherStartTimeout. The first new id whose handle opens is kept; if opening fails, the
    // poll returns false and tries again.
    uiauto::WaitUntil(
        [&] {
            for (DWORD id : uiauto::ProcessIdsByImage(FileNameOf(program))) {
                if (std::find(earlier.begin(), earlier.end(), id) != earlier.end()) continue;
                m_process.Reset(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                                              FALSE, id));
                m_id = id;
                return m_process.IsValid();
            }
            return false;
        },
        kLauncherStartTimeout);
}

// The system takes the program from the command line itself; a failed start leaves m_process
// empty.
LauncherProcess::LauncherProcess(const ExactCommandLine& commandLine, const std::wstring& directory) {
    std::vector<wchar_t> writable(commandLine.text.begin(), commandLine.text.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(), &startup,
                          &started)) {
        return;
    }
    // The thread handle is released at once; only the process handle is kept, for waiting and exit
    // codes.
    const fw::UniqueKernelHandle thread(started.hThread);
    m_process.Reset(started.hProcess);
    m_id = started.dwProcessId;
}

// Destruction ends a launcher still running, and what it started, through TerminateWithChildren.
LauncherProcess::~LauncherProcess() { TerminateWithChildren(); }

bool LauncherProcess::WaitForEnd(Milliseconds timeout) const {
    // False both when nothing was started and when the timeout passes first.
    return m_process &&
           ::WaitForSingleObject(m_process.Get(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

std::optional<DWORD> LauncherProcess::ExitCode() const {
    DWORD exitCode = 0;
    // HasEnded comes first because a running process's exit code reads as STILL_ACTIVE (259),
    // which would pass for a real code.
    if (!m_process || !HasEnded(m_process.Get()) || !::GetExitCodeProcess(m_process.Get(), &exitCode)) {
        return std::nullopt;
    }
    return exitCode;
}

std::vector<uiauto::ProcessEntry> LauncherProcess::Children() const {
    std::vector<uiauto::ProcessEntry> children;
    if (!m_process) return children;
    // Read once; it stays readable after the launcher ends because m_process keeps the handle
    // open.
    const ULONGLONG launcherStart = StartTimeOf(m_process.Get());
    for (const auto& process : uiauto::RunningProcesses()) {
        // The system hands an ended process's id to new processes: one that
        // is older than the launcher (a service of Wine's, say) only names
        // an earlier holder of the id as its parent.
        if (process.parentId == m_id && process.id != m_id && StartTimeOf(process.id) >= launcherStart) {
            children.push_back(process);
        }
    }
    return children;
}

void LauncherProcess::TerminateWithChildren() {
    if (!m_process) return;
    // The launcher is ended first, so it starts nothing more while its children are counted.
    if (!HasEnded(m_process.Get())) {
        ::TerminateProcess(m_process.Get(), 1);
        ::WaitForSingleObject(m_process.Get(), static_cast<DWORD>(kChildEndTimeout.count()));
    }
    // An installer double ends by itself at once; one that does not is ended here.
    uiauto::WaitUntil([this] { return Children().empty(); }, kChildEndTimeout);
    // Whatever is still listed after the wait is terminated one by one.
    for (const auto& child : Children()) Terminate(child.id);
    // Reset comes last because Children() returns nothing without m_process.
    m_process.Reset();
}

// Exact match against a line stored without its line end.
bool SetupLog::Contains(const std::string& line) const {
    for (const std::string& own : lines) {
        if (own == line) return true;
    }
    return false;
}

bool SetupLog::HasLineStartingWith(const std::string& prefix) const {
    for (const std::string& own : lines) {
        // A line shorter than the prefix compares unequal and never counts; an empty prefix
        // matches any line.
        if (own.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

std::string Indented(const std::vector<std::string>& lines) {
    std::string text;
    // Each line gets two leading blanks and an LF: {"a","b"} gives "  a\n  b\n".
    for (const std::string& line : lines) text += "  " + line + "\n";
    return text;
}

// A missing or empty file gives no lines, with everyLineEndsWithCrLf left true.
SetupLog ReadSetupLog(const std::wstring& path) {
    SetupLog log;
    const std::string bytes = ReadFileBytes(path);
    log.everyLineEndsWithCrLf = true;
    size_t start = 0;
    // "a\r\nb" gives lines a and b with the flag false, since b has no CR LF. "a\r\n\r\n" gives a
    // and an empty line with the flag true. A lone CR or LF inside a line also clears the flag.
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            end = bytes.size();
            log.everyLineEndsWithCrLf = false;
        }
        const std::string line = bytes.substr(start, end - start);
        if (line.find_first_of("\r\n") != std::string::npos) log.everyLineEndsWithCrLf = false;
        log.lines.push_back(line);
        start = end + 2;
    }
    return log;
}

bool InstallerRecordExists(const std::wstring& directory) {
    return PathExists(directory + L"\\" + kRecordName);
}

std::optional<InstallerRecord> WaitForInstallerRecord(const std::wstring& directory, Milliseconds timeout) {
    // The double may still hold the record it has just renamed into place.
    const std::wstring path = directory + L"\\" + kRecordName;
    std::optional<InstallerRecord> record;
    // Reads and parses on every poll until both fields are present; on timeout the last parse,
    // nothing, is returned.
    uiauto::WaitUntil([&] { return (record = ParseRecord(ReadFileBytes(path))).has_value(); }, timeout);
    return record;
}

// Guards the RunOnce value for the whole test, so the value as it was before is back when the
// fixture goes.
LauncherFixture::LauncherFixture()
    : m_runOnce(HKEY_LOCAL_MACHINE, testing_support::kRunOnceKey, testing_support::kRunOnceValue) {}

void LauncherFixture::SetUp() {
    // An unmapped E: stops the test here, before any cleanup or start.
    ASSERT_TRUE(MediumDriveMapped()) << "drive E: is not mapped; run the tests inside scripts/wine-env";
    WipeMediumAndLog();
    testing_support::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kBrandKey);
    testing_support::DeleteRegistryValue(HKEY_LOCAL_MACHINE, testing_support::kRunOnceKey,
                                         testing_support::kRunOnceValue);
    // The staging folder and the launcher's local copy are put aside so each run starts without
    // them; a failure stops the test.
    ASSERT_TRUE(m_staging.Clear()) << "C:\\sl_dll could not be put aside";
    ASSERT_TRUE(m_localLauncher.Clear()) << "the launcher's local folder could not be put aside";
}

void LauncherFixture::TearDown() {
    // A lingering installer double, and its child, end by themselves.
    ReleaseInstaller();
    // Destroying the launcher terminates it and the children it still has.
    m_launcher.reset();
    // Matching by image name finds any data1.exe, whether or not it is the launcher's child; those
    // left after kChildEndTimeout are terminated.
    uiauto::WaitUntil([] { return uiauto::ProcessIdsByImage(kInstallerImage).empty(); }, kChildEndTimeout);
    for (DWORD id : uiauto::ProcessIdsByImage(kInstallerImage)) Terminate(id);
    // Wiped only after the processes are gone, since a running program keeps its image file open.
    WipeMediumAndLog();
    testing_support::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kBrandKey);
}

void LauncherFixture::Start(const MediumLayout& layout, const std::string& locale, const std::wstring& arguments) {
    LayOutMedium(layout);
    const std::wstring program = layout.launcherDirectory + L"\\Setup.exe";
    ASSERT_TRUE(PathExists(program)) << "the medium was not laid out";
    // The trailing backslash turns the bare root "E:" into E:\, the drive's root, rather than a
    // path relative to the drive's current directory.
    m_launcher = std::make_unique<LauncherProcess>(program, arguments, layout.StartDirectory() + L"\\", locale);
    ASSERT_TRUE(m_launcher->Started()) << "could not start " << Narrow(program);
}

void LauncherFixture::StartExactly(const std::wstring& commandLine, std::wstring directory) {
    // An empty directory stands for the system folder, where RunOnce entries start; a failed
    // GetSystemDirectoryW leaves it empty.
    if (directory.empty()) {
        wchar_t system[MAX_PATH] = {};
        ::GetSystemDirectoryW(system, MAX_PATH);
        directory = system;
    }
    // A backslash is appended here as in Start.
    m_launcher = std::make_unique<LauncherProcess>(LauncherProcess::ExactCommandLine{commandLine}, directory + L"\\");
    ASSERT_TRUE(m_launcher->Started()) << "could not start " << Narrow(commandLine);
}

HWND LauncherFixture::WaitForDialog() const {
    // Without a started launcher there is no id to watch, so null comes back at once.
    return Running() ? uiauto::WaitForLanguageDialog(m_launcher->Id()) : nullptr;
}

HWND LauncherFixture::WaitForBox(Milliseconds timeout) const {
    return Running() ? uiauto::WaitForMessageBox(m_launcher->Id(), timeout) : nullptr;
}

void LauncherFixture::ConfirmWithYes(HWND dialog) const {
    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kOkButtonId));
    const HWND box = WaitForBox();
    ASSERT_NE(box, nullptr) << "no confirmation box; the launcher shows " << WhatItShows();
    ASSERT_TRUE(uiauto::ClickButton(box, IDYES));
    // Waiting for the box to close keeps the next step from racing the launcher's reply to Yes.
    ASSERT_TRUE(uiauto::WaitForWindowClosed(box)) << "the confirmation box stayed";
}

std::string LauncherFixture::WhatItShows() const {
    // Checked in order: no process, then a readable message box, then the language dialog, else no
    // window.
    if (!Running()) return "nothing: it did not start";
    const HWND box = uiauto::FindMessageBox(m_launcher->Id());
    // A box that cannot be read falls through to the dialog check.
    const auto state = box ? uiauto::ReadMessageBox(box) : std::nullopt;
    if (state) return "a message box \"" + Narrow(state->caption) + "\": \"" + Narrow(state->text) + "\"";
    return uiauto::FindLanguageDialog(m_launcher->Id()) ? "the language dialog" : "no window";
}

void LauncherFixture::ExpectLauncherEnds() const {
    EXPECT_TRUE(m_launcher->WaitForEnd()) << "the launcher did not end; it shows " << WhatItShows();
}

void LauncherFixture::ExpectExitCode(DWORD exitCode) const {
    // ASSERT rather than EXPECT: ExitCode is nothing while the launcher runs, so the comparison
    // must wait for the end.
    ASSERT_TRUE(m_launcher->WaitForEnd()) << "the launcher did not end; it shows " << WhatItShows();
    EXPECT_EQ(m_launcher->ExitCode(), exitCode);
}

void LauncherFixture::ExpectLog(const std::vector<std::string>& expected, const std::wstring& path) const {
    const SetupLog log = ReadSetupLog(path);
    // The whole line list is compared, so an extra or missing line fails as well as a changed one.
    EXPECT_EQ(log.lines, expected) << "log:\n" << log.Text() << "expected:\n" << Indented(expected);
    EXPECT_TRUE(log.everyLineEndsWithCrLf) << log.Text();
}

}  // namespace e2e

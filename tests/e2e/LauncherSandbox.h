// The end-to-end tests' sandbox: the installation medium in drive E: (which
// scripts/wine-env maps to the build tree's media folder), the log
// c:\setup.log, the launcher process with what it starts, what the
// installer double recorded, and the fixture every end-to-end test derives
// from.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/Handles.h"
#include "uiauto.h"

namespace e2e {

using uiauto::Milliseconds;
constexpr Milliseconds kLauncherEndTimeout{20000};
constexpr Milliseconds kInstallerTimeout{10000};
// How long the tests watch for something that must not happen.
constexpr Milliseconds kNothingHappensWait{1500};

// The built programs as this program sees them (drive Z: is the Unix root).
std::wstring BuiltLauncherPath();
std::wstring BuiltInstallerDoublePath();
// The brand library double that answers the culture in BRANDYU_CULTURE (it-IT when unset).
std::wstring BuiltCultureBrandLibraryPath();

constexpr wchar_t kMediumRoot[] = L"E:";
// The brand of the medium's brand\cd_cfg.ini, and its key below HKEY_LOCAL_MACHINE.
constexpr wchar_t kBrand[] = L"E2eBrand";
inline const std::wstring kBrandKey = std::wstring(L"Software\\") + kBrand;
bool MediumDriveMapped();
// Empties drive E: and removes c:\setup.log and the log in TEMP.
void WipeMediumAndLog();

// id_file with the installation code 60 (car line): one character after
// "idp=" is skipped.
constexpr char kCarIdFile[] = " idp=x60\r\n";
// brand\langs.txt with the five languages that have dialog texts.
constexpr char kFiveLanguages[] = "1040\r\n1031\r\n2057\r\n1034\r\n1036\r\n";
// The log's first line for the medium's brand\cd_cfg.ini at the root of E:.
constexpr char kBrandLine[] = "Loaded brand E2eBrand from E:\\brand\\cd_cfg.ini.";
// The log's line once a waiting run has started the installer in a job.
constexpr char kWaitingLine[] = "Waiting for the installer and the programs it starts.";

// What the installer double does once it has recorded its start.
struct InstallerBehaviour {
    DWORD exitCode = 0;
    bool lingers = false;               // until ReleaseInstaller
    bool startsLingeringChild = false;  // which lingers until ReleaseInstaller; the double ends at once
};

struct MediumLayout {
    std::wstring launcherDirectory = kMediumRoot;  // where Setup.exe lies, no trailing backslash
    std::string langs;                             // brand\langs.txt, 8-bit text
    bool withInstaller = true;                     // data1.exe beside the launcher
    InstallerBehaviour installer;
    std::wstring currentDirectory;                 // the launcher is started in; empty: its own
    std::optional<std::string> idFile = std::string(kCarIdFile);  // nothing: no id_file anywhere

    std::wstring StartDirectory() const { return currentDirectory.empty() ? launcherDirectory : currentDirectory; }
};
// Setup.exe, data1.exe, brand\cd_cfg.ini, brand\langs.txt and id_file in the
// launcher directory; id_file (when the layout has one) also in the directory
// it is started in, where the launcher reads it.
void LayOutMedium(const MediumLayout& layout);
// The installer double under another name, such as a decoy.
void CopyInstallerDouble(const std::wstring& path);
// Lets the lingering installer double in `directory`, and its child, end.
void ReleaseInstaller(const std::wstring& directory = kMediumRoot);
// True once the double's lingering child has started.
bool InstallerChildStarted(const std::wstring& directory = kMediumRoot);

// The system's text for an error code, without its closing line break.
std::wstring SystemErrorText(DWORD error);

// What the confirmation box must say for `language` with the medium's
// brand\cd_cfg.ini: product name and version filled in, and [language]
// replaced by `languageName`.
std::wstring ExpectedConfirmation(WORD language, const std::wstring& languageName);

using testing_support::ScopedEnvironmentVariable;

// A launcher started for one test. If it still runs when the object goes, it
// is terminated, and so is whatever it started.
class LauncherProcess {
public:
    // Starts `program` (a Windows path) as a user would from a shell, by its
    // quoted path followed by `arguments`, in `directory`, with this
    // program's environment plus LC_ALL=<locale>.UTF-8, which gives it its
    // system locale under Wine.
    LauncherProcess(const std::wstring& program, const std::wstring& arguments, const std::wstring& directory,
                    const std::string& locale);
    // Starts a whole command line exactly as given, the way Windows starts a
    // RunOnce entry: the system splits it into program and arguments (no
    // application name is passed). The blanks around the arguments arrive
    // as they are, which Wine's loader would not keep; the launcher runs
    // under the system locale of this program's environment.
    struct ExactCommandLine {
        std::wstring text;
    };
    LauncherProcess(const ExactCommandLine& commandLine, const std::wstring& directory);
    ~LauncherProcess();
    LauncherProcess(const LauncherProcess&) = delete;
    LauncherProcess& operator=(const LauncherProcess&) = delete;

    bool Started() const { return m_process.IsValid(); }
    DWORD Id() const { return m_id; }
    bool WaitForEnd(Milliseconds timeout = kLauncherEndTimeout) const;
    // Its exit code once it has ended; nothing while it runs.
    std::optional<DWORD> ExitCode() const;
    // The running processes it started.
    std::vector<uiauto::ProcessEntry> Children() const;

private:
    void TerminateWithChildren();

    fw::UniqueKernelHandle m_process;
    DWORD m_id = 0;
};

// Lines for a failure message, each indented on a line of its own.
std::string Indented(const std::vector<std::string>& lines);

// The log (c:\setup.log unless told otherwise), read after the launcher has
// ended (it keeps the file to itself while it runs); no lines when there is
// none.
struct SetupLog {
    std::vector<std::string> lines;  // without their line ends
    bool everyLineEndsWithCrLf = false;  // and no CR or LF elsewhere

    bool Contains(const std::string& line) const;
    bool HasLineStartingWith(const std::string& prefix) const;
    std::string LastLine() const { return lines.empty() ? std::string() : lines.back(); }
    // All lines, for failure messages.
    std::string Text() const { return Indented(lines); }
};
SetupLog ReadSetupLog(const std::wstring& path = testing_support::kLogPath);

// What the installer double recorded about its start.
struct InstallerRecord {
    std::wstring commandLine;
    std::wstring currentDirectory;
};
// The record of the double in `directory`, once it is there.
std::optional<InstallerRecord> WaitForInstallerRecord(const std::wstring& directory,
                                                      Milliseconds timeout = kInstallerTimeout);
bool InstallerRecordExists(const std::wstring& directory);

// The fixture of every end-to-end test. It owns everything a launcher run
// may touch: drive E:, c:\setup.log and the log in TEMP, the brand's
// registry key, C:\sl_dll, the launcher's copy in
// C:\ProgramData\SetupLauncher and the RunOnce value "sl_dll", all as
// before the test when it ends. It starts the launcher and watches its
// windows.
class LauncherFixture : public ::testing::Test {
protected:
    LauncherFixture();
    void SetUp() override;
    void TearDown() override;

    // Lays out the medium and starts its launcher as a user would: by its
    // quoted path followed by `arguments`, in the layout's start directory,
    // under the system locale `locale`.
    void Start(const MediumLayout& layout, const std::string& locale = "it_IT", const std::wstring& arguments = L"");
    // Starts a command line as Windows starts a RunOnce entry: in the system
    // folder unless told otherwise, with this program's environment.
    void StartExactly(const std::wstring& commandLine, std::wstring directory = std::wstring());

    bool Running() const { return m_launcher && m_launcher->Started(); }
    HWND WaitForDialog() const;
    HWND WaitForBox(Milliseconds timeout = uiauto::kDefaultTimeout) const;
    // Clicks OK in the dialog and answers Yes in the confirmation box, which
    // then closes.
    void ConfirmWithYes(HWND dialog) const;
    // What a launcher that does not go on shows, for failure messages.
    std::string WhatItShows() const;
    void ExpectLauncherEnds() const;
    // The launcher ends with `exitCode`.
    void ExpectExitCode(DWORD exitCode) const;
    // The log (c:\setup.log unless told otherwise) holds these lines, each
    // ended by CR LF.
    void ExpectLog(const std::vector<std::string>& expected,
                   const std::wstring& path = testing_support::kLogPath) const;

    std::unique_ptr<LauncherProcess> m_launcher;

private:
    testing_support::RegistryValueGuard m_runOnce;
    testing_support::StagingFolderGuard m_staging;
    testing_support::StagingFolderGuard m_localLauncher{testing_support::kLocalLauncherFolder};
};

}  // namespace e2e

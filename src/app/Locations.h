// The launcher's fixed places, names and keys, and the capacities of the
// buffers it reads them into. Each is written here once.
#pragma once

#include <windows.h>

#include <string>

namespace locations {

// ---- Files and folders ------------------------------------------------------
constexpr wchar_t kLogPath[] = L"c:\\setup.log";
// The log's name in the TEMP folder, where it goes when it cannot be made
// where it is wanted.
constexpr wchar_t kTempLogName[] = L"setup.log";
// Where the medium's sl_dll folder waits for the staging run.
constexpr wchar_t kStagingFolder[] = L"C:\\sl_dll";
constexpr wchar_t kLauncherName[] = L"Setup.exe";
// Below the launcher's directory (each with its leading backslash).
constexpr wchar_t kBrandFile[] = L"\\brand\\cd_cfg.ini";
constexpr wchar_t kLanguageList[] = L"\\brand\\langs.txt";
constexpr wchar_t kMediumStagingFolder[] = L"\\sl_dll";
constexpr wchar_t kInstaller[] = L"\\data1.exe";
// Read from the current directory, which is the medium's root when the
// launcher is started from there.
constexpr wchar_t kIdFile[] = L"id_file";
// The brand library, loaded by its bare name, and the one function it is asked.
constexpr wchar_t kBrandLibrary[] = L"brandyu.dll";
constexpr char kBrandLibraryFunction[] = "GetLang";
// The folder below %ProgramData% that holds the staging run's launcher.
constexpr wchar_t kLocalLauncherSubfolder[] = L"\\SetupLauncher";
// Beside that copy: the installation run's installation code, one line.
constexpr wchar_t kInstallationCodeRecord[] = L"InstallationCode.txt";

// ---- Message boxes ----------------------------------------------------------------
// The caption of the launcher's own boxes (its command line, an installer
// that cannot be started), whatever the program file is called.
constexpr wchar_t kOwnBoxCaption[] = L"Setup";

// ---- brand\cd_cfg.ini ----------------------------------------------------------
// A value of the file: its section and its key.
struct ProfileKey {
    const wchar_t* section;
    const wchar_t* key;
};
// The brand, and the one taken when the file does not name it.
constexpr ProfileKey kBrandKey{L"Registry", L"Brand_new"};
constexpr wchar_t kDefaultBrand[] = L"zantorORB4";
// The confirmation texts, one per language, keyed by its decimal identifier.
constexpr wchar_t kMessageSection[] = L"msg";
constexpr ProfileKey kProductNameKey{L"Setup", L"ProductName"};
constexpr ProfileKey kDisplayVersionKey{L"Display", L"DisplayVersion"};

// ---- Languages -----------------------------------------------------------------
// English (United Kingdom): the dialog's choice when the system's language is
// not listed, and the language whose texts stand in for a language without
// texts of its own (the dialog's and the confirmation's).
constexpr WORD kFallbackLanguage = 2057;

// ---- Registry ---------------------------------------------------------------
constexpr wchar_t kRunOnceKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Runonce";
constexpr wchar_t kRunOnceValue[] = L"sl_dll";

// The key below HKEY_LOCAL_MACHINE whose default value is the install root of
// an earlier installation. Installation code 96 records it under a fixed key
// of its own, every other code under one named after the brand. Detection
// writes the key's last name with a small p in its log, the install-path
// lookup with a capital one; the registry does not tell them apart.
enum class KeySpelling { Lookup, Detection };
constexpr wchar_t kFixedInstallKeyCode[] = L"96";
inline std::wstring InstallKeyPath(const std::wstring& installation, const std::wstring& brand,
                                   KeySpelling spelling) {
    const bool detection = spelling == KeySpelling::Detection;
    if (installation == kFixedInstallKeyCode) {
        return detection ? L"Software\\Kelbrin\\pathInstallORB4" : L"SOFTWARE\\Kelbrin\\PathInstallORB4";
    }
    return L"Software\\" + brand + (detection ? L"\\pathInstallORB4" : L"\\PathInstallORB4");
}

// ---- Capacities ---------------------------------------------------------------
// The launcher's own path, in characters: detection, staging, the language
// list and the installer start read it into 1000, the confirmation text into
// 1024, and the DLL search set-up at the program's entry into 2 * MAX_PATH.
constexpr unsigned kLauncherPathCapacity = 1000;
constexpr unsigned kConfirmationPathCapacity = 1024;
constexpr unsigned kEntryPathCapacity = 2 * MAX_PATH;
// A value of brand\cd_cfg.ini, in characters, terminator included.
constexpr unsigned kProfileCapacity = 1024;
// An attribute of a configuration file or the brand library's answer, in
// characters, terminator included.
constexpr size_t kLanguageTextCapacity = 1024;
// The install root read by detection, in bytes.
constexpr DWORD kInstallRootBytes = 500;

}  // namespace locations

// The launcher's detection step, end to end: the real Setup.exe on a medium in
// drive E: finds an earlier installation through the registry, settles its
// language without asking, stages the medium's sl_dll folder across two
// starts through RunOnce, and reports a medium it cannot place.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "LauncherSandbox.h"
#include "TestSupport.h"
#include "framework/Handles.h"
#include "framework/Path.h"
#include "uiauto.h"

using e2e::kBrandLine;
using e2e::kFiveLanguages;
using testing_support::FolderAside;
using testing_support::kRunOnceKey;
using testing_support::kRunOnceValue;
using testing_support::kStagingFolder;
using testing_support::Narrow;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::TempLogPath;
using testing_support::WithoutCarriageReturns;
using testing_support::WriteFileBytes;

namespace {

constexpr char kStartingDialogLine[] = "Starting languages dialog.";
constexpr char kFoundInstallationLine[] = "GetORB4carPath return true";

// The key of the installations of the medium's brand.
const std::wstring kInstallKey = e2e::kBrandKey + L"\\PathInstallORB4";
// The key read by the launcher is spelt differently; the registry ignores case.
constexpr char kInstallKeyAsLogged[] = "Software\\E2eBrand\\pathInstallORB4";
// The key of the installations with code 96, whatever their brand.
constexpr wchar_t kKelbrinKey[] = L"SOFTWARE\\Kelbrin\\PathInstallORB4";

// True while a launcher holds the one-launcher lock (in the session's
// namespace under Wine, which has no private ones).
bool OneLauncherLockTaken() {
    return fw::UniqueKernelHandle(
               ::OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\SetupLauncher-5D20F1A7-93B6-4e1c-8C0B-71E4A9D3B260"))
        .IsValid();
}

std::string IdFileWithCode(const std::string& code) { return " idp=x" + code + "\r\n"; }

std::string LanguageDocument(const std::string& isoName, const std::string& code) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n\t<language ISOname=\"" + isoName +
           "\" code=\"" + code + "\"/>\r\n</root>\r\n";
}

// The text of registry string data, up to its first NUL.
std::wstring TextOf(const std::string& bytes) {
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) ::CopyMemory(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
    return text.substr(0, text.find(L'\0'));
}

DWORD AttributesOf(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

// The files below a folder by their path relative to it, with their bytes.
using FileTree = std::map<std::wstring, std::string>;

void CollectFiles(const std::wstring& root, const std::wstring& relative, FileTree& files) {
    const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    std::vector<std::pair<std::wstring, bool>> entries;
    WIN32_FIND_DATAW data;
    fw::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") {
            entries.emplace_back(name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        }
    } while (::FindNextFileW(find.Get(), &data));
    for (const auto& entry : entries) {
        const std::wstring path = relative.empty() ? entry.first : relative + L"\\" + entry.first;
        if (entry.second) {
            CollectFiles(root, path, files);
        } else {
            files[path] = ReadFileBytes(root + L"\\" + path);
        }
    }
}

// True once `folder` holds any entry.
bool HasEntries(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    fw::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return false;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") return true;
    } while (::FindNextFileW(find.Get(), &data));
    return false;
}

FileTree FilesBelow(const std::wstring& root) {
    FileTree files;
    CollectFiles(root, L"", files);
    return files;
}

// A detection run: the shared fixture, with the earlier installation's
// folder (which the registry key of the medium's brand may name).
class DetectionTest : public e2e::LauncherFixture {
protected:
    DetectionTest() : m_installation(L"e2e-detection-installation") {}

    void SetUp() override {
        e2e::LauncherFixture::SetUp();
        // The brand library double answers its default culture.
        ::SetEnvironmentVariableW(L"BRANDYU_CULTURE", nullptr);
    }

    // --- The earlier installation ---

    const std::wstring& Root() const { return m_installation.Path(); }
    std::string RootText() const { return Narrow(Root()); }
    std::wstring CommonConfig() const { return m_installation / L"common\\CommonConfig.xml"; }
    std::wstring WizardConfig() const { return m_installation / L"car\\wizard\\ConfigurationWizard.xml"; }
    std::wstring LineFolder(const std::wstring& line) const {
        return m_installation / (line + L"\\misc\\setuplauncher");
    }

    // Under the brand's key unless a test registers it under another.
    void RegisterInstallation() {
        ASSERT_TRUE(testing_support::SetRegistryText(HKEY_LOCAL_MACHINE, m_installKey, L"", Root()));
    }

    // The log lines of an installation run with code 60 up to the language,
    // for an earlier installation registered under the brand.
    std::vector<std::string> LinesUpToTheInstallation() const {
        return {kBrandLine, "Installazione :60", "Read " + RootText() + " from " + kInstallKeyAsLogged,
                "Deleted " + RootText() + "\\car\\misc\\setuplauncher\\InternetMode.", kFoundInstallationLine};
    }

    // --- The launcher ---

    void StartFromRoot() {
        e2e::MediumLayout layout;
        layout.langs = kFiveLanguages;
        Start(layout);
    }

    // The dialog shows; it is cancelled and the launcher ends.
    void ExpectDialogThenCancel() {
        const HWND dialog = WaitForDialog();
        ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
        ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kCancelButtonId));
        ExpectLauncherEnds();
    }

    // The launcher ends by itself without a window and without starting anything.
    void ExpectEndsWithoutWindowOrInstaller(const std::wstring& launcherDirectory = e2e::kMediumRoot) const {
        ASSERT_TRUE(m_launcher->WaitForEnd()) << "the launcher did not end; it shows " << WhatItShows();
        for (const auto& child : m_launcher->Children()) ADD_FAILURE() << "started " << Narrow(child.image);
        EXPECT_FALSE(e2e::InstallerRecordExists(launcherDirectory)) << "an installer ran";
        EXPECT_FALSE(e2e::InstallerRecordExists(e2e::kMediumRoot)) << "a program in E:\\ ran";
    }

    // The installer beside the launcher in E:\ ran with the language option.
    void ExpectInstallerGot(const std::wstring& option) const {
        const auto record = e2e::WaitForInstallerRecord(e2e::kMediumRoot);
        ASSERT_TRUE(record) << "the installer did not run; the launcher shows " << WhatItShows();
        EXPECT_EQ(Narrow(record->commandLine), Narrow(L"E:\\data1.exe" + option));
    }

    // A run that found the earlier installation: the installer got `option`,
    // or (null) no source gave a language and the dialog asked, which is
    // cancelled. The log shows the same.
    void ExpectLanguageOfTheInstallation(const wchar_t* option) {
        std::vector<std::string> expected = LinesUpToTheInstallation();
        if (option) {
            ExpectLauncherEnds();
            ExpectInstallerGot(option);
            expected.push_back("Running E:\\data1.exe" + Narrow(option) + " in  E:");
        } else {
            ExpectDialogThenCancel();
            EXPECT_FALSE(e2e::InstallerRecordExists(e2e::kMediumRoot));
            expected.insert(expected.end(), {"GetLangFromCommonConfig return false",
                                             "GetLangFromWizardConfiguration return 0", kStartingDialogLine});
        }
        ExpectLog(expected);
    }

    // A run whose language came from the wizard's file: the installer got `option`.
    void ExpectLanguageOfTheWizard(const wchar_t* option) const {
        ExpectLauncherEnds();
        ExpectInstallerGot(option);
        std::vector<std::string> expected = LinesUpToTheInstallation();
        expected.insert(expected.end(),
                        {"GetLangFromCommonConfig return false", "GetLangFromWizardConfiguration return 1",
                         "Running E:\\data1.exe" + Narrow(option) + " in  E:"});
        ExpectLog(expected);
    }

    testing_support::SandboxFolder m_installation;
    std::wstring m_installKey = kInstallKey;
};

// --- The language of an earlier installation ----------------------------------

struct CommonConfigCase {
    const char* name;
    const char* isoName;
    const char* code;
    const wchar_t* option;  // what the installer gets; null: the dialog asks
};
void PrintTo(const CommonConfigCase& c, std::ostream* os) { *os << c.name; }

const CommonConfigCase kCommonConfigCases[] = {
    {"GermanName", "de-DE", "", L" /l1031"},
    {"NameBeforeCode", "de-DE", "1040", L" /l1031"},
    {"AbsentNameGivesTheCode", "\xc2\xa7|VT_NULL|\xc2\xa7", "1036", L" /l1036"},
    {"PlainCode", "", "1040", L" /l1040"},
    // Only a plain number is a language: anything else would reach the
    // installer's command line as options of its own.
    {"CodeWithAnOptionIsNoLanguage", "", "1040 /x", nullptr},
    {"CodeWithAQuoteIsNoLanguage", "", "1040&quot; /x", nullptr},
};

class DetectionCommonConfig : public DetectionTest, public ::testing::WithParamInterface<CommonConfigCase> {};

TEST_P(DetectionCommonConfig, SettlesTheLanguageWithoutTheDialog) {
    const CommonConfigCase& c = GetParam();
    RegisterInstallation();
    WriteFileBytes(CommonConfig(), LanguageDocument(c.isoName, c.code));
    const std::wstring marker = LineFolder(L"car") + L"\\InternetMode";
    WriteFileBytes(marker, "online");
    StartFromRoot();

    ExpectLanguageOfTheInstallation(c.option);
    EXPECT_FALSE(PathExists(marker)) << "the InternetMode marker is still there";
    EXPECT_EQ(ReadFileBytes(CommonConfig()), LanguageDocument(c.isoName, c.code)) << "CommonConfig.xml changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectionCommonConfig, ::testing::ValuesIn(kCommonConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

class DetectionCommandLineLanguage : public DetectionTest {};

// An upgrade keeps its language: the command line's counts only where no
// source settled one.
TEST_F(DetectionCommandLineLanguage, GivesWayToTheLanguageOfTheInstallation) {
    RegisterInstallation();
    WriteFileBytes(CommonConfig(), LanguageDocument("de-DE", ""));
    e2e::MediumLayout layout;
    layout.langs = kFiveLanguages;
    Start(layout, "it_IT", L"/quiet /lang=1040");
    ExpectExitCode(0);
    ExpectInstallerGot(L" /l1031");
    std::vector<std::string> expected = LinesUpToTheInstallation();
    expected.insert(expected.end(), {"Running E:\\data1.exe /l1031 in  E:",
                                     e2e::kWaitingLine, "Exit code 0."});
    ExpectLog(expected);
}

class DetectionWizardConfiguration : public DetectionTest {};

// An ISO-8859-1 CommonConfig.xml with an empty language and everything else a
// configuration may hold, in the form MSXML writes it back.
const char kRichCommonConfig[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<!-- Gemeinsame Konfiguration f\xfcr \"Ger\xe4te\" -->\r\n"
    "<root version=\"2\">\r\n"
    "\t<!-- Sprache der Installation -->\r\n"
    "\t<language ISOname=\"\" code=\"\" source=\"wizard\"/>\r\n"
    "  <name lang=\"fr\">Caf\xe9 cr\xe8me &amp; co, \xa7 4 &lt;b/&gt;</name>\r\n"
    "\t<paths>\r\n"
    "\t\t<path id=\"1\" value=\"C:\\Program Files\\Zantor\"/>\r\n"
    "\t  <path id=\"2\" value=\"\"/>\r\n"
    "\t</paths>\r\n"
    "</root>\r\n";

TEST_F(DetectionWizardConfiguration, LanguageIsCopiedIntoCommonConfigWhichKeepsEverythingElse) {
    RegisterInstallation();
    WriteFileBytes(CommonConfig(), kRichCommonConfig);
    WriteFileBytes(WizardConfig(), LanguageDocument("fr-FR", ""));
    const std::string wizardBefore = ReadFileBytes(WizardConfig());
    StartFromRoot();
    ExpectLanguageOfTheWizard(L" /l1036");

    std::string expectedCommon = WithoutCarriageReturns(kRichCommonConfig);
    const std::string empty = "ISOname=\"\"";
    expectedCommon.replace(expectedCommon.find(empty), empty.size(), "ISOname=\"fr-FR\"");
    EXPECT_EQ(WithoutCarriageReturns(ReadFileBytes(CommonConfig())), expectedCommon);
    EXPECT_EQ(ReadFileBytes(WizardConfig()), wizardBefore) << "the wizard file changed";

    // The next run takes the language from CommonConfig.xml alone.
    m_launcher.reset();
    ::DeleteFileW(L"E:\\installer-received.txt");
    ::DeleteFileW(WizardConfig().c_str());
    StartFromRoot();
    ExpectLauncherEnds();
    ExpectInstallerGot(L" /l1036");
    std::vector<std::string> expected = LinesUpToTheInstallation();
    expected.push_back("Running E:\\data1.exe /l1036 in  E:");
    ExpectLog(expected);
}

// --- The brand library ---------------------------------------------------------

struct BrandLibraryCase {
    const char* name;
    const wchar_t* folder;     // where brandyu.dll lies
    const wchar_t* startedIn;  // the launcher's current directory (it reads id_file there)
    bool onPath;               // the library's folder is on the launcher's PATH
    const wchar_t* option;     // what the installer gets; null: the dialog asks
};
void PrintTo(const BrandLibraryCase& c, std::ostream* os) { *os << c.name; }

// The earlier installation names no language; the library answers it-IT (1040).
const BrandLibraryCase kBrandLibraryCases[] = {
    {"BesideTheLauncherIsAsked", e2e::kMediumRoot, e2e::kMediumRoot, false, L" /l1040"},
    // A library in whatever folder the user started from is never loaded.
    {"InTheCurrentDirectoryIsIgnored", L"E:\\work", L"E:\\work", false, nullptr},
    // Nor one in a folder on PATH, where folders writable by every user are common.
    {"OnPathIsIgnored", L"E:\\path", e2e::kMediumRoot, true, nullptr},
};

class DetectionBrandLibrary : public DetectionTest, public ::testing::WithParamInterface<BrandLibraryCase> {};

TEST_P(DetectionBrandLibrary, OnlyTheLibraryBesideTheLauncherIsAsked) {
    const BrandLibraryCase& c = GetParam();
    RegisterInstallation();
    WriteFileBytes(CommonConfig(), LanguageDocument("", ""));
    testing_support::MakeFolders(c.folder);
    testing_support::MakeFolders(c.startedIn);
    const std::wstring library = std::wstring(c.folder) + L"\\brandyu.dll";
    ASSERT_TRUE(::CopyFileW(e2e::BuiltCultureBrandLibraryPath().c_str(), library.c_str(), FALSE));
    e2e::MediumLayout layout;
    layout.langs = kFiveLanguages;
    layout.currentDirectory = c.startedIn;
    e2e::LayOutMedium(layout);
    {
        // Started directly, the launcher inherits this program's PATH as it is.
        std::wstring path = testing_support::EnvironmentValue(L"PATH").value_or(std::wstring());
        if (c.onPath) path = c.folder + (L";" + path);
        const e2e::ScopedEnvironmentVariable launcherPath(L"PATH", path);
        StartExactly(L"\"E:\\Setup.exe\"", c.startedIn);
    }

    ExpectLanguageOfTheInstallation(c.option);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectionBrandLibrary, ::testing::ValuesIn(kBrandLibraryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- An install key without a root ----------------------------------------------

enum class RootValue { EmptyText, Missing, Number };
struct KeyWithoutRootCase {
    const char* name;
    RootValue value;
};
void PrintTo(const KeyWithoutRootCase& c, std::ostream* os) { *os << c.name; }

const KeyWithoutRootCase kKeyWithoutRootCases[] = {
    {"EmptyText", RootValue::EmptyText}, {"NoDefaultValue", RootValue::Missing}, {"NumberValue", RootValue::Number}};

class DetectionKeyWithoutRoot : public DetectionTest, public ::testing::WithParamInterface<KeyWithoutRootCase> {
protected:
    DetectionKeyWithoutRoot()
        : m_common(L"C:\\common"), m_car(L"C:\\car"), m_startFolder(L"e2e-detection-start") {}

    void WriteRootValue(RootValue value) {
        switch (value) {
        case RootValue::EmptyText:
            ASSERT_TRUE(testing_support::SetRegistryText(HKEY_LOCAL_MACHINE, kInstallKey, L"", L""));
            break;
        case RootValue::Missing:
            ASSERT_TRUE(testing_support::SetRegistryText(HKEY_LOCAL_MACHINE, kInstallKey, L"Version", L"4"));
            break;
        case RootValue::Number:
            ASSERT_TRUE(testing_support::SetRegistryValue(HKEY_LOCAL_MACHINE, kInstallKey, L"", REG_DWORD,
                                                          std::string("\x01\x00\x00\x00", 4)));
            break;
        }
    }

    FolderAside m_common;
    FolderAside m_car;
    testing_support::SandboxFolder m_startFolder;
};

// Without a root the derived paths would name the current drive's root,
// where configuration files of no installation of ours may lie.
TEST_P(DetectionKeyWithoutRoot, TheCurrentDrivesRootIsNoInstallation) {
    WriteRootValue(GetParam().value);
    const std::string common = LanguageDocument("", "");
    WriteFileBytes(L"C:\\common\\CommonConfig.xml", common);
    WriteFileBytes(L"C:\\car\\wizard\\ConfigurationWizard.xml", LanguageDocument("fr-FR", ""));
    e2e::MediumLayout layout;
    layout.langs = kFiveLanguages;
    layout.currentDirectory = m_startFolder.Path();
    Start(layout);
    ExpectDialogThenCancel();

    EXPECT_FALSE(e2e::InstallerRecordExists(e2e::kMediumRoot));
    const e2e::SetupLog log = e2e::ReadSetupLog();
    EXPECT_FALSE(log.Contains(kFoundInstallationLine)) << log.Text();
    EXPECT_FALSE(log.HasLineStartingWith("GetLang")) << log.Text();
    EXPECT_EQ(log.LastLine(), kStartingDialogLine) << log.Text();
    EXPECT_EQ(ReadFileBytes(L"C:\\common\\CommonConfig.xml"), common) << "C:\\common\\CommonConfig.xml was written";
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectionKeyWithoutRoot, ::testing::ValuesIn(kKeyWithoutRootCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Install roots that are not absolute ---------------------------------------

struct InstallRootCase {
    const char* name;
    const wchar_t* root;
    DWORD type;
    bool absolute;
};
void PrintTo(const InstallRootCase& c, std::ostream* os) { *os << c.name; }

const InstallRootCase kInstallRootCases[] = {
    {"Relative", L"ORB4", REG_SZ, false},
    {"UnexpandedVariable", L"%ProgramFiles%\\ORB4", REG_EXPAND_SZ, false},
    {"BareDrive", L"C:", REG_SZ, false},
    {"Absolute", L"C:\\ORB4", REG_SZ, true},
};

class DetectionInstallRoot : public DetectionTest, public ::testing::WithParamInterface<InstallRootCase> {
protected:
    DetectionInstallRoot()
        : m_common(L"C:\\common"), m_car(L"C:\\car"), m_orb4(L"C:\\ORB4"), m_startFolder(L"e2e-detection-start") {}

    FolderAside m_common;
    FolderAside m_car;
    FolderAside m_orb4;
    testing_support::SandboxFolder m_startFolder;
};

// Only an absolute root is an installation. A relative one would name, below
// the directory the launcher was started in (or the current drive's root),
// a marker to delete and configuration files to read and write; they are
// all left alone, and the root is still logged as read.
TEST_P(DetectionInstallRoot, OnlyAnAbsoluteRootIsUsed) {
    const InstallRootCase& c = GetParam();
    ASSERT_TRUE(testing_support::SetRegistryValue(HKEY_LOCAL_MACHINE, kInstallKey, L"", c.type,
                                                  testing_support::RegistryTextBytes(c.root)));
    // Where the root points from the start folder; one naming a drive points there.
    const std::wstring place = c.root[1] == L':' ? std::wstring(c.root) : m_startFolder / c.root;
    const std::wstring marker = place + L"\\car\\misc\\setuplauncher\\InternetMode";
    const std::wstring common = place + L"\\common\\CommonConfig.xml";
    WriteFileBytes(marker, "online");
    WriteFileBytes(common, LanguageDocument("de-DE", ""));
    e2e::MediumLayout layout;
    layout.langs = kFiveLanguages;
    layout.currentDirectory = m_startFolder.Path();
    Start(layout);

    std::vector<std::string> expected = {kBrandLine, "Installazione :60",
                                         "Read " + Narrow(c.root) + " from " + kInstallKeyAsLogged};
    if (c.absolute) {
        ExpectLauncherEnds();
        ExpectInstallerGot(L" /l1031");
        expected.insert(expected.end(), {"Deleted " + Narrow(marker) + ".", kFoundInstallationLine,
                                         "Running E:\\data1.exe /l1031 in  E:"});
        EXPECT_FALSE(PathExists(marker)) << "the InternetMode marker is still there";
    } else {
        ExpectDialogThenCancel();
        EXPECT_FALSE(e2e::InstallerRecordExists(e2e::kMediumRoot));
        expected.push_back(kStartingDialogLine);
        EXPECT_TRUE(PathExists(marker)) << Narrow(marker) << " was deleted";
    }
    ExpectLog(expected);
    EXPECT_EQ(ReadFileBytes(common), LanguageDocument("de-DE", "")) << Narrow(common) << " changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectionInstallRoot, ::testing::ValuesIn(kInstallRootCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Whatever stands at the log's name ---------------------------------------------

class DetectionLogEntry : public DetectionTest {
protected:
    void TearDown() override {
        DetectionTest::TearDown();
        testing_support::RemoveTreeForce(L"c:\\setup.log");
    }
    testing_support::SandboxFolder m_box{L"e2e-detection-log"};
};

// Where anyone may write to the root of C:, a hard link named c:\setup.log
// would have the administrator's run overwrite the file it shares: the
// link's name is removed and the log is a file of its own.
TEST_F(DetectionLogEntry, HardLinkToAnotherFileIsNotWrittenThrough) {
    const std::wstring other = m_box / L"notes.txt";
    WriteFileBytes(other, "someone else's notes\r\n");
    ASSERT_TRUE(::CreateHardLinkW(L"c:\\setup.log", other.c_str(), nullptr));
    StartFromRoot();
    ExpectDialogThenCancel();
    ExpectLog({kBrandLine, "Installazione :60", kStartingDialogLine});
    EXPECT_EQ(ReadFileBytes(other), "someone else's notes\r\n");
}

// A real folder is kept with what it holds; the run's log goes to TEMP.
TEST_F(DetectionLogEntry, FolderOfThatNameIsKeptAndTheLogGoesToTemp) {
    WriteFileBytes(L"c:\\setup.log\\kept.txt", "kept");
    StartFromRoot();
    ExpectDialogThenCancel();
    EXPECT_EQ(ReadFileBytes(L"c:\\setup.log\\kept.txt"), "kept");
    EXPECT_EQ(::GetFileAttributesW(L"c:\\setup.log") & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    const e2e::SetupLog log = e2e::ReadSetupLog(TempLogPath());
    ASSERT_FALSE(log.lines.empty()) << "no log in TEMP";
    EXPECT_EQ(log.lines[0].rfind("Could not create the log c:\\setup.log: error 183. ", 0), 0u) << log.Text();
    EXPECT_EQ(std::vector<std::string>(log.lines.begin() + 1, log.lines.end()),
              (std::vector<std::string>{kBrandLine, "Installazione :60", kStartingDialogLine}));
}

// IT staff keep the last log open in a viewer while they try again. A
// viewer that shares delete access goes on showing the earlier run's log,
// and this run's log takes the name at once.
TEST_F(DetectionLogEntry, LastLogHeldOpenWithDeleteSharingGivesWayToThisRunsLog) {
    WriteFileBytes(L"c:\\setup.log", "earlier run\r\n");
    const fw::UniqueFileHandle viewer(::CreateFileW(L"c:\\setup.log", GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(viewer);
    StartFromRoot();
    ExpectDialogThenCancel();
    ExpectLog({kBrandLine, "Installazione :60", kStartingDialogLine});
    EXPECT_FALSE(PathExists(TempLogPath())) << "the log went to TEMP";
    char shown[32] = {};
    DWORD read = 0;
    ASSERT_TRUE(::ReadFile(viewer.Get(), shown, sizeof(shown) - 1, &read, nullptr));
    EXPECT_STREQ(shown, "earlier run\r\n");
}

// A viewer that shares nothing keeps the earlier log as it is: this run's
// log goes to TEMP, and its first line says where it was wanted and why.
TEST_F(DetectionLogEntry, LastLogHeldOpenWithoutSharingStaysAndThisRunsLogGoesToTemp) {
    WriteFileBytes(L"c:\\setup.log", "earlier run\r\n");
    {
        const fw::UniqueFileHandle viewer(
            ::CreateFileW(L"c:\\setup.log", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(viewer);
        e2e::MediumLayout layout;
        layout.langs = kFiveLanguages;
        // The system's error text of this program's own locale.
        Start(layout, "en_US");
        ExpectDialogThenCancel();
    }
    EXPECT_EQ(ReadFileBytes(L"c:\\setup.log"), "earlier run\r\n");
    const std::string why = Narrow(e2e::SystemErrorText(ERROR_SHARING_VIOLATION));
    ExpectLog({"Could not create the log c:\\setup.log: error 32. " + why + " This run's log is here instead.",
               kBrandLine, "Installazione :60", kStartingDialogLine},
              TempLogPath());
}

// --- Staging sl_dll across two starts ---------------------------------------------

constexpr wchar_t kLocalLauncherCommand[] = L"C:\\ProgramData\\SetupLauncher\\Setup.exe";
constexpr char kLocalBrandLine[] = "Loaded brand E2eBrand from C:\\PROGRAMDATA\\SETUPLAUNCHER\\brand\\cd_cfg.ini.";

struct StagingCase {
    const char* name;
    const wchar_t* launcherDirectory;
    const char* code;
    const wchar_t* line;
};
void PrintTo(const StagingCase& c, std::ostream* os) { *os << c.name; }

const StagingCase kStagingCases[] = {
    {"CarFromTheMediumRoot", L"E:", "60", L"car"},
    {"TruckFromAFolderWithABlank", L"E:\\MY SETUP", "61", L"truck"},
};

class DetectionStaging : public DetectionTest {
protected:
    void TearDown() override {
        for (const std::wstring& link : m_unixLinks) testing_support::RemoveUnixLink(link);
        DetectionTest::TearDown();
    }

    // The medium's sl_dll: a read-only file, another file and a subfolder.
    static FileTree MediumFiles() {
        return {{L"brand.dll", "library"},
                {L"readme.txt", "read only"},
                {L"sub\\data.bin", std::string("\0\x01\x02", 3)}};
    }
    static void LayOutSlDll(const std::wstring& launcherDirectory) {
        const std::wstring folder = launcherDirectory + L"\\sl_dll";
        for (const auto& file : MediumFiles()) WriteFileBytes(folder + L"\\" + file.first, file.second);
        ::SetFileAttributesW((folder + L"\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    }

    // First start from the medium: no earlier installation yet; the user
    // leaves the dialog. Gives the command registered for the next logon.
    std::wstring StartTheInstallationRun(const StagingCase& c) {
        const std::string directory = Narrow(c.launcherDirectory);
        LayOutSlDll(c.launcherDirectory);
        e2e::MediumLayout layout;
        layout.launcherDirectory = c.launcherDirectory;
        layout.langs = kFiveLanguages;
        layout.idFile = IdFileWithCode(c.code);
        Start(layout);
        ExpectDialogThenCancel();
        ExpectLog({"Loaded brand E2eBrand from " + directory + "\\brand\\cd_cfg.ini.",
                   std::string("Installazione :") + c.code, "Copying " + directory + "\\sl_dll in C:\\sl_dll ...",
                   "Copying " + directory + "\\sl_dll\\sub in C:\\sl_dll\\sub ...",
                   "Set  -" + Narrow(c.line) + " runonce and CopyLP.", kStartingDialogLine});
        EXPECT_EQ(FilesBelow(kStagingFolder), MediumFiles());
        const testing_support::RegistryValue runOnce = RunOnceValue();
        const std::wstring expected = kLocalLauncherCommand + std::wstring(L" -") + c.line;
        EXPECT_EQ(runOnce.bytes, testing_support::RegistryTextBytes(expected)) << "not the local copy, or not stored "
                                                                                  "with one terminator";
        return TextOf(runOnce.bytes);
    }

    // The installer has registered the installation; Windows runs the
    // RunOnce command at the next logon, once it has removed the value.
    void StartTheStagingRunAtTheNextLogon(const std::wstring& command) {
        m_launcher.reset();
        ::DeleteFileW(L"c:\\setup.log");
        RegisterInstallation();
        WriteFileBytes(CommonConfig(), LanguageDocument("de-DE", ""));
        testing_support::DeleteRegistryValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue);
        StartExactly(command);
    }
    // The staging run ends by itself, without a window and with `exitCode`,
    // and leaves no RunOnce value.
    void StartTheStagingRun(const std::wstring& command, DWORD exitCode) {
        StartTheStagingRunAtTheNextLogon(command);
        if (HasFatalFailure()) return;
        ExpectEndsWithoutWindowOrInstaller(testing_support::kLocalLauncherFolder);
        EXPECT_EQ(m_launcher->ExitCode(), exitCode);
        EXPECT_FALSE(RunOnceValue().exists) << "the staging run is still registered";
    }
    static testing_support::RegistryValue RunOnceValue() {
        return testing_support::QueryRegistryValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue);
    }

    // The local copy reads the code that the installation run recorded.
    std::vector<std::string> StagingRunLines(const StagingCase& c) const {
        return {kLocalBrandLine, "Found -" + Narrow(c.line) + " parameter.", std::string("Installazione :") + c.code,
                kFoundInstallationLine, "Found C:\\sl_dll"};
    }

    std::vector<std::string> MovedLines(const StagingCase& c) const {
        const std::wstring target = LineFolder(c.line) + L"\\";
        std::vector<std::string> expected = StagingRunLines(c);
        expected.insert(expected.end(), {"Copying C:\\sl_dll in " + Narrow(target) + " ...",
                                         "Copying C:\\sl_dll\\sub in " + Narrow(target) + "\\sub ..."});
        return expected;
    }

    void ExpectMovedIntoTheLineFolder(const StagingCase& c) const {
        const std::wstring line = c.line;
        ExpectLog(MovedLines(c));
        EXPECT_EQ(FilesBelow(LineFolder(line)), MediumFiles());
        for (const auto& file : MediumFiles()) {
            EXPECT_EQ(AttributesOf(LineFolder(line) + L"\\" + file.first), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE))
                << Narrow(file.first);
        }
        EXPECT_FALSE(PathExists(kStagingFolder)) << "C:\\sl_dll is still there";
    }

    std::vector<std::wstring> m_unixLinks;
};

class DetectionStagingLines : public DetectionStaging, public ::testing::WithParamInterface<StagingCase> {};

TEST_P(DetectionStagingLines, TwoStartsMoveTheMediumFolderIntoTheLineFolder) {
    const StagingCase& c = GetParam();
    e2e::CopyInstallerDouble(L"E:\\MY.exe");
    const std::wstring command = StartTheInstallationRun(c);
    EXPECT_EQ(ReadFileBytes(testing_support::kLocalLauncherFolder + std::wstring(L"\\Setup.exe")),
              ReadFileBytes(e2e::BuiltLauncherPath()));
    StartTheStagingRun(command, ERROR_SUCCESS);
    ExpectMovedIntoTheLineFolder(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectionStagingLines, ::testing::ValuesIn(kStagingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What may happen to C:\sl_dll and the medium around the two starts. Each row
// stages the car line from the medium's root.
struct StagingHazardCase {
    const char* name;
    // Before the first start, and between the two starts; a link made from
    // the Unix side is named in `links`, to be removed as itself.
    void (*before)();
    bool (*between)(std::vector<std::wstring>& links);
    const char* refusal;  // the reason logged; null: the folder is moved
};
void PrintTo(const StagingHazardCase& c, std::ostream* os) { *os << c.name; }

const std::wstring kOutside = L"C:\\setup-tests\\e2e-outside";

void Nothing() {}
bool NothingBetween(std::vector<std::wstring>&) { return true; }

const StagingHazardCase kStagingHazardCases[] = {
    {"PlantedFolderBeforeTheFirstStart",
     [] {
         WriteFileBytes(L"C:\\sl_dll\\planted.dll", "planted");
         WriteFileBytes(L"C:\\sl_dll\\sub\\planted.dll", "planted");
         ::SetFileAttributesW(L"C:\\sl_dll\\sub\\planted.dll", FILE_ATTRIBUTE_READONLY);
     },
     NothingBetween, nullptr},
    {"MediumRemovedBetweenTheStarts", Nothing,
     [](std::vector<std::wstring>&) {
         e2e::WipeMediumAndLog();
         return !PathExists(L"E:\\Setup.exe");
     },
     nullptr},
    {"HardLinkBetweenTheStarts", Nothing,
     [](std::vector<std::wstring>&) {
         WriteFileBytes(kOutside + L"\\victim.dll", "victim");
         return ::CreateHardLinkW(L"C:\\sl_dll\\sub\\victim.dll", (kOutside + L"\\victim.dll").c_str(), nullptr) !=
                FALSE;
     },
     "hard link at C:\\sl_dll\\sub\\victim.dll"},
    {"DirectoryLinkBetweenTheStarts", Nothing,
     [](std::vector<std::wstring>& links) {
         WriteFileBytes(kOutside + L"\\victim.dll", "victim");
         ::SetFileAttributesW((kOutside + L"\\victim.dll").c_str(), FILE_ATTRIBUTE_READONLY);
         links.push_back(L"C:\\sl_dll\\link");
         return testing_support::MakeUnixDirectoryLink(links.back(), kOutside);
     },
     "reparse point at C:\\sl_dll\\link"},
    {"FolderEveryoneMayWriteBetweenTheStarts", Nothing,
     [](std::vector<std::wstring>&) { return testing_support::LetEveryoneWrite(kStagingFolder); },
     "others may change it"},
};

class DetectionStagingHazard : public DetectionStaging, public ::testing::WithParamInterface<StagingHazardCase> {
protected:
    DetectionStagingHazard() : m_outside(L"e2e-outside") {}
    testing_support::SandboxFolder m_outside;
};

TEST_P(DetectionStagingHazard, OnlyTheMediumsOwnFilesReachTheLineFolder) {
    const StagingHazardCase& c = GetParam();
    const StagingCase car = kStagingCases[0];
    c.before();
    const std::wstring command = StartTheInstallationRun(car);
    ASSERT_TRUE(c.between(m_unixLinks)) << "could not set the case up";
    const FileTree outsideBefore = FilesBelow(kOutside);

    StartTheStagingRun(command, c.refusal ? ERROR_INSTALL_FAILURE : ERROR_SUCCESS);
    if (!c.refusal) {
        ExpectMovedIntoTheLineFolder(car);
        return;
    }
    std::vector<std::string> expected = StagingRunLines(car);
    expected.push_back(std::string("Refused C:\\sl_dll: ") + c.refusal + ".");
    expected.push_back("Failed: move refused folder C:\\sl_dll: error 5.");
    ExpectLog(expected);
    EXPECT_TRUE(FilesBelow(LineFolder(car.line)).empty()) << "something was copied into the line folder";
    EXPECT_EQ(FilesBelow(kOutside), outsideBefore) << "the files outside changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectionStagingHazard, ::testing::ValuesIn(kStagingHazardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A staging run with nothing to move ends as one that moved.
TEST_F(DetectionStaging, StagingFolderGoneBetweenTheStartsEndsTheRunWithNothingMoved) {
    const std::wstring command = StartTheInstallationRun(kStagingCases[0]);
    ASSERT_TRUE(testing_support::RemoveTreeForce(kStagingFolder));
    StartTheStagingRun(command, ERROR_SUCCESS);
    ExpectLog({kLocalBrandLine, "Found -car parameter.", "Installazione :60", kFoundInstallationLine});
    EXPECT_TRUE(FilesBelow(LineFolder(L"car")).empty()) << "something was copied into the line folder";
}

// Windows removes the RunOnce value before it starts the staging run. Ended
// by force (a logoff, a power cut) during its move, the run is registered
// again, and the next logon finishes the move.
TEST_F(DetectionStaging, RunEndedByForceDuringItsMoveIsStartedAgainAndFinishes) {
    // Enough files that the move takes a while.
    FileTree files;
    for (int i = 0; i < 1500; ++i) {
        files[L"part" + std::to_wstring(i / 100) + L"\\file" + std::to_wstring(i) + L".dll"] =
            "content " + std::to_string(i);
    }
    for (const auto& file : files) WriteFileBytes(L"E:\\sl_dll\\" + file.first, file.second);
    StartFromRoot();
    ExpectDialogThenCancel();
    const std::wstring command = TextOf(RunOnceValue().bytes);
    ASSERT_EQ(command, kLocalLauncherCommand + std::wstring(L" -car"));

    StartTheStagingRunAtTheNextLogon(command);
    ASSERT_FALSE(HasFatalFailure());
    const std::wstring lineFolder = LineFolder(L"car");
    ASSERT_TRUE(uiauto::WaitUntil([&] { return HasEntries(lineFolder); }, e2e::kLauncherEndTimeout))
        << "the move did not begin";
    m_launcher.reset();
    ASSERT_TRUE(PathExists(kStagingFolder)) << "the move had finished before the run could be ended";
    EXPECT_EQ(RunOnceValue().bytes, testing_support::RegistryTextBytes(command)) << "not registered again";

    StartTheStagingRun(command, ERROR_SUCCESS);
    EXPECT_EQ(FilesBelow(lineFolder), files);
    EXPECT_FALSE(PathExists(kStagingFolder)) << "C:\\sl_dll is still there";
}

// Windows removes the RunOnce value before it starts the staging run, which
// writes it back before anything else: ended by force as soon as it holds
// the one-launcher lock (a power cut at logon), it is still started again
// at the next logon.
TEST_F(DetectionStaging, RunEndedByForceRightAfterItsStartIsRegisteredAgain) {
    const std::wstring command = StartTheInstallationRun(kStagingCases[0]);
    StartTheStagingRunAtTheNextLogon(command);
    ASSERT_FALSE(HasFatalFailure());
    // Watched without a pause: the lock is taken early in the start-up.
    const ULONGLONG deadline = ::GetTickCount64() + e2e::kLauncherEndTimeout.count();
    while (!OneLauncherLockTaken() && ::GetTickCount64() < deadline) {
    }
    ASSERT_TRUE(OneLauncherLockTaken()) << "the staging run did not start";
    m_launcher.reset();
    EXPECT_EQ(RunOnceValue().bytes, testing_support::RegistryTextBytes(command)) << "not registered again";
    EXPECT_EQ(FilesBelow(kStagingFolder), MediumFiles()) << "the run was not ended before its move";
}

// An installation with code 96 is registered under the Kelbrin key, whatever
// the brand. The staging run at the next logon looks for it where the
// installation run did, through the code recorded beside the launcher's copy.
TEST_F(DetectionStaging, Code96InstallationGetsItsStagedFolder) {
    const testing_support::RegistryValueGuard kelbrin(HKEY_LOCAL_MACHINE, kKelbrinKey, L"");
    testing_support::DeleteRegistryValue(HKEY_LOCAL_MACHINE, kKelbrinKey, L"");
    const StagingCase code96 = {"Code96", L"E:", "96", L"truck"};
    const std::wstring command = StartTheInstallationRun(code96);
    m_installKey = kKelbrinKey;
    StartTheStagingRun(command, ERROR_SUCCESS);
    EXPECT_FALSE(testing_support::RegistryKeyExists(HKEY_LOCAL_MACHINE, kInstallKey));
    ExpectMovedIntoTheLineFolder(code96);
}

// A run that waits for the installer does the staging run's work itself
// once the installer has ended well: on a machine where no administrator
// logs on, RunOnce would never start it. After any other end the installer
// may have scheduled replacements for the restart, so the logon does it.
struct StagingAtOnceCase {
    const char* name;
    DWORD installerExitCode;
    bool moved;
};
void PrintTo(const StagingAtOnceCase& c, std::ostream* os) { *os << c.name; }

const StagingAtOnceCase kStagingAtOnceCases[] = {{"AfterExitCode0", 0, true}, {"NotAfter3010", 3010, false}};

class DetectionStagingAtOnce : public DetectionStaging, public ::testing::WithParamInterface<StagingAtOnceCase> {};

TEST_P(DetectionStagingAtOnce, OnlyWhenTheWaitedInstallerEndedWithExitCode0) {
    const StagingAtOnceCase& c = GetParam();
    RegisterInstallation();
    WriteFileBytes(CommonConfig(), LanguageDocument("", ""));
    LayOutSlDll(e2e::kMediumRoot);
    e2e::MediumLayout layout;
    layout.langs = kFiveLanguages;
    layout.installer.exitCode = c.installerExitCode;
    Start(layout, "it_IT", L"/quiet /lang=1040");
    ExpectExitCode(c.installerExitCode);

    const std::wstring target = LineFolder(L"car") + L"\\";
    std::vector<std::string> expected = LinesUpToTheInstallation();
    expected.insert(expected.begin() + 4, {"Copying E:\\sl_dll in C:\\sl_dll ...",
                                           "Copying E:\\sl_dll\\sub in C:\\sl_dll\\sub ...",
                                           "Set  -car runonce and CopyLP."});
    expected.insert(expected.end(), {"GetLangFromCommonConfig return false", "GetLangFromWizardConfiguration return 0",
                                     "Language 1040 from the command line.", "Running E:\\data1.exe /l1040 in  E:",
                                     e2e::kWaitingLine});
    if (c.moved) {
        expected.insert(expected.end(), {"Staging run -car after the installation.", kFoundInstallationLine,
                                         "Found C:\\sl_dll", "Copying C:\\sl_dll in " + Narrow(target) + " ...",
                                         "Copying C:\\sl_dll\\sub in " + Narrow(target) + "\\sub ..."});
        EXPECT_EQ(FilesBelow(LineFolder(L"car")), MediumFiles());
        EXPECT_FALSE(PathExists(kStagingFolder)) << "C:\\sl_dll is still there";
        EXPECT_FALSE(RunOnceValue().exists) << "the staging run is still registered";
    } else {
        EXPECT_TRUE(FilesBelow(LineFolder(L"car")).empty()) << "something was moved into the line folder";
        EXPECT_EQ(FilesBelow(kStagingFolder), MediumFiles());
        EXPECT_EQ(RunOnceValue().bytes,
                  testing_support::RegistryTextBytes(kLocalLauncherCommand + std::wstring(L" -car")));
    }
    expected.push_back("Exit code " + std::to_string(c.installerExitCode) + ".");
    ExpectLog(expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectionStagingAtOnce, ::testing::ValuesIn(kStagingAtOnceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A staging folder that cannot be made fresh (a file in it is held open by
// another program) is not staged, and no staging run is registered, not even
// the one an earlier run left.
TEST_F(DetectionStaging, FolderThatCannotBeMadeFreshRegistersNothing) {
    ASSERT_TRUE(testing_support::SetRegistryText(HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue,
                                                 L"C:\\ProgramData\\SetupLauncher\\Setup.exe -car"));
    WriteFileBytes(L"C:\\sl_dll\\held.dll", "held");
    const fw::UniqueFileHandle held(
        ::CreateFileW(L"C:\\sl_dll\\held.dll", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    LayOutSlDll(e2e::kMediumRoot);
    StartFromRoot();
    ExpectDialogThenCancel();
    ExpectLog({kBrandLine, "Installazione :60", "Could not stage sl_dll: C:\\sl_dll could not be made fresh.",
               "Failed: make fresh C:\\sl_dll: error 32.", kStartingDialogLine});
    EXPECT_FALSE(testing_support::QueryRegistryValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue).exists);
    EXPECT_EQ(ReadFileBytes(L"C:\\sl_dll\\held.dll"), "held");
}

// A tree of folders 20,000 deep: in C:\sl_dll before the run (any user may
// make it there) or in the medium's sl_dll. The walks go 64 folders down at
// most: the staging fails as any other, with error 206 (a path too long),
// registers nothing and leaves no copy, and the installer gets its language.
struct DeepTreeCase {
    const char* name;
    const wchar_t* top;  // where the tree is made
    // The log's lines between the installation code and the language.
    std::vector<std::string> (*stagingLines)();
};
void PrintTo(const DeepTreeCase& c, std::ostream* os) { *os << c.name; }

constexpr size_t kDeepestFolder = 64;

std::string Below(const std::string& top, size_t depth) {
    std::string path = top;
    for (size_t level = 0; level < depth; ++level) path += "\\d";
    return path;
}

const DeepTreeCase kDeepTreeCases[] = {
    {"InStagingFolderBeforeTheRun", kStagingFolder,
     [] {
         return std::vector<std::string>{"Could not stage sl_dll: C:\\sl_dll could not be made fresh.",
                                         "Failed: make fresh C:\\sl_dll: error 206."};
     }},
    {"OnTheMedium", L"E:\\sl_dll",
     [] {
         std::vector<std::string> lines;
         for (size_t depth = 0; depth <= kDeepestFolder; ++depth) {
             lines.push_back("Copying " + Below("E:\\sl_dll", depth) + " in " + Below("C:\\sl_dll", depth) + " ...");
         }
         lines.push_back("Could not stage sl_dll: the copy into C:\\sl_dll failed.");
         lines.push_back("Failed: copy " + Below("E:\\sl_dll", kDeepestFolder + 1) + ": error 206.");
         return lines;
     }},
};

class DetectionDeepTree : public DetectionStaging, public ::testing::WithParamInterface<DeepTreeCase> {
protected:
    void TearDown() override {
        m_launcher.reset();
        EXPECT_TRUE(testing_support::RemoveDeepFolders(GetParam().top)) << "the deep tree stays";
        DetectionStaging::TearDown();
    }
};

TEST_P(DetectionDeepTree, FailsTheStagingAndTheInstallerGetsItsLanguage) {
    const DeepTreeCase& c = GetParam();
    const bool onTheMedium = std::wstring(c.top) != kStagingFolder;
    if (!onTheMedium) LayOutSlDll(e2e::kMediumRoot);
    ASSERT_TRUE(testing_support::MakeDeepFolders(c.top, testing_support::kDeepTree));
    e2e::MediumLayout layout;
    layout.langs = kFiveLanguages;
    Start(layout, "it_IT", L"/quiet /lang=1040");
    ExpectExitCode(ERROR_SUCCESS);
    const auto record = e2e::WaitForInstallerRecord(e2e::kMediumRoot);
    ASSERT_TRUE(record) << "the installer did not run";
    EXPECT_EQ(record->commandLine, L"E:\\data1.exe /l1040");
    std::vector<std::string> expected = {kBrandLine, "Installazione :60"};
    for (const std::string& line : c.stagingLines()) expected.push_back(line);
    expected.insert(expected.end(), {"Language 1040 from the command line.", "Running E:\\data1.exe /l1040 in  E:",
                                     e2e::kWaitingLine, "Exit code 0."});
    ExpectLog(expected);
    EXPECT_FALSE(RunOnceValue().exists) << "a staging run was registered";
    if (onTheMedium) {
        EXPECT_FALSE(PathExists(kStagingFolder)) << "the incomplete copy stays";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectionDeepTree, ::testing::ValuesIn(kDeepTreeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Links below the installation root ---------------------------------------------

// Where the root grants every user Modify (a root directly below C:), a
// standard user may put links and hard links below it. Wine shows a
// directory link made from the Unix side as a reparse point whose owner is
// the Wine user: no administrator's, as a user's junction on Windows.
class DetectionBelowTheRoot : public DetectionStaging {
protected:
    DetectionBelowTheRoot() : m_outside(L"e2e-outside") {}

    // `link`, below the root, made a link to the folder outside.
    bool LinkOutside(const std::wstring& link) {
        testing_support::MakeFolders(fw::Dir(link));
        m_unixLinks.push_back(link);
        return testing_support::MakeUnixDirectoryLink(link, kOutside);
    }
    static std::wstring Outside(const std::wstring& name) { return kOutside + L"\\" + name; }

    testing_support::SandboxFolder m_outside;
};

// The line folder made a link between the two starts: nothing is written
// into what it points to, and C:\sl_dll waits as it was.
TEST_F(DetectionBelowTheRoot, LineFolderThatIsALinkReceivesNothing) {
    const StagingCase car = kStagingCases[0];
    const std::wstring command = StartTheInstallationRun(car);
    WriteFileBytes(Outside(L"own.dll"), "outside's");
    ::SetFileAttributesW(Outside(L"own.dll").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(LinkOutside(LineFolder(L"car")));
    const FileTree outsideBefore = FilesBelow(kOutside);
    const DWORD attributesBefore = AttributesOf(Outside(L"own.dll"));

    StartTheStagingRun(command, ERROR_INSTALL_FAILURE);
    const std::string line = Narrow(LineFolder(L"car"));
    std::vector<std::string> expected = StagingRunLines(car);
    expected.push_back("Refused " + line + "\\: reparse point at " + line + " that others may have made or changed.");
    expected.push_back("Failed: move into refused folder " + line + "\\: error 5.");
    ExpectLog(expected);
    EXPECT_EQ(FilesBelow(kOutside), outsideBefore) << "written through the link";
    EXPECT_EQ(AttributesOf(Outside(L"own.dll")), attributesBefore) << "re-attributed through the link";
    EXPECT_EQ(FilesBelow(kStagingFolder), MediumFiles()) << "C:\\sl_dll changed";
}

// The same link before an installation run: the InternetMode marker behind
// it is kept.
TEST_F(DetectionBelowTheRoot, MarkerBehindALinkIsKept) {
    RegisterInstallation();
    WriteFileBytes(CommonConfig(), LanguageDocument("de-DE", ""));
    WriteFileBytes(Outside(L"InternetMode"), "online");
    ASSERT_TRUE(LinkOutside(LineFolder(L"car")));
    StartFromRoot();
    ExpectLanguageOfTheInstallation(L" /l1031");
    EXPECT_EQ(ReadFileBytes(Outside(L"InternetMode")), "online");
}

// common a link: its CommonConfig.xml is neither read nor written; the
// language comes from the wizard's file.
TEST_F(DetectionBelowTheRoot, CommonConfigBehindALinkIsNeitherReadNorWritten) {
    RegisterInstallation();
    WriteFileBytes(Outside(L"CommonConfig.xml"), LanguageDocument("", ""));
    WriteFileBytes(WizardConfig(), LanguageDocument("it-IT", ""));
    ASSERT_TRUE(LinkOutside(fw::Dir(CommonConfig())));
    StartFromRoot();
    ExpectLanguageOfTheWizard(L" /l1040");
    EXPECT_EQ(ReadFileBytes(Outside(L"CommonConfig.xml")), LanguageDocument("", ""));
}

// Files in the line folder that are second names of files elsewhere: the
// copy replaces such a name instead of writing through it, and the
// re-attribution leaves a file with another name alone.
TEST_F(DetectionBelowTheRoot, HardLinksInTheLineFolderKeepTheirFilesAsTheyWere) {
    const StagingCase car = kStagingCases[0];
    const std::wstring command = StartTheInstallationRun(car);
    WriteFileBytes(Outside(L"victim.dll"), "victim");
    ::SetFileAttributesW(Outside(L"victim.dll").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteFileBytes(Outside(L"brand.dll"), "outside's");
    testing_support::MakeFolders(LineFolder(L"car"));
    for (const std::wstring name : {L"victim.dll", L"brand.dll"}) {
        ASSERT_TRUE(::CreateHardLinkW((LineFolder(L"car") + L"\\" + name).c_str(), Outside(name).c_str(), nullptr));
    }
    const DWORD victimBefore = AttributesOf(Outside(L"victim.dll"));

    StartTheStagingRun(command, ERROR_SUCCESS);
    ExpectLog(MovedLines(car));
    EXPECT_EQ(AttributesOf(Outside(L"victim.dll")), victimBefore);
    EXPECT_EQ(ReadFileBytes(Outside(L"brand.dll")), "outside's");
    EXPECT_EQ(ReadFileBytes(LineFolder(L"car") + L"\\brand.dll"), "library");
    EXPECT_FALSE(PathExists(kStagingFolder)) << "C:\\sl_dll is still there";
}

class DetectionLineSwitch : public DetectionTest {};

TEST_F(DetectionLineSwitch, TruckSwitchInCapitalsAndBlanksEndsTheRunWithNothingStaged) {
    e2e::MediumLayout layout;
    layout.langs = kFiveLanguages;
    e2e::LayOutMedium(layout);
    StartExactly(L"\"E:\\Setup.exe\"   -TRUCK  ");
    ExpectEndsWithoutWindowOrInstaller();
    ExpectLog({kBrandLine, "Found -truck parameter."});
}

// --- A medium the launcher cannot place ------------------------------------------

struct UnplacedMediumCase {
    const char* name;
    std::optional<std::string> idFile;
    bool withSlDll;
    const wchar_t* text;
    const wchar_t* caption;
    uiauto::IconKind icon;
    const char* codeLine;
};
void PrintTo(const UnplacedMediumCase& c, std::ostream* os) { *os << c.name; }

const UnplacedMediumCase kUnplacedMediumCases[] = {
    {"MissingIdFile", std::nullopt, false, L"id_file was not found.", L"Setup", uiauto::IconKind::Warning,
     "Installazione :"},
    // The box has no title of its own: the system shows its default one.
    {"CodeOfNoLineWithSlDll", IdFileWithCode("64"), true, L"Numeric value not available", L"Error",
     uiauto::IconKind::None, "Installazione :64"},
};

class DetectionUnplacedMedium : public DetectionTest, public ::testing::WithParamInterface<UnplacedMediumCase> {};

TEST_P(DetectionUnplacedMedium, IsReportedStagesNothingAndTheDialogFollows) {
    const UnplacedMediumCase& c = GetParam();
    if (c.withSlDll) WriteFileBytes(L"E:\\sl_dll\\brand.dll", "library");
    e2e::MediumLayout layout;
    layout.langs = kFiveLanguages;
    layout.idFile = c.idFile;
    // The system's default title is a translated text: the English one here.
    Start(layout, "en_US");

    const HWND box = WaitForBox();
    ASSERT_NE(box, nullptr) << "no message box; the launcher shows " << WhatItShows();
    const auto state = uiauto::ReadMessageBox(box);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->text, c.text);
    EXPECT_EQ(state->caption, c.caption);
    EXPECT_EQ(state->ButtonIds(), std::vector<int>{IDOK});
    EXPECT_EQ(state->icon, c.icon) << Narrow(uiauto::IconKindName(state->icon));
    ASSERT_TRUE(uiauto::ClickButton(box, IDOK));
    ExpectDialogThenCancel();

    ExpectLog({kBrandLine, c.codeLine, kStartingDialogLine});
    EXPECT_FALSE(testing_support::QueryRegistryValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue).exists);
    EXPECT_FALSE(PathExists(kStagingFolder)) << "C:\\sl_dll was filled";
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectionUnplacedMedium, ::testing::ValuesIn(kUnplacedMediumCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

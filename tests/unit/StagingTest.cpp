#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Globals.h"
#include "app/SetupStrings.h"
#include "framework/Handles.h"
#include "framework/Module.h"
#include "framework/Path.h"

using testing_support::Narrow;
using testing_support::PathExists;
using testing_support::QueryRegistryValue;
using testing_support::ReadFileBytes;
using testing_support::RemoveTreeForce;
using testing_support::WriteFileBytes;
using testing_support::kLogPath;
using testing_support::kRunOnceKey;
using testing_support::kRunOnceValue;
using testing_support::kStagingFolder;
using testing_support::LogLines;
using testing_support::MediumFolder;
using testing_support::StagingFolderGuard;

namespace {

const wchar_t kStepVariable[] = L"SETUP_TESTS_STAGING_STEP";

// A copy of this test program placed at `program` and started there, so
// that the launcher's own path is one the test chooses. The copy runs the
// step that the environment names (StagingChildProcess below) and is given
// a minute at most. True when it ran and passed.
bool RunCopyOfThisProgram(const std::wstring& program, const std::wstring& step) {
    testing_support::MakeFolders(fw::Dir(program));
    if (!::CopyFileW(fw::ModuleFileName(MAX_PATH).c_str(), program.c_str(), FALSE)) return false;

    const testing_support::ScopedEnvironmentVariable stepVariable(kStepVariable, step);
    const fw::UniqueKernelHandle process =
        testing_support::StartProgram(program, L"\"" + program + L"\" --gtest_filter=StagingChildProcess.*");
    if (!process) return false;
    if (::WaitForSingleObject(process.Get(), 60000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.Get(), 1);
        ::WaitForSingleObject(process.Get(), 10000);
        return false;
    }
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.Get(), &exitCode);
    return exitCode == 0;
}

class StagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::RegistryKeyExists(HKEY_LOCAL_MACHINE, kRunOnceKey));
        ASSERT_TRUE(stagingFolder.Clear());
        ASSERT_TRUE(localLauncher.Clear());
        ::DeleteFileW(kLogPath);
    }
    void TearDown() override { ::DeleteFileW(kLogPath); }

    // Neither staging folder is there.
    static void RemoveBothFolders() {
        RemoveTreeForce(kStagingFolder);
        RemoveTreeForce(testing_support::kLocalLauncherFolder);
    }
    static void SetRunOnceValue(const std::wstring& text) {
        ASSERT_TRUE(testing_support::SetRegistryText(HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue, text));
    }
    // The text of the value "sl_dll", once its type and its terminator are
    // checked; a description of what is wrong otherwise.
    static std::wstring RunOnceText() {
        const testing_support::RegistryValue value = QueryRegistryValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue);
        if (!value.exists) return L"<no value>";
        if (value.type != REG_SZ) return L"<not REG_SZ>";
        std::wstring text(value.bytes.size() / sizeof(wchar_t), L'\0');
        value.bytes.copy(reinterpret_cast<char*>(&text[0]), text.size() * sizeof(wchar_t));
        if (value.bytes.size() % sizeof(wchar_t) != 0 || text.empty() || text.back() != L'\0') {
            return L"<no terminator>";
        }
        text.pop_back();
        return text;
    }
    // A launcher path of exactly `length` characters below the sandbox, with
    // or without a blank in it.
    std::wstring ProgramPathOfLength(size_t length, bool withBlank) const {
        const std::wstring start = sandbox / (withBlank ? L"My Setup" : L"MySetup");
        const std::wstring end = L"\\Setup.exe";
        return start + std::wstring(length - start.size() - end.size(), L'p') + end;
    }

    testing_support::RegistryValueGuard runOnce{HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue};
    StagingFolderGuard stagingFolder;
    StagingFolderGuard localLauncher{testing_support::kLocalLauncherFolder};
    testing_support::SandboxFolder sandbox{L"Staging"};
    CSetupManager manager;
};

// The step a copy of this program performs when a staging test starts it;
// in an ordinary run it has nothing to do.
TEST(StagingChildProcess, PerformsTheStepItsParentAsksFor) {
    const std::wstring step = testing_support::EnvironmentValue(kStepVariable).value_or(std::wstring());
    if (step.empty()) GTEST_SKIP() << "runs only in a copy started by the staging tests";
    CSetupManager manager;
    if (step == L"CopyLP") {
        ASSERT_TRUE(theLog.OpenLog());
        manager.CopyLP();
        theLog.CloseLog();
    } else {
        FAIL() << "unknown step " << Narrow(step);
    }
}

TEST_F(StagingTest, SetRunOnceWritesTheProgramFollowedByTheSwitch) {
    const std::wstring local = L"C:\\ProgramData\\SetupLauncher\\Setup.exe";
    SetRunOnceValue(L"C:\\earlier\\Setup.exe -bike");
    // Unquoted, a path with a blank would be cut there when Windows runs it.
    const struct {
        std::wstring program;
        const wchar_t* lineSwitch;
        std::wstring expected;
    } cases[] = {
        {local, L" -truck", local + L" -truck"},
        {local, L" -car", local + L" -car"},
        {L"C:\\Program Data\\SetupLauncher\\Setup.exe", L" -bike",
         L"\"C:\\Program Data\\SetupLauncher\\Setup.exe\" -bike"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(manager.SetRunOnce(c.program, c.lineSwitch)) << Narrow(c.expected);
        EXPECT_EQ(RunOnceText(), c.expected);
    }
}

// The limit counts the text as written, quotes included.
TEST_F(StagingTest, SetRunOnceWritesNothingLongerThan254Characters) {
    const struct {
        size_t pathLength;
        bool withBlank;
        bool written;
    } cases[] = {{249, false, true}, {250, false, false}, {247, true, true}, {248, true, false}};
    for (const auto& c : cases) {
        const std::wstring program = ProgramPathOfLength(c.pathLength, c.withBlank);
        const std::wstring expected = c.withBlank ? L"\"" + program + L"\" -car" : program + L" -car";
        SetRunOnceValue(L"previous");

        EXPECT_EQ(manager.SetRunOnce(program, L" -car"), c.written) << "path length " << c.pathLength;
        EXPECT_EQ(RunOnceText(), c.written ? expected : L"previous")
            << "path length " << c.pathLength << (c.withBlank ? " with a blank" : "");
    }
}

TEST_F(StagingTest, CopyLPCopiesTheMediumFolderFromTheUpperCasedLauncherDirectory) {
    const std::wstring medium = sandbox / L"medium\\setup";
    WriteFileBytes(medium + L"\\sl_dll\\a.dll", "A");
    WriteFileBytes(medium + L"\\sl_dll\\sub\\b.dll", "B");
    WriteFileBytes(medium + L"\\brand\\cd_cfg.ini", "[Registry]");

    ASSERT_TRUE(RunCopyOfThisProgram(medium + L"\\Setup.exe", L"CopyLP"));

    EXPECT_EQ(ReadFileBytes(L"C:\\sl_dll\\a.dll"), "A");
    EXPECT_EQ(ReadFileBytes(L"C:\\sl_dll\\sub\\b.dll"), "B");
    const std::vector<std::string> expected = {
        "Copying C:\\SETUP-TESTS\\STAGING\\MEDIUM\\SETUP\\sl_dll in C:\\sl_dll ...",
        "Copying C:\\SETUP-TESTS\\STAGING\\MEDIUM\\SETUP\\sl_dll\\sub in C:\\sl_dll\\sub ...",
    };
    EXPECT_EQ(LogLines(), expected);
    // The copy of the launcher that the staging run starts, with its brand.
    const std::wstring local = testing_support::kLocalLauncherFolder;
    EXPECT_EQ(ReadFileBytes(local + L"\\Setup.exe"), ReadFileBytes(fw::ModuleFileName(MAX_PATH)));
    EXPECT_EQ(ReadFileBytes(local + L"\\brand\\cd_cfg.ini"), "[Registry]");
}

// Whatever an earlier run or someone else left in either folder is gone;
// only the medium's files are there.
TEST_F(StagingTest, CopyLPMakesBothFoldersFresh) {
    const MediumFolder medium;
    WriteFileBytes(MediumFolder::Path() + L"\\a.dll", "new");
    const std::wstring local = testing_support::kLocalLauncherFolder;
    const struct {
        const char* name;
        std::wstring planted;  // a file, or a folder's file
        bool readOnly;
    } cases[] = {
        {"planted folder", L"C:\\sl_dll\\planted.dll", false},
        {"read-only file in it", L"C:\\sl_dll\\sub\\planted.dll", true},
        {"a file in the folder's place", L"C:\\sl_dll", true},
        {"planted launcher folder", local + L"\\planted.dll", true},
        {"a file in the launcher folder's place", local, false},
    };
    for (const auto& c : cases) {
        RemoveBothFolders();
        WriteFileBytes(c.planted, "planted");
        if (c.readOnly) ::SetFileAttributesW(c.planted.c_str(), FILE_ATTRIBUTE_READONLY);

        EXPECT_TRUE(manager.CopyLP()) << c.name;
        EXPECT_FALSE(PathExists(L"C:\\sl_dll\\planted.dll")) << c.name;
        EXPECT_FALSE(PathExists(L"C:\\sl_dll\\sub")) << c.name;
        EXPECT_FALSE(PathExists(local + L"\\planted.dll")) << c.name;
        EXPECT_EQ(ReadFileBytes(L"C:\\sl_dll\\a.dll"), "new") << c.name;
        EXPECT_TRUE(PathExists(local + L"\\Setup.exe")) << c.name;
    }
}

// The installation code goes beside the launcher's copy, protected as the
// copy is; only a launcher started from that copy's folder reads it back.
TEST_F(StagingTest, CopyLPRecordsTheInstallationCodeForTheStagingRun) {
    const MediumFolder medium;
    WriteFileBytes(MediumFolder::Path() + L"\\a.dll", "A");
    manager.m_strInstallation = L"96";
    ASSERT_TRUE(manager.CopyLP());
    const std::wstring record = testing_support::kLocalLauncherFolder + std::wstring(L"\\InstallationCode.txt");
    EXPECT_EQ(ReadFileBytes(record), "96\r\n");
    EXPECT_EQ(manager.RecordedInstallationCode(L"C:\\PROGRAMDATA\\SETUPLAUNCHER"), L"96");
    for (const wchar_t* elsewhere : {L"E:", L"C:\\PROGRAMDATA", L"C:\\PROGRAMDATA\\SETUPLAUNCHER\\BRAND"}) {
        EXPECT_EQ(manager.RecordedInstallationCode(elsewhere), L"") << Narrow(elsewhere);
    }
    ASSERT_TRUE(::DeleteFileW(record.c_str()));
    EXPECT_EQ(manager.RecordedInstallationCode(L"C:\\PROGRAMDATA\\SETUPLAUNCHER"), L"");
}

// Whatever keeps a folder from being staged, the log says what, and no
// staging run is registered, not even one left by an earlier run.
TEST_F(StagingTest, StageSlDllRegistersNothingWhenAFolderCannotBeStaged) {
    const MediumFolder medium;
    WriteFileBytes(MediumFolder::Path() + L"\\a.dll", "A");
    const std::wstring local = testing_support::kLocalLauncherFolder;
    // A file held open without delete sharing cannot be removed; one held
    // without read sharing cannot be copied.
    const struct {
        const char* name;
        std::wstring held;
        DWORD share;
        const char* line;
        std::string failure;  // what failed, the line after
    } cases[] = {
        {"staging folder in use", L"C:\\sl_dll\\held.dll", FILE_SHARE_READ,
         "Could not stage sl_dll: C:\\sl_dll could not be made fresh.", "Failed: make fresh C:\\sl_dll: error 32."},
        {"medium file unreadable", MediumFolder::Path() + L"\\held.dll", 0,
         "Could not stage sl_dll: the copy into C:\\sl_dll failed.",
         "Failed: copy " + Narrow(MediumFolder::Path()) + "\\held.dll: error 32."},
        {"launcher folder in use", local + L"\\held.dll", FILE_SHARE_READ,
         "Could not stage sl_dll: C:\\ProgramData\\SetupLauncher could not be made fresh.",
         "Failed: make fresh C:\\ProgramData\\SetupLauncher: error 32."},
    };
    for (const auto& c : cases) {
        RemoveBothFolders();
        SetRunOnceValue(L"C:\\earlier\\Setup.exe -car");
        WriteFileBytes(c.held, "held");
        {
            const fw::UniqueFileHandle held(::CreateFileW(c.held.c_str(), GENERIC_READ, c.share, nullptr,
                                                          OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held) << c.name;
            ASSERT_TRUE(theLog.OpenLog());
            EXPECT_FALSE(manager.StageSlDll(L" -car")) << c.name;
            theLog.CloseLog();
        }
        EXPECT_EQ(RunOnceText(), L"<no value>") << c.name;
        const std::vector<std::string> lines = LogLines();
        ASSERT_GE(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines[lines.size() - 2], c.line) << c.name;
        EXPECT_EQ(lines.back(), c.failure) << c.name;
        ::DeleteFileW(c.held.c_str());
    }
    // A copy that failed leaves nothing half-staged behind.
    EXPECT_FALSE(PathExists(L"C:\\sl_dll"));
}

TEST_F(StagingTest, CopyLPOfAnEmptyMediumFolderLeavesAnEmptyStagingFolder) {
    const MediumFolder medium;
    testing_support::MakeFolders(MediumFolder::Path());

    manager.CopyLP();

    WIN32_FIND_DATAW entry;
    const fw::UniqueFindHandle search(::FindFirstFileW(L"C:\\sl_dll\\*.*", &entry));
    ASSERT_TRUE(search);
    size_t entries = 1;
    while (::FindNextFileW(search.Get(), &entry)) ++entries;
    EXPECT_EQ(entries, 2u) << "only . and ..";
}

}  // namespace

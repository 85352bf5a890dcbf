#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/SetupLog.h"
#include "framework/FileOps.h"
#include "framework/Handles.h"
#include "framework/SystemError.h"

using testing_support::ReadFileBytes;
using testing_support::TempLogPath;

namespace {

using testing_support::kLogPath;

class SetupLogTest : public ::testing::Test {
protected:
    // A folder of that name, left by a test, goes too; so does a log that
    // went to TEMP.
    void SetUp() override { TearDown(); }
    void TearDown() override {
        testing_support::RemoveTreeForce(kLogPath);
        testing_support::RemoveTreeForce(TempLogPath());
    }

    // The first line of a log in TEMP, for a log wanted at `path`.
    static std::string TempLogFirstLine(const std::wstring& path, DWORD error) {
        std::string line = "Could not create the log " + testing_support::Narrow(path) + ": error " +
                           std::to_string(error) + ".";
        const std::wstring text = fw::SystemErrorText(error);
        if (!text.empty()) line += " " + testing_support::Narrow(text);
        return line + " This run's log is here instead.\r\n";
    }

    // The entries of the root of C: whose names start with "setup.log".
    static std::vector<std::wstring> LogEntries() {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        const fw::UniqueFindHandle find(::FindFirstFileW(L"c:\\setup.log*", &data));
        if (!find) return names;
        do names.push_back(data.cFileName);
        while (::FindNextFileW(find.Get(), &data));
        return names;
    }
};

TEST_F(SetupLogTest, LogBeforeOpenWritesNothing) {
    CSetupLog log;
    log.Log(L"nothing %s", L"here");
    EXPECT_FALSE(log.m_bOpen);
    EXPECT_FALSE(testing_support::PathExists(kLogPath));
}

TEST_F(SetupLogTest, LinesEndWithCrLfAndPlaceholdersAreFilled) {
    {
        CSetupLog log;
        ASSERT_TRUE(log.OpenLog());
        log.Log(L"Loaded brand %s from %s.", L"zantorORB4", L"E:\\brand\\cd_cfg.ini");
        log.Log(L"Installazione :%s", L"");
        log.Log(L"GetLangFromWizardConfiguration return %d", 1);
    }
    EXPECT_EQ(ReadFileBytes(kLogPath),
              "Loaded brand zantorORB4 from E:\\brand\\cd_cfg.ini.\r\n"
              "Installazione :\r\n"
              "GetLangFromWizardConfiguration return 1\r\n");
}

TEST_F(SetupLogTest, EveryRunStartsWithAnEmptyFile) {
    testing_support::WriteFileBytes(kLogPath, "line of an earlier run\r\n");
    {
        CSetupLog log;
        ASSERT_TRUE(log.OpenLog());
        log.Log(L"new");
    }
    EXPECT_EQ(ReadFileBytes(kLogPath), "new\r\n");
}

// A hard link named c:\setup.log (which anyone may make where the root of C:
// is open to them) is removed as a name: the file it shares stays as it was,
// and the log is a new file.
TEST_F(SetupLogTest, HardLinkIsNotWrittenThrough) {
    testing_support::SandboxFolder box(L"SetupLog");
    const std::wstring other = box / L"other.txt";
    testing_support::WriteFileBytes(other, "someone else's text\r\n");
    ASSERT_TRUE(::CreateHardLinkW(kLogPath, other.c_str(), nullptr));
    {
        CSetupLog log;
        ASSERT_TRUE(log.OpenLog());
        log.Log(L"new");
    }
    EXPECT_EQ(ReadFileBytes(other), "someone else's text\r\n");
    EXPECT_EQ(ReadFileBytes(kLogPath), "new\r\n");
}

// A real folder is nobody's log: it is kept, even an empty one, and the
// run's log goes to TEMP.
TEST_F(SetupLogTest, FolderOfThatNameIsKeptAndTheLogGoesToTemp) {
    ASSERT_TRUE(::CreateDirectoryW(kLogPath, nullptr));
    {
        CSetupLog log;
        EXPECT_TRUE(log.OpenLog());
        log.Log(L"this run");
    }
    EXPECT_EQ(::GetFileAttributesW(kLogPath), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(ReadFileBytes(TempLogPath()), TempLogFirstLine(kLogPath, ERROR_ALREADY_EXISTS) + "this run\r\n");
}

// A viewer holding the last log open with delete sharing goes on showing
// it, and its name is free at once for this run's log. Where the system
// has no POSIX delete (Wine 8), the old file moves aside under a name of
// its own, which goes with the viewer.
TEST_F(SetupLogTest, OldLogHeldWithDeleteSharingMakesWayAtOnce) {
    testing_support::WriteFileBytes(kLogPath, "earlier run\r\n");
    fw::UniqueFileHandle viewer(::CreateFileW(kLogPath, GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(viewer);
    {
        CSetupLog log;
        ASSERT_TRUE(log.OpenLog());
        log.Log(L"this run");
    }
    EXPECT_EQ(ReadFileBytes(kLogPath), "this run\r\n");
    char shown[32] = {};
    DWORD read = 0;
    ASSERT_TRUE(::ReadFile(viewer.Get(), shown, sizeof(shown) - 1, &read, nullptr));
    EXPECT_STREQ(shown, "earlier run\r\n");
    viewer.Reset();
    EXPECT_EQ(LogEntries(), std::vector<std::wstring>{L"setup.log"}) << "the earlier log stayed";
    EXPECT_FALSE(testing_support::PathExists(TempLogPath()));
}

// A viewer that does not share delete access (or nothing at all) keeps the
// old log as it is; this run's log goes to TEMP and says first why.
TEST_F(SetupLogTest, OldLogHeldWithoutDeleteSharingStaysAndTheLogGoesToTemp) {
    for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        testing_support::WriteFileBytes(kLogPath, "earlier run\r\n");
        {
            const fw::UniqueFileHandle viewer(
                ::CreateFileW(kLogPath, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(viewer);
            CSetupLog log;
            EXPECT_TRUE(log.OpenLog());
            log.Log(L"this run");
        }
        EXPECT_EQ(ReadFileBytes(kLogPath), "earlier run\r\n") << share;
        EXPECT_EQ(ReadFileBytes(TempLogPath()), TempLogFirstLine(kLogPath, ERROR_SHARING_VIOLATION) + "this run\r\n")
            << share;
    }
}

// Where TEMP cannot take the log either, the run goes on without one.
TEST_F(SetupLogTest, NoLogWhereTempCannotTakeItEither) {
    ASSERT_TRUE(::CreateDirectoryW(kLogPath, nullptr));
    const testing_support::ScopedEnvironmentVariable temp(L"TMP", L"C:\\setup-tests\\no such folder");
    CSetupLog log;
    EXPECT_FALSE(log.OpenLog());
    EXPECT_FALSE(log.m_bOpen);
    log.Log(L"goes nowhere");
    EXPECT_FALSE(testing_support::PathExists(L"C:\\setup-tests\\no such folder"));
}

// A log wanted below a folder that is someone else's link (a Unix link,
// which Wine reports as a reparse point of the Wine user's) is not made
// behind it: it goes to TEMP.
TEST_F(SetupLogTest, LogWantedBehindSomeoneElsesLinkGoesToTemp) {
    testing_support::SandboxFolder box(L"SetupLog");
    testing_support::MakeFolders(box / L"target");
    ASSERT_TRUE(testing_support::MakeUnixDirectoryLink(box / L"link", box / L"target"));
    const std::wstring path = box / L"link\\logs\\setup launcher.log";
    {
        CSetupLog log;
        ASSERT_TRUE(log.OpenLog(path));
        log.Log(L"this run");
    }
    EXPECT_FALSE(testing_support::PathExists(box / L"target\\logs"));
    EXPECT_EQ(ReadFileBytes(TempLogPath()), TempLogFirstLine(path, fw::kLinkMet) + "this run\r\n");
    EXPECT_TRUE(testing_support::RemoveUnixLink(box / L"link"));
}

// What stands at the name is removed as itself: Wine makes no symbolic
// links and removes a directory link's target, so the choice is shown on the
// attributes the system reports for each kind of entry.
TEST(SetupLogEntryTest, EachKindOfEntryIsRemovedAsItself) {
    const struct {
        const char* entry;
        DWORD attributes;
        fw::EntryRemoval removal;
    } cases[] = {
        {"nothing", INVALID_FILE_ATTRIBUTES, fw::EntryRemoval::Nothing},
        {"file", FILE_ATTRIBUTE_ARCHIVE, fw::EntryRemoval::DeleteName},
        {"hidden read-only file", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, fw::EntryRemoval::DeleteName},
        {"link to a file", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, fw::EntryRemoval::DeleteName},
        {"link to a folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, fw::EntryRemoval::RemoveLink},
        {"folder", FILE_ATTRIBUTE_DIRECTORY, fw::EntryRemoval::KeepFolder},
        {"hidden system folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
         fw::EntryRemoval::KeepFolder},
    };
    for (const auto& c : cases) EXPECT_EQ(fw::RemovalOf(c.attributes), c.removal) << c.entry;
}

// Wine neither keeps nor reads back descriptors faithfully: the log's is
// read where the file reaches the system. Only SYSTEM and Administrators may
// change the log, Users read it, and nothing comes from the folder above.
TEST_F(SetupLogTest, TheLogIsCreatedWithAProtectedDescriptorOfItsOwn) {
    struct DescriptorRecordingLog : CSetupLog {
        HANDLE CreateHandle(const std::wstring& path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                            DWORD disposition, DWORD flagsAndAttributes) override {
            LPWSTR sddl = nullptr;
            if (security && ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
                                security->lpSecurityDescriptor, SDDL_REVISION_1,
                                OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &sddl, nullptr)) {
                const fw::UniqueLocalMemory owner(sddl);
                descriptor = sddl;
            }
            return CSetupLog::CreateHandle(path, access, share, security, disposition, flagsAndAttributes);
        }
        std::wstring descriptor = L"<none>";
    } log;
    ASSERT_TRUE(log.OpenLog());
    EXPECT_EQ(testing_support::Narrow(log.descriptor), "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)");
}

TEST_F(SetupLogTest, SecondOpenKeepsTheFileAndItsLines) {
    {
        CSetupLog log;
        ASSERT_TRUE(log.OpenLog());
        log.Log(L"first");
        EXPECT_TRUE(log.OpenLog());
        log.Log(L"second");
    }
    EXPECT_EQ(ReadFileBytes(kLogPath), "first\r\nsecond\r\n");
}

TEST_F(SetupLogTest, OpenLogKeepsOtherProcessesOut) {
    CSetupLog log;
    ASSERT_TRUE(log.OpenLog());
    HANDLE other = ::CreateFileW(kLogPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    fw::UniqueFileHandle owner(other);
}

// Latin-1 letters are single bytes; anything above U+00FF becomes '?' and
// the line is still completed, so the next line starts on its own line.
TEST_F(SetupLogTest, CharactersBeyondLatin1BecomeQuestionMarks) {
    {
        CSetupLog log;
        ASSERT_TRUE(log.OpenLog());
        log.Log(L"Read %s from %s", L"C:\\Programmi\\Z\u00e4ntor", L"key");
        log.Log(L"Deleted %s.", L"C:\\\u041f\u0443\u0442\u044c\\\u4e2d");
        log.Log(L"%s|%s", L"", L"");
    }
    EXPECT_EQ(ReadFileBytes(kLogPath),
              "Read C:\\Programmi\\Z\xe4ntor from key\r\n"
              "Deleted C:\\????\\?.\r\n"
              "|\r\n");
}

TEST_F(SetupLogTest, OverlongLineIsCutAtTheBufferSize) {
    {
        CSetupLog log;
        ASSERT_TRUE(log.OpenLog());
        log.Log(L"%s", std::wstring(12000, L'x').c_str());
        log.Log(L"next");
    }
    EXPECT_EQ(ReadFileBytes(kLogPath), std::string(10240, 'x') + "\r\nnext\r\n");
}

}  // namespace

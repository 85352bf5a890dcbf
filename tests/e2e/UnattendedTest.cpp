// Runs without a user, end to end: the real Setup.exe on a medium in drive
// E:, started with its options as a deployment tool or a script would, waited
// for to its exit code.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "LauncherSandbox.h"
#include "TestSupport.h"
#include "uiauto.h"

using e2e::kBrandLine;
using e2e::kNothingHappensWait;
using e2e::kWaitingLine;
using testing_support::Narrow;
using testing_support::PathExists;

namespace {

constexpr char kCodeLine[] = "Installazione :60";
constexpr char kNoLanguageLine[] = "No language settled, and a quiet run does not ask.";

class UnattendedTest : public e2e::LauncherFixture {
protected:
    static e2e::MediumLayout Medium() {
        e2e::MediumLayout layout;
        layout.langs = e2e::kFiveLanguages;
        return layout;
    }

    // The launcher runs on, without a window of its own, while the
    // installer (or what it started) does.
    void ExpectStillWaiting() const {
        EXPECT_FALSE(m_launcher->WaitForEnd(kNothingHappensWait)) << "the launcher did not wait";
        EXPECT_TRUE(uiauto::DialogWindowsOf(m_launcher->Id()).empty()) << "it shows " << WhatItShows();
    }
};

// --- Quiet runs ----------------------------------------------------------------

class UnattendedQuiet : public UnattendedTest {};

// The installer ends at once and leaves a program of its own running: the
// launcher waits for that too, and then passes the installer's code on.
TEST_F(UnattendedQuiet, LanguageFromTheCommandLineStartsTheInstallerAndWaitsForAllItStarted) {
    e2e::MediumLayout layout = Medium();
    layout.installer.exitCode = 3010;
    layout.installer.startsLingeringChild = true;
    Start(layout, "it_IT", L"/quiet /lang=1040");

    const auto record = e2e::WaitForInstallerRecord(e2e::kMediumRoot);
    ASSERT_TRUE(record) << "the installer did not run; the launcher shows " << WhatItShows();
    EXPECT_EQ(record->commandLine, L"E:\\data1.exe /l1040");
    ASSERT_TRUE(uiauto::WaitUntil([] { return e2e::InstallerChildStarted(); }))
        << "the installer's child did not start";
    ASSERT_TRUE(uiauto::WaitUntil([] { return uiauto::ProcessIdsByImage(L"data1.exe").size() == 1; }))
        << "the installer itself did not end";
    ExpectStillWaiting();

    e2e::ReleaseInstaller();
    ExpectExitCode(3010);
    ExpectLog({kBrandLine, kCodeLine, "Language 1040 from the command line.", "Running E:\\data1.exe /l1040 in  E:",
               kWaitingLine, "Exit code 3010."});
}

struct QuietEndCase {
    const char* name;
    const wchar_t* arguments;
    bool withInstaller;
    DWORD exitCode;
    std::vector<std::string> lastLines;  // after the brand's and the code's
};
void PrintTo(const QuietEndCase& c, std::ostream* os) { *os << c.name; }

const QuietEndCase kQuietEndCases[] = {
    {"NoLanguage", L"/quiet", true, ERROR_INSTALL_LANGUAGE_UNSUPPORTED, {kNoLanguageLine, "Exit code 1623."}},
    // Dutch is no language of the medium: as if /lang had not been given.
    {"LanguageTheMediumDoesNotList", L"/q /lang=1043", true, ERROR_INSTALL_LANGUAGE_UNSUPPORTED,
     {"Language 1043 from the command line is not offered by the medium.", kNoLanguageLine, "Exit code 1623."}},
    // The box that reports the failed start becomes a line of the log.
    {"InstallerMissing", L"/quiet /lang=1040", false, ERROR_INSTALL_FAILURE,
     {"Language 1040 from the command line.", "Running E:\\data1.exe /l1040 in  E:",
      "Could not start E:\\data1.exe: error 2.",
      "Could not start E:\\data1.exe: " + Narrow(e2e::SystemErrorText(ERROR_FILE_NOT_FOUND)), "Exit code 1603."}},
};

class UnattendedQuietEnd : public UnattendedTest, public ::testing::WithParamInterface<QuietEndCase> {};

TEST_P(UnattendedQuietEnd, WithoutAWindowOrABox) {
    const QuietEndCase& c = GetParam();
    e2e::MediumLayout layout = Medium();
    layout.withInstaller = c.withInstaller;
    // The system's error texts of this program's own locale.
    Start(layout, "en_US", c.arguments);
    ExpectExitCode(c.exitCode);
    for (const auto& child : m_launcher->Children()) ADD_FAILURE() << "started " << Narrow(child.image);
    EXPECT_FALSE(e2e::InstallerRecordExists(e2e::kMediumRoot)) << "an installer ran";
    std::vector<std::string> expected = {kBrandLine, kCodeLine};
    expected.insert(expected.end(), c.lastLines.begin(), c.lastLines.end());
    ExpectLog(expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnattendedQuietEnd, ::testing::ValuesIn(kQuietEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The installer's own options -------------------------------------------------

class UnattendedInstallerOptions : public UnattendedTest {};

// Started as a script starts it, the command line reaches the launcher as
// written: what follows "--" reaches the installer the same way.
TEST_F(UnattendedInstallerOptions, FollowTheLanguageOptionExactlyAsWritten) {
    e2e::LayOutMedium(Medium());
    StartExactly(L"E:\\Setup.exe /quiet /lang=1040 --   /s /f1\"C:\\x y\\setup.iss\"  /v\"a  b\"", L"E:");
    ExpectExitCode(0);
    const std::wstring expected = L"E:\\data1.exe /l1040 /s /f1\"C:\\x y\\setup.iss\"  /v\"a  b\"";
    const auto record = e2e::WaitForInstallerRecord(e2e::kMediumRoot);
    ASSERT_TRUE(record) << "the installer did not run";
    EXPECT_EQ(record->commandLine, expected);
    ExpectLog({kBrandLine, kCodeLine, "Language 1040 from the command line.",
               "Running " + Narrow(expected) + " in  E:", kWaitingLine, "Exit code 0."});
}

// --- The log where the deployment tool collects it -----------------------------------

class UnattendedLog : public UnattendedTest {
protected:
    testing_support::FolderAside m_deployLogs{L"C:\\Deploy Logs"};
};

// Deployment tools collect logs from their own folders: the log goes to the
// file /log names, in folders made on the way, and nothing to c:\setup.log.
TEST_F(UnattendedLog, GoesToTheFileTheCommandLineNames) {
    const std::wstring path = L"C:\\Deploy Logs\\acme\\setup launcher.log";
    Start(Medium(), "it_IT", L"/quiet \"/log=" + path + L"\"");
    ExpectExitCode(ERROR_INSTALL_LANGUAGE_UNSUPPORTED);
    ExpectLog({kBrandLine, kCodeLine, kNoLanguageLine, "Exit code 1623."}, path);
    EXPECT_FALSE(PathExists(testing_support::kLogPath)) << "a log was written to c:\\setup.log";
}

// --- Waiting with the dialog -------------------------------------------------------

class UnattendedWait : public UnattendedTest {};

TEST_F(UnattendedWait, TheUsersChoiceThenTheInstallersExitCode) {
    e2e::MediumLayout layout = Medium();
    layout.installer.exitCode = 3010;
    layout.installer.lingers = true;
    Start(layout, "it_IT", L"/wait");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    ASSERT_TRUE(uiauto::SelectLanguage(dialog, 1031));
    ConfirmWithYes(dialog);

    // The dialog closes at once; the launcher waits without a window.
    EXPECT_TRUE(uiauto::WaitForWindowClosed(dialog)) << "the dialog stayed while the installer runs";
    const auto record = e2e::WaitForInstallerRecord(e2e::kMediumRoot);
    ASSERT_TRUE(record) << "the installer did not run";
    EXPECT_EQ(record->commandLine, L"E:\\data1.exe /l1031");
    ExpectStillWaiting();

    e2e::ReleaseInstaller();
    ExpectExitCode(3010);
    ExpectLog({kBrandLine, kCodeLine, "Starting languages dialog.", "Running E:\\data1.exe /l1031 in  E:",
               kWaitingLine, "Exit code 3010."});
}

// The lock is held while the launcher waits: a second launcher ends at once.
TEST_F(UnattendedWait, ASecondLauncherEndsWith1618) {
    e2e::MediumLayout layout = Medium();
    layout.installer.lingers = true;
    Start(layout, "it_IT", L"/quiet /lang=1040");
    ASSERT_TRUE(e2e::WaitForInstallerRecord(e2e::kMediumRoot)) << "the installer did not run";
    ASSERT_TRUE(::DeleteFileW(L"E:\\installer-received.txt"));

    const e2e::LauncherProcess second(e2e::LauncherProcess::ExactCommandLine{L"E:\\Setup.exe /quiet /lang=1040"},
                                      L"E:\\");
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(second.WaitForEnd()) << "the second launcher did not end";
    EXPECT_EQ(second.ExitCode(), static_cast<DWORD>(ERROR_INSTALL_ALREADY_RUNNING));
    EXPECT_FALSE(e2e::InstallerRecordExists(e2e::kMediumRoot)) << "the second launcher started an installer";

    e2e::ReleaseInstaller();
    ExpectExitCode(0);
    ExpectLog({kBrandLine, kCodeLine, "Language 1040 from the command line.", "Running E:\\data1.exe /l1040 in  E:",
               kWaitingLine, "Exit code 0."});
}

// --- What is no option, or no good one ----------------------------------------------

struct MalformedCase {
    const char* name;
    const wchar_t* arguments;
    const wchar_t* argument;  // as named in the box and the log
    bool quiet;
    bool waits;  // the log ends with the exit code
};
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

const MalformedCase kMalformedCases[] = {
    {"Letters", L"/lang=abc", L"/lang=abc", false, false},
    {"Empty", L"/lang=", L"/lang=", false, false},
    {"SixDigits", L"/wait /lang=123456", L"/lang=123456", false, true},
    {"Zero", L"/lang=0", L"/lang=0", false, false},
    {"QuietLetters", L"/quiet /lang=abc", L"/lang=abc", true, true},
    {"EmptyLog", L"/log=", L"/log=", false, false},
    {"RelativeLog", L"/quiet /log=relative.log", L"/log=relative.log", true, true},
};

class UnattendedMalformed : public UnattendedTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(UnattendedMalformed, EndsTheRunBeforeAnythingIsStagedOrStarted) {
    const MalformedCase& c = GetParam();
    testing_support::WriteFileBytes(L"E:\\sl_dll\\brand.dll", "library");
    Start(Medium(), "it_IT", c.arguments);
    const std::wstring text = L"Invalid argument " + std::wstring(c.argument) + L".";
    if (!c.quiet) {
        const HWND box = WaitForBox();
        ASSERT_NE(box, nullptr) << "no box; the launcher shows " << WhatItShows();
        const auto state = uiauto::ReadMessageBox(box);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->text, text);
        EXPECT_EQ(state->caption, L"Setup");
        EXPECT_EQ(state->ButtonIds(), std::vector<int>{IDOK});
        EXPECT_EQ(state->icon, uiauto::IconKind::Error) << Narrow(uiauto::IconKindName(state->icon));
        ASSERT_TRUE(uiauto::ClickButton(box, IDOK));
    }
    ExpectExitCode(ERROR_INVALID_COMMAND_LINE);
    std::vector<std::string> expected = {Narrow(text)};
    if (c.waits) expected.push_back("Exit code 1639.");
    ExpectLog(expected);
    EXPECT_FALSE(PathExists(testing_support::kStagingFolder)) << "C:\\sl_dll was staged";
    EXPECT_FALSE(testing_support::QueryRegistryValue(HKEY_LOCAL_MACHINE, testing_support::kRunOnceKey,
                                                     testing_support::kRunOnceValue)
                     .exists);
    EXPECT_FALSE(e2e::InstallerRecordExists(e2e::kMediumRoot)) << "an installer ran";
}

INSTANTIATE_TEST_SUITE_P(Cases, UnattendedMalformed, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

class UnattendedArguments : public UnattendedTest {};

TEST_F(UnattendedArguments, UnknownOnesAreLoggedFirstAndTheRunGoesOn) {
    Start(Medium(), "it_IT", L"/unknown extra");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kCancelButtonId));
    ExpectExitCode(ERROR_INSTALL_USEREXIT);
    ExpectLog({"Ignored argument /unknown.", "Ignored argument extra.", kBrandLine, kCodeLine,
               "Starting languages dialog."});
}

// Asking for help touches nothing: no log, nothing staged, no installer.
TEST_F(UnattendedArguments, HelpShowsTheOptionsAndExitCodes) {
    testing_support::WriteFileBytes(L"E:\\sl_dll\\brand.dll", "library");
    Start(Medium(), "it_IT", L"/?");
    const HWND box = WaitForBox();
    ASSERT_NE(box, nullptr) << "no box; the launcher shows " << WhatItShows();
    const auto state = uiauto::ReadMessageBox(box);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->caption, L"Setup");
    EXPECT_EQ(state->ButtonIds(), std::vector<int>{IDOK});
    EXPECT_EQ(state->text.rfind(L"Setup [/quiet] [/lang=<id>] [/log=<path>] [/wait] [-- <installer options>]", 0), 0u)
        << Narrow(state->text);
    for (const wchar_t* code : {L"1602", L"1603", L"1618", L"1623", L"1639"}) {
        EXPECT_NE(state->text.find(code), std::wstring::npos) << Narrow(code);
    }
    ASSERT_TRUE(uiauto::ClickButton(box, IDOK));
    ExpectExitCode(0);
    EXPECT_FALSE(PathExists(testing_support::kLogPath)) << "a log was written";
    EXPECT_FALSE(PathExists(testing_support::kStagingFolder)) << "C:\\sl_dll was staged";

    // Quiet wins: nothing to see at all.
    m_launcher.reset();
    Start(Medium(), "it_IT", L"/quiet /help");
    ExpectExitCode(0);
    EXPECT_FALSE(PathExists(testing_support::kLogPath)) << "a log was written";
}

}  // namespace

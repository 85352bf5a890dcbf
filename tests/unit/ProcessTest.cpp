#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "TestSupport.h"
#include "framework/Job.h"
#include "framework/Module.h"
#include "framework/Process.h"

namespace {

// What a copy of this program does when a process test starts it.
const wchar_t kRoleVariable[] = L"SETUP_TESTS_PROCESS_ROLE";
const wchar_t kHoldVariable[] = L"SETUP_TESTS_PROCESS_HOLD";
constexpr DWORD kProgramExitCode = 3010;
// The longest the lingering copy waits, in milliseconds.
constexpr DWORD kLongestLinger = 30000;

std::wstring ThisProgram() { return fw::ModuleFileName(MAX_PATH); }
std::wstring CommandLineOfACopy() { return L"\"" + ThisProgram() + L"\" --gtest_filter=ProcessChild.*"; }

// The program started under test: it starts a copy of itself that lingers
// while the hold file exists (and then writes the file "<hold>.ended"), and
// ends at once with its own code.
TEST(ProcessChild, PlaysTheRoleItsParentAsksFor) {
    const std::wstring role = testing_support::EnvironmentValue(kRoleVariable).value_or(std::wstring());
    if (role.empty()) GTEST_SKIP() << "runs only in a copy started by the process tests";
    if (role == L"program") {
        const testing_support::ScopedEnvironmentVariable lingering(kRoleVariable, L"lingering");
        const fw::UniqueKernelHandle started = testing_support::StartProgram(ThisProgram(), CommandLineOfACopy());
        ::ExitProcess(started ? kProgramExitCode : 1);
    }
    const std::wstring hold = testing_support::EnvironmentValue(kHoldVariable).value_or(std::wstring());
    for (DWORD waited = 0; testing_support::PathExists(hold) && waited < kLongestLinger; waited += 20) ::Sleep(20);
    testing_support::WriteFileBytes(hold + L".ended", "");
    ::ExitProcess(0);
}

// Where the system refuses the job (Windows 7 puts no process that is in a
// job already into another, which Wine does), the program is waited for
// alone: the wait ends with it, while what it started still runs.
TEST(Process, RefusedJobWaitsForTheProgramAlone) {
    const testing_support::SandboxFolder sandbox(L"Process");
    const std::wstring hold = sandbox / L"hold";
    testing_support::WriteFileBytes(hold, "");
    const testing_support::ScopedEnvironmentVariable role(kRoleVariable, L"program");
    const testing_support::ScopedEnvironmentVariable holdFile(kHoldVariable, hold);

    fw::CStartedProcess program;
    ASSERT_EQ(program.Start(ThisProgram(), CommandLineOfACopy(), sandbox.Path(), fw::CJob()),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(program.IsInJob());
    EXPECT_EQ(program.WaitForExitCode(), kProgramExitCode);
    EXPECT_FALSE(testing_support::PathExists(hold + L".ended")) << "the wait lasted until the lingering copy ended";

    // Let it end before its folder goes.
    ::DeleteFileW(hold.c_str());
    for (DWORD waited = 0; !testing_support::PathExists(hold + L".ended") && waited < kLongestLinger; waited += 20) {
        ::Sleep(20);
    }
}

}  // namespace

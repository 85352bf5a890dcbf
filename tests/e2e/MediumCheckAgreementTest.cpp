// The launcher and MediumCheck.exe read a medium by the same rules: the real
// Setup.exe's language dialog lists exactly the lines of brand\langs.txt
// that the language list takes, and the checker warns of exactly the lines
// it skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LauncherSandbox.h"
#include "TestSupport.h"
#include "framework/TextFile.h"
#include "language/LanguageList.h"
#include "uiauto.h"

namespace {

constexpr DWORD kCheckTimeoutMs = 60000;
constexpr char kSkippedWarning[] = "warning: brand\\langs.txt: line ";

using MediumCheckAgreement = e2e::LauncherFixture;

// The line numbers of the checker's warnings of skipped lines.
std::vector<size_t> SkippedLinesWarnedOf(const std::vector<std::string>& lines) {
    std::vector<size_t> numbers;
    for (const std::string& line : lines) {
        if (line.rfind(kSkippedWarning, 0) != 0 || line.find(" is skipped: ") == std::string::npos) continue;
        numbers.push_back(std::stoul(line.substr(sizeof(kSkippedWarning) - 1)));
    }
    return numbers;
}

TEST_F(MediumCheckAgreement, CheckerWarnsOfExactlyTheLinesTheDialogSkips) {
    e2e::MediumLayout layout;
    layout.langs = "1040\r\n\r\nEnglish\r\n 1031 German\r\n4294968327\r\n1040\r\n+1036\r\n0\r\n-\r\n66567\r\n2057\r\n";
    Start(layout, "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    const auto state = uiauto::ReadLanguageDialog(dialog);
    ASSERT_TRUE(state);
    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kCancelButtonId));
    ExpectLauncherEnds();

    // What the language list makes of each line, as both programs ask it.
    std::vector<std::wstring> lines;
    ASSERT_TRUE(fw::ReadTextLines(L"E:\\brand\\langs.txt", lines));
    std::vector<LONG_PTR> listed;
    std::vector<size_t> skipped;
    for (const languages::LanguageListLine& line : languages::ReadLanguageList(lines)) {
        if (line.IsListed()) listed.push_back(line.value);
        if (!line.IsListed() && line.kind != languages::LineKind::Blank) skipped.push_back(line.number);
    }
    ASSERT_FALSE(skipped.empty());

    // The dialog shows every listed value, a repeated one as often as it is listed.
    std::vector<LONG_PTR> shown;
    for (const uiauto::ComboEntry& entry : state->entries) shown.push_back(entry.data);
    std::sort(shown.begin(), shown.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(shown, listed);

    const testing_support::ProgramOutput check = testing_support::RunConsoleProgram(
        testing_support::WindowsPathOf(E2E_MEDIUM_CHECK_EXE), L"MediumCheck.exe E:\\", L"", kCheckTimeoutMs);
    ASSERT_TRUE(check.ended);
    EXPECT_EQ(SkippedLinesWarnedOf(testing_support::CrLfLines(check.output)), skipped) << check.output;
}

}  // namespace

/*
 * Tests for the setup string helpers: ASCII-only upper-casing and case-insensitive comparison,
 * replacement that does not rescan inserted text, and the functions that give the launcher's own
 * path and folder for a given buffer capacity. The path checks compare against the program's own
 * module name and read the log that the calls write. A capacity the path fills makes both
 * functions answer nothing and log one line each.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Globals.h"
#include "app/SetupManager.h"
#include "app/SetupStrings.h"
#include "framework/Path.h"

namespace {

TEST(SetupStrings, UpperAsciiChangesOnlyAsciiLetters) {
    // Only a to z are raised: the backslashes, digits, hyphen and the non-ASCII letter stay as
    // they were.
    EXPECT_EQ(setup::UpperAscii(L"d:\\setup\\\u00e4b-1z"), L"D:\\SETUP\\\u00e4B-1Z");
}

TEST(SetupStrings, CaseFoldingIsAsciiOnly) {
    EXPECT_TRUE(setup::EqualsNoCaseAscii(L"-TrUcK", L"-truck"));
    // The two letters differ only in case outside ASCII, so they count as different.
    EXPECT_FALSE(setup::EqualsNoCaseAscii(L"\u00c4", L"\u00e4"));
    // The trailing blank makes the lengths differ, and that alone makes the strings unequal.
    EXPECT_FALSE(setup::EqualsNoCaseAscii(L"-car ", L"-car"));
}

TEST(SetupStrings, ReplaceAllDoesNotRescanInsertedText) {
    // The inserted "x[a]" holds the searched text again; a rescan would never end or would give
    // "xx[a]", so the result shows the search resumes after each insertion.
    EXPECT_EQ(setup::ReplaceAll(L"[a] and [a]", L"[a]", L"x[a]"), L"x[a] and x[a]");
    EXPECT_EQ(setup::ReplaceAll(L"none", L"[a]", L"x"), L"none");
}

std::wstring OwnProgramPath() {
    wchar_t own[1024] = {};
    ::GetModuleFileNameW(nullptr, own, 1024);
    return own;
}

TEST(SetupStrings, LauncherDirectoryIsTheUpperCasedFolderOfTheProgram) {
    const std::wstring expected = fw::Dir(setup::UpperAscii(OwnProgramPath()));
    EXPECT_EQ(setup::LauncherDirectory(1000), expected);
    EXPECT_EQ(expected.find(L"unit_tests"), std::wstring::npos);
}

// A path that fills its buffer has been cut by the system: it is no path at
// all, and the log says so, whoever asks for it.
TEST(SetupStrings, LauncherPathThatFillsItsBufferIsNone) {
    const std::wstring own = OwnProgramPath();
    ASSERT_GT(own.size(), 8u);
    const unsigned length = static_cast<unsigned>(own.size());
    const struct {
        unsigned capacity;
        bool whole;
    } cases[] = {{length + 1, true}, {1000, true}, {length, false}, {length - 1, false}, {8, false}};
    for (const auto& c : cases) {
        theLog.OpenLog();
        const std::optional<std::wstring> path = setup::LauncherPath(c.capacity);
        const std::optional<std::wstring> directory = setup::LauncherDirectory(c.capacity);
        theLog.CloseLog();
        const std::string failure =
            "Launcher path does not fit in a buffer of " + std::to_string(c.capacity) + " characters.";
        const std::vector<std::string> lines = testing_support::LogLines();
        if (c.whole) {
            EXPECT_EQ(path, own) << "capacity " << c.capacity;
            EXPECT_EQ(directory, fw::Dir(setup::UpperAscii(own))) << "capacity " << c.capacity;
            EXPECT_TRUE(lines.empty()) << "capacity " << c.capacity;
        } else {
            EXPECT_FALSE(path) << "capacity " << c.capacity << " gave " << testing_support::Narrow(*path);
            EXPECT_FALSE(directory) << "capacity " << c.capacity;
            // LauncherPath and LauncherDirectory each log the failure once, so the log holds the
            // same line twice.
            EXPECT_EQ(lines, (std::vector<std::string>{failure, failure})) << "capacity " << c.capacity;
        }
    }
    ::DeleteFileW(testing_support::kLogPath);
}

}  // namespace

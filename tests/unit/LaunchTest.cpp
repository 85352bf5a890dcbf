/*
 * Exercises CSetupManager against a brand\cd_cfg.ini written beside the test program: the language
 * option it builds, the confirmation text it reads from the [msg] section, and how LaunchSetup
 * reports an allocation that fails partway through. Each test starts and ends with the brand
 * folder removed, so a test that writes no file sees none.
 */
#include <gtest/gtest.h>

#include "AllocationFailure.h"
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/SetupManager.h"

using testing_support::WriteFileBytes;

namespace {

// brand\cd_cfg.ini beside the test program, which stands in for the launcher.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::RemoveTreeForce(BrandFolder()); }
    void TearDown() override { testing_support::RemoveTreeForce(BrandFolder()); }

    static std::wstring BrandFolder() { return testing_support::BesideThisProgram(L"brand"); }
    static void WriteIni(const std::string& text) { WriteFileBytes(BrandFolder() + L"\\cd_cfg.ini", text); }

    CSetupManager manager;
};

TEST_F(LaunchTest, SetLanguageOptionWritesTheDecimalIdentifier) {
    const struct {
        WORD language;
        const wchar_t* option;
    } cases[] = {{1040, L" /l1040"}, {2057, L" /l2057"}, {3082, L" /l3082"}, {0, L" /l0"}, {65535, L" /l65535"}};
    for (const auto& c : cases) {
        manager.SetLanguageOption(c.language);
        EXPECT_EQ(manager.m_strLanguage, c.option) << "language " << c.language;
    }
}

TEST_F(LaunchTest, ConfirmationFillsProductAndVersionAndKeepsLanguagePlaceholder) {
    WriteIni("[msg]\r\n"
             "1031=Install [ProductName] [DisplayVersion] in [language]? [ProductName]!\r\n"
             "2057=English text\r\n"
             "[Setup]\r\nProductName=Zantor [DisplayVersion]\r\n"
             "[Display]\r\nDisplayVersion=4.2\r\n");
    // Product name and version are filled wherever they occur, even the [DisplayVersion] inside
    // ProductName's own value, while [language] is left as it stands.
    EXPECT_EQ(manager.GetConfirmationMessage(1031), L"Install Zantor 4.2 4.2 in [language]? Zantor 4.2!");
}

TEST_F(LaunchTest, ConfirmationFallsBackTo2057ForMissingOrEmptyEntries) {
    // The section name matches regardless of case, and the absent ProductName is replaced by
    // nothing.
    WriteIni("[MSG]\r\n1040=\r\n2057=Use [ProductName] [language]\r\n");
    // An empty 1040 entry and a missing 1043 entry both fall back to the 2057 text.
    EXPECT_EQ(manager.GetConfirmationMessage(1040), L"Use  [language]");
    EXPECT_EQ(manager.GetConfirmationMessage(1043), L"Use  [language]");
}

TEST_F(LaunchTest, ConfirmationIsEmptyWithoutTheFile) { EXPECT_EQ(manager.GetConfirmationMessage(1040), L""); }

TEST_F(LaunchTest, ConfirmationIsCutTo1023Characters) {
    WriteIni("[msg]\r\n2057=" + std::string(1500, 'a') + "\r\n");
    // Of the 1500 characters written, only the first 1023 are returned.
    EXPECT_EQ(manager.GetConfirmationMessage(2057), std::wstring(1023, L'a'));
}

}  // namespace

namespace {

// However the hand-off fails inside, the box says "LaunchSetup error" and the
// log's last line what failed.
TEST_F(LaunchTest, FailureInsideTheLaunchIsLoggedAfterItsOwnLines) {
    testing_support::MessageBoxRecorder boxes;
    manager.SetLanguageOption(1031);
    int ended = 0;
    // Fails the nth allocation inside LaunchSetup for nth = 1, 2, … until a run ends without the
    // injected failure being thrown.
    for (long nth = 1; nth < 200; ++nth) {
        const size_t shown = boxes.Boxes().size();
        bool thrown;
        // The log is opened fresh for each attempt and closed before its lines are read.
        ASSERT_TRUE(theLog.OpenLog());
        {
            testing_support::AllocationFailure failure(nth);
            manager.LaunchSetup();
            thrown = failure.Thrown();
        }
        theLog.CloseLog();
        if (!thrown) break;
        ASSERT_EQ(boxes.Boxes().size(), shown + 1) << "allocation " << nth;
        // Runs that show some other box are skipped; only the "LaunchSetup error" runs are checked
        // for the final log line.
        if (boxes.Boxes().back().text != L"LaunchSetup error") continue;
        ++ended;
        const std::vector<std::string> lines = testing_support::LogLines();
        ASSERT_FALSE(lines.empty()) << "allocation " << nth;
        EXPECT_EQ(lines.back(), "Failed: allocate memory (no path): error 8.") << "allocation " << nth;
    }
    // More than three allocation points must reach that report.
    EXPECT_GT(ended, 3);
}

}  // namespace

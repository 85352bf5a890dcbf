#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Globals.h"
#include "app/QuietMessageBoxes.h"
#include "framework/MessageBox.h"

using testing_support::Narrow;

namespace {

// Every box of the launcher, as a quiet run meets it: none is shown, each
// text becomes a log line, and the box answers with its default button.
TEST(QuietMessageBoxes, LogTheTextAndAnswerWithTheDefaultButton) {
    const struct {
        const wchar_t* text;
        UINT type;
        int answer;
    } cases[] = {
        {L"Check setup error", MB_OK | MB_ICONWARNING, IDOK},
        {L"Numeric value not available", MB_OK, IDOK},
        {L"Install in [language]?", MB_YESNO | MB_ICONWARNING, IDYES},
        {L"Second is default", MB_YESNO | MB_DEFBUTTON2, IDNO},
        {L"Retry", MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {L"Abort", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {L"Continue", MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {L"Cancel", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        // A default button the box does not have: its first.
        {L"Third of two", MB_OKCANCEL | MB_DEFBUTTON3, IDOK},
        {L"Fourth", MB_YESNOCANCEL | MB_DEFBUTTON4, IDYES},
    };
    testing_support::RemoveTreeForce(testing_support::kLogPath);
    ASSERT_TRUE(theLog.OpenLog());
    std::vector<std::string> expected;
    {
        const CQuietMessageBoxes quiet;
        for (const auto& c : cases) {
            EXPECT_EQ(fw::ShowMessageBox(nullptr, c.text, L"Setup", c.type), c.answer) << Narrow(c.text);
            expected.push_back(Narrow(c.text));
        }
        EXPECT_EQ(fw::AppMessageBox(L"LaunchSetup error"), IDOK);
        expected.push_back("LaunchSetup error");
    }
    theLog.CloseLog();
    EXPECT_EQ(testing_support::LogLines(), expected);
    testing_support::RemoveTreeForce(testing_support::kLogPath);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/CommandLine.h"

using testing_support::Narrow;

namespace {

using Arguments = std::vector<std::wstring>;

TEST(CommandLine, SplitArgumentsFollowsTheSystemsRules) {
    const struct {
        const wchar_t* text;
        Arguments arguments;
    } cases[] = {
        // No program path of its own for an empty or blank text.
        {L"", {}},
        {L"   \t ", {}},
        {L"/quiet", {L"/quiet"}},
        {L"  /q \t/lang=1040  ", {L"/q", L"/lang=1040"}},
        // The first argument is no program name: quotes and backslashes
        // work in it as in every other.
        {L"\"a b\" c", {L"a b", L"c"}},
        {L"a\\\"b c", {L"a\"b", L"c"}},
        {L"/f1\"C:\\x y\\setup.iss\"", {L"/f1C:\\x y\\setup.iss"}},
        {L"\"--\"", {L"--"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fw::SplitArguments(c.text), c.arguments) << "[" << Narrow(c.text) << "]";
    }
}

TEST(CommandLine, TextAfterArgumentsIsTheRestExactlyAsWritten) {
    const struct {
        const wchar_t* text;
        size_t count;
        const wchar_t* rest;
    } cases[] = {
        {L"/quiet -- /s /f1\"C:\\x y\\setup.iss\"", 2, L"/s /f1\"C:\\x y\\setup.iss\""},
        // From the first non-blank character on; blanks inside and at the
        // end stay.
        {L"--  \t /s   /v\"a  b\"  ", 1, L"/s   /v\"a  b\"  "},
        // A "--" inside quotes is no end of the options.
        {L"\"x -- y\" -- z", 2, L"z"},
        {L"\"--\" z", 1, L"z"},
        {L"/q --", 2, L""},
        {L"/q --   ", 2, L""},
        {L"a b", 0, L"a b"},
        {L"a b", 3, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fw::TextAfterArguments(c.text, c.count), c.rest) << "[" << Narrow(c.text) << "] after " << c.count;
    }
}

// Wherever it is cut, the text is cut where the system ends an argument:
// what comes before splits into the arguments passed, what follows into
// the others. Quotes, runs of quotes and backslashes decide where that is.
TEST(CommandLine, TextAfterArgumentsEndsWhereTheSystemEndsAnArgument) {
    const wchar_t* const texts[] = {
        L"a \"b c\" d",
        L"\"a\"\"b c\" d",
        L"\"a\"\"\"b c\" d e",
        L"\"\"\"a b\"\"\" c",
        L"\"\" \"\"\"\" x",
        L"a\\\\\"b c\" d",
        L"a\\\\\\\"b c\" d",
        L"a\\\\ b \\\\\"\" c",
        L"\\\"\" \"x \\\\\" y",
        L"\"unclosed a b",
        L"\t/q\t--\t\"x y\"",
    };
    for (const wchar_t* text : texts) {
        const Arguments all = fw::SplitArguments(text);
        for (size_t count = 0; count <= all.size(); ++count) {
            const std::wstring rest = fw::TextAfterArguments(text, count);
            const std::wstring before = std::wstring(text).substr(0, wcslen(text) - rest.size());
            EXPECT_EQ(fw::SplitArguments(before), Arguments(all.begin(), all.begin() + count))
                << "[" << Narrow(text) << "] after " << count;
            EXPECT_EQ(fw::SplitArguments(rest), Arguments(all.begin() + count, all.end()))
                << "[" << Narrow(text) << "] after " << count;
        }
    }
}

}  // namespace

// brand\langs.txt as the language list reads it: what each line becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/LanguageList.h"

using languages::LineKind;

namespace {

// ReadLanguageLine sorts each line into a kind, and only Listed carries a number.
// ParseLanguageLine returns that same number, and 0 for every other kind. Whitespace alone is
// Blank, and any spelling of zero, such as -000, is Zero.
TEST(LanguageList, EachLineSaysWhatItBecomes) {
    const struct {
        const wchar_t* line;
        LineKind kind;
        long value;
    } cases[] = {
        {L"1040", LineKind::Listed, 1040},
        {L" -5 minus", LineKind::Listed, -5},
        {L"66567", LineKind::Listed, 66567},
        {L"", LineKind::Blank, 0},
        {L" \t\r", LineKind::Blank, 0},
        {L"English", LineKind::NoNumber, 0},
        {L"+ 1031", LineKind::NoNumber, 0},
        {L"-", LineKind::NoNumber, 0},
        {L"0", LineKind::Zero, 0},
        {L"-000", LineKind::Zero, 0},
        {L"4294968327", LineKind::OutOfRange, 0},
        {L"-2147483649", LineKind::OutOfRange, 0},
    };
    for (const auto& c : cases) {
        const languages::LanguageLine line = languages::ReadLanguageLine(c.line);
        EXPECT_EQ(line.kind, c.kind) << testing::PrintToString(c.line);
        EXPECT_EQ(line.value, c.value) << testing::PrintToString(c.line);
        EXPECT_EQ(languages::ParseLanguageLine(c.line), c.value) << testing::PrintToString(c.line);
    }
}

// ReadLanguageList numbers lines from 1 and keeps the unlisted ones, so each entry's number
// matches its line in the file. A repeated value stays twice.
TEST(LanguageList, ListKeepsEveryLineInOrderWithItsNumber) {
    const std::vector<languages::LanguageListLine> list =
        languages::ReadLanguageList({L"1040", L"", L"66567", L"x", L"1040"});
    ASSERT_EQ(list.size(), 5u);
    // 66567 is 65536 + 1031, which is why the third entry's Language() is 1031 below.
    const long values[] = {1040, 0, 66567, 0, 1040};
    const bool listed[] = {true, false, true, false, true};
    for (size_t index = 0; index < list.size(); ++index) {
        EXPECT_EQ(list[index].number, index + 1);
        EXPECT_EQ(list[index].value, values[index]);
        EXPECT_EQ(list[index].IsListed(), listed[index]);
    }
    // The list shows and selects a value by its low 16 bits.
    EXPECT_EQ(list[2].Language(), 1031);
}

}  // namespace

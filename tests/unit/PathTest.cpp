#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "framework/Path.h"
#include "framework/Text.h"

namespace {

TEST(PathSplit, DirAndBaseNameSplitAtTheLastBackslash) {
    const struct {
        const wchar_t* path;
        const wchar_t* dir;
        const wchar_t* base;
    } cases[] = {
        {L"E:\\Setup.exe", L"E:", L"Setup.exe"},
        {L"E:\\a\\b", L"E:\\a", L"b"},
        {L"C:\\a\\", L"C:\\a", L""},
        {L"Setup.exe", L"", L"Setup.exe"},
        {L"", L"", L""},
        {L"C:\\a\\\\b", L"C:\\a\\", L"b"},
    };
    for (const auto& c : cases) {
        const std::string row = testing_support::Narrow(c.path);
        EXPECT_EQ(fw::Dir(c.path), c.dir) << "path " << row;
        EXPECT_EQ(fw::BaseName(c.path), c.base) << "path " << row;
        // What is split at a backslash is joined again by one.
        if (std::wstring(c.path).find(L'\\') != std::wstring::npos) {
            EXPECT_EQ(fw::Join(fw::Dir(c.path), fw::BaseName(c.path)), c.path) << "path " << row;
        }
    }
}

TEST(PathText, Utf8RoundTripsAndRefusesWhatIsNoUtf8) {
    const std::wstring text = L"Gr\u00fc\u00dfe \u20ac \U0001F600";
    const std::optional<std::string> bytes = fw::ToUtf8(text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(fw::FromUtf8(*bytes), text);
    EXPECT_EQ(fw::FromUtf8(""), std::wstring());
    EXPECT_FALSE(fw::FromUtf8("\xC3"));
    EXPECT_FALSE(fw::ToUtf8(std::wstring(1, wchar_t(0xD800))));
}

}  // namespace

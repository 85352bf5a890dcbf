#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestSupport.h"
#include "framework/Path.h"
#include "framework/Text.h"

namespace {

// Dir and BaseName are tested beside the directory tools' own split.
TEST(PathJoin, JoinPutsOneBackslashBetweenAndSplitsAgainThere) {
    const struct {
        const wchar_t* directory;
        const wchar_t* name;
        const wchar_t* joined;
    } cases[] = {
        {L"E:", L"Setup.exe", L"E:\\Setup.exe"},
        {L"C:\\a\\", L"b", L"C:\\a\\\\b"},
        {L"", L"b", L"\\b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fw::Join(c.directory, c.name), c.joined) << testing_support::Narrow(c.joined);
        // And split again where it joined.
        EXPECT_EQ(fw::Dir(c.joined), c.directory) << testing_support::Narrow(c.joined);
        EXPECT_EQ(fw::BaseName(c.joined), c.name) << testing_support::Narrow(c.joined);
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

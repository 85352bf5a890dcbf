/*
 * Checks the path and text helpers. Join is tested with Dir and BaseName, which must split a
 * joined path back into the same two parts. RootLength is tested on drive, share and long-path
 * forms. The last test covers UTF-8 conversion both ways.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestSupport.h"
#include "framework/Path.h"
#include "framework/Text.h"

namespace {

// Dir and BaseName are tested beside the directory tools' own split.
TEST(PathJoin, JoinPutsOneBackslashBetweenAndSplitsAgainThere) {
    // Join always adds a backslash, even after one that is already there. So "C:\a\" and "b" give
    // a doubled separator, and Dir still returns "C:\a\" with its own backslash.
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

// A held path starts at its volume's root, whichever form names it; the
// folders below are held one by one.
TEST(PathRoot, TheVolumesRootIsTheDriveTheShareOrTheVolume) {
    const struct {
        const wchar_t* path;
        const wchar_t* root;
    } cases[] = {
        {L"C:\\Program Files\\ORB4", L"C:"},
        {L"C:\\", L"C:"},
        {L"\\\\server\\share\\ORB4", L"\\\\server\\share"},
        {L"\\\\server\\share", L"\\\\server\\share"},
        {L"\\\\?\\C:\\ORB4", L"\\\\?\\C:"},
        {L"\\\\?\\Volume{5d20f1a7-93b6-4e1c-8c0b-71e4a9d3b260}\\ORB4",
         L"\\\\?\\Volume{5d20f1a7-93b6-4e1c-8c0b-71e4a9d3b260}"},
        {L"\\\\?\\UNC\\server\\share\\ORB4", L"\\\\?\\UNC\\server\\share"},
        {L"\\\\server", L""},
        {L"..\\ORB4", L""},
        {L"\\ORB4", L""},
    };
    for (const auto& c : cases) {
        // RootLength counts the leading characters that make up the root. A path with no full
        // root, such as a server with no share, gives 0, so the substring is empty.
        EXPECT_EQ(std::wstring(c.path).substr(0, fw::RootLength(c.path)), c.root) << testing_support::Narrow(c.path);
    }
}

TEST(PathText, Utf8RoundTripsAndRefusesWhatIsNoUtf8) {
    const std::wstring text = L"Gr\u00fc\u00dfe \u20ac \U0001F600";
    const std::optional<std::string> bytes = fw::ToUtf8(text);
    ASSERT_TRUE(bytes);
    // The literal is split before "e" because otherwise "\x9Fe" would be read as a single hex
    // escape.
    EXPECT_EQ(*bytes, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(fw::FromUtf8(*bytes), text);
    EXPECT_EQ(fw::FromUtf8(""), std::wstring());
    // A lone lead byte with no continuation byte is not valid UTF-8.
    EXPECT_FALSE(fw::FromUtf8("\xC3"));
    // An unpaired high surrogate has no UTF-8 encoding, so it is refused.
    EXPECT_FALSE(fw::ToUtf8(std::wstring(1, wchar_t(0xD800))));
}

}  // namespace

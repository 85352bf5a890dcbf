/*
 * Table-driven GoogleTest cases check setup::ParseCommandLineOptions, which reads a vector of
 * wide-string arguments into one options result. Each row of a table gives the arguments and the
 * field values the result must carry. A parameterised fixture runs every row, compares each field,
 * and names the test after the row. The first table covers the switches, /lang, ignored words and
 * "--". The second covers /log, whose value must name a file by its absolute path.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/CommandLineOptions.h"

namespace {

using Arguments = std::vector<std::wstring>;

struct OptionsCase {
    const char* name;
    Arguments arguments;
    bool quiet;
    // Compared with Waits() rather than a field: the Quiet and ShortQuietWithADash rows expect it
    // true even without /wait.
    bool waits;
    bool help;
    // Empty when no valid /lang is given. Leading zeros are accepted and the last valid value
    // wins, so /lang=1031 /lang=1040 gives 1040. 00000 and 65536 are malformed.
    std::optional<WORD> language;
    // The first malformed argument exactly as written, or empty. A later good /lang still sets
    // language: /lang=x /lang= /lang=1040 gives invalid "/lang=x" and language 1040.
    std::wstring invalid;
    Arguments ignored;
    // Index of the argument after the first "--". With /q -- /lang=x it is 2, and with -- -- it is
    // 1.
    std::optional<size_t> endOfOptions;
};
// GoogleTest prints a parameter with this overload, so failures show the row's name instead of the
// struct's bytes.
void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

const OptionsCase kOptionsCases[] = {
    {"None", {}, false, false, false, std::nullopt, L"", {}, std::nullopt},
    {"Quiet", {L"/quiet"}, true, true, false, std::nullopt, L"", {}, std::nullopt},
    {"ShortQuietWithADash", {L"-q"}, true, true, false, std::nullopt, L"", {}, std::nullopt},
    {"NamesInAnyCase", {L"/QUIET", L"-Wait", L"/LaNg=1040"}, true, true, false, 1040, L"", {}, std::nullopt},
    {"WaitAlone", {L"/wait"}, false, true, false, std::nullopt, L"", {}, std::nullopt},
    {"QuestionMark", {L"/?"}, false, false, true, std::nullopt, L"", {}, std::nullopt},
    {"Help", {L"-HELP", L"/q"}, true, true, true, std::nullopt, L"", {}, std::nullopt},
    {"LanguageWithLeadingZeros", {L"/lang=01040"}, false, false, false, 1040, L"", {}, std::nullopt},
    {"LargestLanguage", {L"/lang=65535"}, false, false, false, 65535, L"", {}, std::nullopt},
    {"LastLanguageCounts", {L"/lang=1031", L"/lang=1040"}, false, false, false, 1040, L"", {}, std::nullopt},
    {"Letters", {L"/lang=abc"}, false, false, false, std::nullopt, L"/lang=abc", {}, std::nullopt},
    {"Empty", {L"/lang="}, false, false, false, std::nullopt, L"/lang=", {}, std::nullopt},
    {"SixDigits", {L"/lang=123456"}, false, false, false, std::nullopt, L"/lang=123456", {}, std::nullopt},
    {"AboveSixteenBits", {L"/lang=65536"}, false, false, false, std::nullopt, L"/lang=65536", {}, std::nullopt},
    {"Zero", {L"/lang=00000"}, false, false, false, std::nullopt, L"/lang=00000", {}, std::nullopt},
    {"Sign", {L"-lang=+1040"}, false, false, false, std::nullopt, L"-lang=+1040", {}, std::nullopt},
    {"FirstMalformedIsNamed", {L"/lang=x", L"/lang=", L"/lang=1040"}, false, false, false, 1040, L"/lang=x", {},
     std::nullopt},
    // Anything that is no option is ignored, in order: a word, a name
    // without '/' or '-', an unknown option, /lang without its '='.
    {"Ignored", {L"foo", L"quiet", L"/x", L"/lang", L"/quieter", L"/"}, false, false, false, std::nullopt, L"",
     {L"foo", L"quiet", L"/x", L"/lang", L"/quieter", L"/"}, std::nullopt},
    // After "--" nothing is an option, malformed or ignored.
    {"EndOfOptions", {L"/q", L"--", L"/lang=x", L"/help", L"foo"}, true, true, false, std::nullopt, L"", {}, 2},
    {"EndOfOptionsFirst", {L"--", L"--"}, false, false, false, std::nullopt, L"", {}, 1},
};

class CommandLineOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(CommandLineOptions, AreReadFromTheArguments) {
    const OptionsCase& c = GetParam();
    // The result is const, so each row is checked only through the state the parse leaves behind.
    const setup::CommandLineOptions options = setup::ParseCommandLineOptions(c.arguments);
    EXPECT_EQ(options.quiet, c.quiet);
    EXPECT_EQ(options.Waits(), c.waits);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.language, c.language);
    EXPECT_EQ(options.invalid, c.invalid);
    EXPECT_EQ(options.ignored, c.ignored);
    EXPECT_EQ(options.endOfOptions, c.endOfOptions);
}

// Builds each test's name from the row name, for example
// Cases/CommandLineOptions.AreReadFromTheArguments/Quiet. Row names must therefore stay unique and
// usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineOptions, ::testing::ValuesIn(kOptionsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A /log value names a file by its absolute path; the system's splitting
// has taken its quotes away.
struct LogCase {
    const char* name;
    Arguments arguments;
    std::wstring logPath;
    // The rejected /log argument as written. A rejected value leaves an earlier good logPath in
    // place.
    std::wstring invalid;
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

// Paths with a drive letter or on a share are kept. Relative, drive-relative or root-relative
// paths, folders, a bare drive root, the share itself and device paths are rejected.
const LogCase kLogCases[] = {
    {"WithBlanks", {L"/log=C:\\Deploy Logs\\acme\\setup launcher.log"}, L"C:\\Deploy Logs\\acme\\setup launcher.log",
     L""},
    {"AtTheDriveRoot", {L"-LOG=d:\\setup.log"}, L"d:\\setup.log", L""},
    {"OnAShare", {L"/log=\\\\server\\share\\setup.log"}, L"\\\\server\\share\\setup.log", L""},
    {"LastCounts", {L"/log=C:\\a.log", L"/log=C:\\b.log"}, L"C:\\b.log", L""},
    {"Empty", {L"/log="}, L"", L"/log="},
    {"Relative", {L"/log=relative.log"}, L"", L"/log=relative.log"},
    {"RelativeToTheDrive", {L"/log=C:setup.log"}, L"", L"/log=C:setup.log"},
    {"RelativeToTheRoot", {L"/log=\\setup.log"}, L"", L"/log=\\setup.log"},
    {"AFolder", {L"/log=C:\\logs\\"}, L"", L"/log=C:\\logs\\"},
    {"TheDriveRoot", {L"/log=C:\\"}, L"", L"/log=C:\\"},
    {"TheShareItself", {L"/log=\\\\server\\share"}, L"", L"/log=\\\\server\\share"},
    {"ADevice", {L"/log=\\\\.\\pipe\\log"}, L"", L"/log=\\\\.\\pipe\\log"},
    {"MalformedKeepsTheLastGoodOne", {L"/log=C:\\a.log", L"/log=a.log"}, L"C:\\a.log", L"/log=a.log"},
};

class CommandLineOptionsLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(CommandLineOptionsLog, NamesAFileByItsAbsolutePath) {
    const LogCase& c = GetParam();
    const setup::CommandLineOptions options = setup::ParseCommandLineOptions(c.arguments);
    EXPECT_EQ(options.logPath, c.logPath);
    EXPECT_EQ(options.invalid, c.invalid);
    // Every /log argument, valid or malformed, counts as an option, so none of them may land among
    // the ignored arguments.
    EXPECT_TRUE(options.ignored.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineOptionsLog, ::testing::ValuesIn(kLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

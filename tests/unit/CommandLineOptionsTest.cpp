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
    bool waits;
    bool help;
    std::optional<WORD> language;
    std::wstring invalid;
    Arguments ignored;
    std::optional<size_t> endOfOptions;
};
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
    const setup::CommandLineOptions options = setup::ParseCommandLineOptions(c.arguments);
    EXPECT_EQ(options.quiet, c.quiet);
    EXPECT_EQ(options.Waits(), c.waits);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.language, c.language);
    EXPECT_EQ(options.invalid, c.invalid);
    EXPECT_EQ(options.ignored, c.ignored);
    EXPECT_EQ(options.endOfOptions, c.endOfOptions);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineOptions, ::testing::ValuesIn(kOptionsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

/*
 * Parses the launcher's arguments, in order, into a CommandLineOptions and stops at the first
 * "--". An argument that starts with '/' or '-' goes, without that mark, to ApplyOption, which
 * checks the flag names and the lang= and log= prefixes. An argument that has no mark, or names no
 * known option, is kept in ignored. A malformed value records only the first such argument in
 * invalid, so later well-formed values still apply and the last one wins.
 */
#include "app/CommandLineOptions.h"

#include "app/SetupStrings.h"

namespace setup {
namespace {

constexpr wchar_t kEndOfOptions[] = L"--";
constexpr wchar_t kLanguagePrefix[] = L"lang=";
// The terminator is not counted: "lang=" fills 6 wchar_t, so the prefix length is 5.
constexpr size_t kLanguagePrefixLength = sizeof(kLanguagePrefix) / sizeof(wchar_t) - 1;
constexpr wchar_t kLogPrefix[] = L"log=";
constexpr size_t kLogPrefixLength = sizeof(kLogPrefix) / sizeof(wchar_t) - 1;
constexpr size_t kMostLanguageDigits = 5;
constexpr unsigned long kLargestLanguage = 65535;

// The language of a /lang value; nothing when the value is malformed.
std::optional<WORD> LanguageOfValue(const std::wstring& value) {
    // Five digits at most (99999) keep the running value well inside unsigned long, so the loop
    // cannot overflow.
    if (value.empty() || value.size() > kMostLanguageDigits) return std::nullopt;
    unsigned long language = 0;
    for (wchar_t c : value) {
        if (c < L'0' || c > L'9') return std::nullopt;
        language = language * 10 + static_cast<unsigned long>(c - L'0');
    }
    // Leading zeros are accepted, so "02057" gives 2057. "00000" gives 0 and is refused, and
    // "70000" is refused for being above 65535.
    if (language == 0 || language > kLargestLanguage) return std::nullopt;
    return static_cast<WORD>(language);
}

// True for a /log value: an absolute path naming a file below its root.
bool IsLogPath(const std::wstring& value) {
    // The path must be longer than its root and must not end in a backslash, so a bare root or a
    // folder path ending in "\" is refused.
    return IsAbsolutePath(value) && value.back() != L'\\' && value.size() > RootOfAbsolutePath(value).size();
}

// Applies the option named `name` (without its '/' or '-'); false when
// there is no option of that name.
bool ApplyOption(const std::wstring& name, const std::wstring& argument, CommandLineOptions& options) {
    // Every name is compared without regard to ASCII case, so "/QUIET" and "-Help" match.
    const auto is = [&name](const wchar_t* option) { return EqualsNoCaseAscii(name, option); };
    if (is(L"quiet") || is(L"q")) {
        options.quiet = true;
    } else if (is(L"wait")) {
        options.wait = true;
    } else if (is(L"?") || is(L"help")) {
        options.help = true;
    } else if (EqualsNoCaseAscii(name.substr(0, kLanguagePrefixLength), kLanguagePrefix)) {
        const std::optional<WORD> language = LanguageOfValue(name.substr(kLanguagePrefixLength));
        if (language) {
            options.language = language;
        } else if (options.invalid.empty()) {
            options.invalid = argument;
        }
    } else if (EqualsNoCaseAscii(name.substr(0, kLogPrefixLength), kLogPrefix)) {
        const std::wstring path = name.substr(kLogPrefixLength);
        if (IsLogPath(path)) {
            options.logPath = path;
        } else if (options.invalid.empty()) {
            options.invalid = argument;
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

CommandLineOptions ParseCommandLineOptions(const std::vector<std::wstring>& arguments) {
    CommandLineOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        // "--" must match exactly. If it is at index 2, endOfOptions is 3, and nothing after it is
        // looked at.
        if (argument == kEndOfOptions) {
            options.endOfOptions = i + 1;
            break;
        }
        // An empty argument is unmarked and goes to ignored. A lone "/" passes an empty name,
        // which matches no option and is also ignored.
        const bool marked = !argument.empty() && (argument[0] == L'/' || argument[0] == L'-');
        if (!marked || !ApplyOption(argument.substr(1), argument, options)) options.ignored.push_back(argument);
    }
    return options;
}

}  // namespace setup

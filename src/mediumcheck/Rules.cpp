/*
 * Holds one row per RuleKind in a constant table whose order and size are checked at compile time,
 * so that RuleOf can index it by the kind's value. RuleText fills a row's text pattern with the
 * arguments a check supplies, and AllRules copies the table for callers that need all rules.
 */
#include "mediumcheck/Rules.h"

#include <iterator>

namespace mediumcheck {
namespace {

using K = RuleKind;
// Short names that keep the table's rows compact.
constexpr Severity kError = Severity::Error;
constexpr Severity kWarning = Severity::Warning;

// Identifiers are never reused or renumbered: a pipeline that suppressed a
// rule keeps suppressing it.
constexpr Rule kRules[] = {
    {K::FileMissing, L"MC1001", L"FileMissing", kError, L"missing", L"A file the launcher needs is missing.",
     L"Setup.exe, data1.exe, id_file, brand\\cd_cfg.ini and brand\\langs.txt must be files at their places on the "
     L"medium: without one of them the launcher cannot start the installer or settle the brand, the vehicle line or "
     L"the language."},
    {K::FileUnreadable, L"MC1002", L"FileUnreadable", kError, L"cannot be read{0}",
     L"A file the launcher reads cannot be read.",
     L"The file is there but cannot be opened or read; the launcher would meet the same error."},
    {K::LauncherUnsigned, L"MC1003", L"LauncherUnsigned", kWarning, L"not signed (Authenticode)",
     L"Setup.exe carries no Authenticode signature.",
     L"Windows shows an unsigned program that asks for administrator rights with an unknown publisher. Sign "
     L"Setup.exe before it ships."},
    {K::LauncherSignatureNotTrusted, L"MC1004", L"LauncherSignatureNotTrusted", kWarning,
     L"the signature is not valid or not trusted on this machine ({0}){1}",
     L"Setup.exe's Authenticode signature is not valid or not trusted.",
     L"WinVerifyTrust refuses the signature: the file was changed after signing, or its certificate chain is not "
     L"trusted on the machine that checked it."},
    {K::NoInstallationCode, L"MC1101", L"NoInstallationCode", kError,
     L"no line holds an installation code (\"idp=\" after the line's first character)",
     L"id_file holds no installation code.",
     L"The launcher takes the installation code from a line of id_file that holds \"idp=\" after its first "
     L"character; without one it knows no vehicle line."},
    {K::CodeOfNoVehicleLine, L"MC1102", L"CodeOfNoVehicleLine", kError,
     L"line {0}: the installation code {1} belongs to no vehicle line",
     L"The installation code belongs to no vehicle line.",
     L"Codes 60, 70, 98 and 99 are car, 61, 71 and 96 truck, 62 and 72 bike. With any other code the launcher "
     L"stages no sl_dll folder (it says \"Numeric value not available\")."},
    {K::SeveralCodeLines, L"MC1103", L"SeveralCodeLines", kWarning,
     L"{0} lines hold an installation code: only the last, line {1}, counts",
     L"id_file holds more than one installation code.",
     L"The launcher takes the code of the last line that holds one; the earlier lines are ignored."},
    {K::NoBrand, L"MC1201", L"NoBrand", kError, L"no {0}: no earlier installation of the brand can be found",
     L"brand\\cd_cfg.ini names no brand.",
     L"Without [Registry] Brand_new the launcher looks for an earlier installation under a default brand's "
     L"registry key, so it neither keeps the earlier installation's language nor stages sl_dll into it."},
    {K::LanguageWithoutText, L"MC1202", L"LanguageWithoutText", kError,
     L"no {0} text for {1} and none for {2}: its confirmation box would be empty",
     L"A listed language has no confirmation text.",
     L"The launcher confirms a chosen language with the [msg] text of that language or else of 2057; with neither "
     L"its confirmation box is empty."},
    {K::LanguageShowsFallbackText, L"MC1203", L"LanguageShowsFallbackText", kWarning,
     L"no {0} text for {1}: the {2} text is shown",
     L"A listed language is confirmed with the 2057 text.",
     L"The language has no [msg] text of its own, so its users are asked in the language of the 2057 text."},
    {K::TextLongerThanBuffer, L"MC1204", L"TextLongerThanBuffer", kWarning,
     L"{0} {1} has {2} characters: the launcher reads only the first {3}",
     L"A confirmation text is longer than the launcher reads.",
     L"The launcher reads a [msg] text into a buffer of 1023 characters; the rest is cut off."},
    {K::PlaceholderValueMissing, L"MC1205", L"PlaceholderValueMissing", kWarning,
     L"{0} {1} uses {2} but {3} is missing or empty: nothing is shown in its place",
     L"A confirmation text uses a value that brand\\cd_cfg.ini does not give.",
     L"[ProductName] and [DisplayVersion] are replaced with [Setup] ProductName and [Display] DisplayVersion; a "
     L"missing or empty value leaves a gap in the text."},
    {K::LanguageLineSkipped, L"MC1301", L"LanguageLineSkipped", kWarning, L"line {0} is skipped: {1} {2}",
     L"A line of brand\\langs.txt is skipped.",
     L"The launcher offers only the lines that hold a language number (not 0, at most 32 bits); the others are "
     L"left out of its language dialog."},
    {K::NoLanguageListed, L"MC1302", L"NoLanguageListed", kError, L"lists no language",
     L"brand\\langs.txt lists no language.",
     L"The language dialog would offer nothing to choose from."},
    {K::FallbackLanguageNotListed, L"MC1303", L"FallbackLanguageNotListed", kWarning,
     L"{0} is not listed: on a system whose language is not listed, no language is preselected",
     L"brand\\langs.txt does not list 2057.",
     L"The launcher preselects the system's language, or else 2057; with neither listed the dialog preselects "
     L"nothing."},
    {K::LanguageListedAgain, L"MC1304", L"LanguageListedAgain", kWarning,
     L"line {0}: {1} is listed again (first on line {2})", L"A language is listed twice.",
     L"The language dialog shows the language once for each line that lists it."},
    {K::NumberThatIsNoLanguage, L"MC1305", L"NumberThatIsNoLanguage", kError,
     L"line {0}: {1} is no language the system knows: its entry would have no name",
     L"brand\\langs.txt lists a number that is no language.",
     L"The system has no name for the number, so the language dialog would show an empty entry."},
    {K::BrandLibraryIsNoLibrary, L"MC1401", L"BrandLibraryIsNoLibrary", kWarning,
     L"not a Windows library: the launcher cannot load it", L"brandyu.dll is not a Windows library.",
     L"The launcher asks brandyu.dll for the language only when it can load it as a library."},
    {K::BrandLibraryOfAnotherProcessor, L"MC1402", L"BrandLibraryOfAnotherProcessor", kWarning,
     L"built for another processor than {0}: the launcher cannot load it",
     L"brandyu.dll is built for another processor than Setup.exe.",
     L"A program loads only libraries built for its own processor, so the launcher cannot ask brandyu.dll for "
     L"the language."},
    {K::BrandLibraryWithoutGetLang, L"MC1403", L"BrandLibraryWithoutGetLang", kWarning,
     L"does not export {0}: the launcher does not ask it for the language",
     L"brandyu.dll does not export GetLang.",
     L"The launcher asks the brand library for the language through its export GetLang only."},
    {K::StagingLink, L"MC1501", L"StagingLink", kError, L"a link (reparse point): the staging copy stops there",
     L"sl_dll is or holds a link.", L"The launcher stages no link (reparse point): its copy of sl_dll fails there."},
    {K::StagingHardLink, L"MC1502", L"StagingHardLink", kError, L"a file with more than one name (hard link)",
     L"sl_dll holds a file with more than one name.",
     L"The launcher stages no file with a second name (hard link): its copy of sl_dll fails there."},
    {K::StagingEntryUnreadable, L"MC1503", L"StagingEntryUnreadable", kError, L"cannot be read",
     L"An entry of sl_dll cannot be read.", L"The launcher's copy of sl_dll fails at an entry it cannot read."},
    {K::StagingFolderEmpty, L"MC1504", L"StagingFolderEmpty", kWarning,
     L"empty: the launcher still stages it for the next start", L"sl_dll is empty.",
     L"The launcher stages an empty sl_dll all the same, for its next start, which then has nothing to move."},
    {K::StagingTooDeep, L"MC1505", L"StagingTooDeep", kError,
     L"more than {0} folders deep: the staging copy stops there", L"sl_dll holds folders nested too deep.",
     L"The launcher copies, checks and removes folders only to a fixed depth: its copy of sl_dll fails at a "
     L"folder nested deeper."},
};

// Evaluated at compile time: each row's kind must equal its position, so a moved or inserted row
// fails the build instead of making RuleOf return the wrong rule.
constexpr bool InKindOrder() {
    size_t index = 0;
    for (const Rule& rule : kRules) {
        if (static_cast<size_t>(rule.kind) != index++) return false;
    }
    return true;
}
static_assert(InKindOrder(), "the rule table follows the order of RuleKind");
// This size check names StagingTooDeep as the last kind, so a kind added after it needs both a row
// and a new name here.
static_assert(std::size(kRules) == static_cast<size_t>(RuleKind::StagingTooDeep) + 1, "a row for every rule");

}  // namespace

// The copy is made once, on the first call, in the order of RuleKind, and it is never changed
// afterwards.
const std::vector<Rule>& AllRules() {
    static const std::vector<Rule> rules(std::begin(kRules), std::end(kRules));
    return rules;
}

// The static_asserts make a kind's value its row index. There is no bounds check, so kind must be
// one of RuleKind's enumerators.
const Rule& RuleOf(RuleKind kind) { return kRules[RuleIndex(kind)]; }

size_t RuleIndex(RuleKind kind) { return static_cast<size_t>(kind); }

std::wstring RuleText(const Rule& rule, const std::vector<std::wstring>& arguments) {
    std::wstring text;
    for (const wchar_t* at = rule.text; *at != L'\0'; ++at) {
        // The && chain reads at[1] only after a "{" and at[2] only after a digit, so it never
        // reads past the terminating null.
        const size_t argument = at[0] == L'{' && at[1] >= L'0' && at[1] <= L'9' && at[2] == L'}'
                                    ? static_cast<size_t>(at[1] - L'0')
                                    : arguments.size();
        if (argument < arguments.size()) {
            text += arguments[argument];
            // Together with the loop's increment, this moves past all three characters of the
            // placeholder.
            at += 2;
        } else {
            text += *at;
        }
    }
    return text;
}

}  // namespace mediumcheck

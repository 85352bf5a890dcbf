// The kinds of finding a check of a medium reports: each with its stable
// identifier, its severity, the text of its findings and what it means.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mediumcheck {

enum class Severity { Error, Warning };

// One entry per rule, in the order of the rule table.
enum class RuleKind {
    FileMissing,
    FileUnreadable,
    LauncherUnsigned,
    LauncherSignatureNotTrusted,
    NoInstallationCode,
    CodeOfNoVehicleLine,
    SeveralCodeLines,
    NoBrand,
    LanguageWithoutText,
    LanguageShowsFallbackText,
    TextLongerThanBuffer,
    PlaceholderValueMissing,
    LanguageLineSkipped,
    NoLanguageListed,
    FallbackLanguageNotListed,
    LanguageListedAgain,
    NumberThatIsNoLanguage,
    BrandLibraryIsNoLibrary,
    BrandLibraryOfAnotherProcessor,
    BrandLibraryWithoutGetLang,
    StagingLink,
    StagingHardLink,
    StagingEntryUnreadable,
    StagingFolderEmpty,
    StagingTooDeep,
};

struct Rule {
    RuleKind kind;
    const wchar_t* id;  // stable: pipelines track findings by it
    const wchar_t* name;
    Severity severity;
    // The text of its findings; {0}, {1}, ... stand for the finding's arguments.
    const wchar_t* text;
    const wchar_t* shortDescription;
    const wchar_t* fullDescription;
};

// Every rule, in the order of RuleKind.
const std::vector<Rule>& AllRules();
const Rule& RuleOf(RuleKind kind);
size_t RuleIndex(RuleKind kind);

// The rule's text with {n} replaced by arguments[n].
std::wstring RuleText(const Rule& rule, const std::vector<std::wstring>& arguments);

}  // namespace mediumcheck

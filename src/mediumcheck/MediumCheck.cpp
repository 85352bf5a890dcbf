/*
 * Runs a fixed sequence of checks over the files below a medium's root, each adding findings to
 * the caller's CFindings through a private checker object. Files are named relative to the root in
 * findings and joined with the root only to touch the disk. The order matters: CheckBrandFile
 * records whether the brand file exists, and CheckLanguageList, which runs later, reads that
 * record before it checks the confirmation texts. Those texts are read twice, once with the
 * reader's default capacity and once whole, so that a cut text shows up as a difference in length.
 */
#include "mediumcheck/MediumCheck.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "app/Locations.h"
#include "environment/InstallationCode.h"
#include "environment/StagingFolder.h"
#include "framework/Authenticode.h"
#include "framework/FileError.h"
#include "framework/FileSearch.h"
#include "framework/Locale.h"
#include "framework/Path.h"
#include "framework/PeImage.h"
#include "framework/SystemError.h"
#include "framework/Text.h"
#include "framework/TextFile.h"
#include "fsutil/DirectoryTools.h"
#include "language/LanguageList.h"
#include "launch/ConfirmationText.h"

namespace mediumcheck {
namespace {

using fw::Format;
using languages::LanguageListLine;
using languages::LineKind;

// The profile reader's largest buffer: a value that the launcher's buffer
// cuts is read whole with it.
constexpr unsigned kWholeValueCapacity = 32767;

// A file of the medium by its name below the root; the launcher's places
// below its directory carry a leading backslash.
std::wstring MediumName(const wchar_t* place) { return place[0] == L'\\' ? place + 1 : place; }

// Decimal text of a number, used for line numbers, counts and language numbers in finding texts.
std::wstring Number(long value) { return Format(L"%ld", value); }

// A language by its number and the system's name for it.
std::wstring Named(WORD language, const std::wstring& name) { return Number(language) + L" (" + name + L")"; }

// A line of an 8-bit file as it can be printed: control characters become "?".
std::wstring Quoted(std::wstring text) {
    // Only characters below the space and DEL become "?", while characters from 0x80 up are kept:
    // a line holding "en", a tab and "GB" prints as "en?GB" in quotes.
    std::replace_if(text.begin(), text.end(), [](wchar_t c) { return c < L' ' || c == 0x7F; }, L'?');
    return L"\"" + text + L"\"";
}

// The system's text for an error, to follow a finding's text: ": <text>",
// or nothing when the system has none.
std::wstring SystemReason(DWORD error) {
    const std::wstring text = fw::SystemErrorText(error);
    // The leading ": " lets rule texts such as "cannot be read{0}" end cleanly when the system has
    // no text for the error.
    return text.empty() ? text : L": " + text;
}

// Holds the root and a reference to the caller's findings, so it must not outlive that CFindings;
// Run is meant to be called once per checker.
class CMediumChecker {
public:
    CMediumChecker(const std::wstring& root, CFindings& findings) : m_strRoot(root), m_findings(findings) {}

    // CheckBrandFile must stay before CheckLanguageList, whose confirmation-text check depends on
    // m_bBrandFile.
    void Run() {
        CheckLauncher();
        CheckInstaller();
        CheckIdFile();
        CheckBrandFile();
        CheckLanguageList();
        CheckBrandLibrary();
        CheckStagingFolder();
    }

private:
    // A listed language that the system knows, and its name.
    struct ListedLanguage {
        WORD language;
        std::wstring name;
    };

    std::wstring PathOf(const std::wstring& name) const { return fw::Join(m_strRoot, name); }
    // A file (not a folder) stands at the name.
    bool HasFile(const std::wstring& name) const {
        // A missing or inaccessible name gives INVALID_FILE_ATTRIBUTES, and a folder standing at a
        // file's name counts as no file.
        const DWORD attributes = fw::DirectoryListing().Attributes(PathOf(name));
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    // The lines of an 8-bit text file; false, after an error, when it cannot be read.
    bool ReadLines(const std::wstring& name, std::vector<std::wstring>& lines) {
        fw::CFileError error;
        if (fw::ReadTextLines(PathOf(name), lines, &error)) return true;
        const fw::CFileError::Cause cause = error.GetCause();
        // Only "not found" and "bad path" count as missing; any other read error is reported as
        // unreadable, with the system's text for the error appended.
        if (cause == fw::CFileError::fileNotFound || cause == fw::CFileError::badPath) {
            m_findings.Add(RuleKind::FileMissing, name);
        } else {
            m_findings.Add(RuleKind::FileUnreadable, name, {SystemReason(error.OsError())});
        }
        return false;
    }

    void CheckLauncher() {
        const std::wstring name = locations::kLauncherName;
        // Without the launcher there is no signature to check. A signature status other than
        // Unsigned or NotTrusted adds nothing.
        if (!HasFile(name)) {
            m_findings.Add(RuleKind::FileMissing, name);
            return;
        }
        const fw::CSignatureCheck signature = fw::VerifyFileSignature(PathOf(name));
        if (signature.status == fw::SignatureStatus::Unsigned) {
            m_findings.Add(RuleKind::LauncherUnsigned, name);
        } else if (signature.status == fw::SignatureStatus::NotTrusted) {
            // The verification result is shown as eight hex digits, followed by the system's text
            // for the same value where it has one.
            const std::wstring result = Format(L"0x%08lX", static_cast<unsigned long>(signature.result));
            m_findings.Add(RuleKind::LauncherSignatureNotTrusted, name,
                           {result, SystemReason(static_cast<DWORD>(signature.result))});
        }
    }

    void CheckInstaller() {
        const std::wstring name = MediumName(locations::kInstaller);
        if (!HasFile(name)) m_findings.Add(RuleKind::FileMissing, name);
    }

    void CheckIdFile() {
        const std::wstring name = locations::kIdFile;
        std::vector<std::wstring> lines;
        if (!ReadLines(name, lines)) return;
        const detection::InstallationCodeReading reading = detection::InstallationCodeOf(lines);
        // With no code line there is no code to judge, so the remaining checks of this file are
        // skipped.
        if (reading.codeLineCount == 0) {
            m_findings.Add(RuleKind::NoInstallationCode, name);
            return;
        }
        // Both of the following findings name this same line, so one id_file can yield both of
        // them.
        const std::wstring line = Number(static_cast<long>(reading.codeLine));
        // An empty line switch for the code is read as the code belonging to no vehicle line.
        if (detection::LineSwitchOfCode(reading.code).empty()) {
            m_findings.AddAtLine(RuleKind::CodeOfNoVehicleLine, name, reading.codeLine, {line, Quoted(reading.code)});
        }
        if (reading.codeLineCount > 1) {
            m_findings.AddAtLine(RuleKind::SeveralCodeLines, name, reading.codeLine,
                                 {Number(static_cast<long>(reading.codeLineCount)), line});
        }
    }

    void CheckBrandFile() {
        const std::wstring name = MediumName(locations::kBrandFile);
        // Kept for CheckConfirmationTexts, which skips its work when the brand file is absent,
        // because that absence is already reported here.
        m_bBrandFile = HasFile(name);
        if (!m_bBrandFile) {
            m_findings.Add(RuleKind::FileMissing, name);
            return;
        }
        // Any empty value for the brand key is reported as NoBrand.
        if (confirmation::CProfileFile(PathOf(name)).Value(locations::kBrandKey).empty()) {
            m_findings.Add(RuleKind::NoBrand, name, {KeyName(locations::kBrandKey)});
        }
    }

    void CheckLanguageList() {
        const std::wstring name = MediumName(locations::kLanguageList);
        std::vector<std::wstring> lines;
        if (!ReadLines(name, lines)) return;
        // firstLineOf maps each listed value to the line where it first appears. listed keeps the
        // distinct languages the system can name, in order of first appearance.
        std::map<long, size_t> firstLineOf;
        std::vector<ListedLanguage> listed;
        for (const LanguageListLine& line : languages::ReadLanguageList(lines)) {
            if (line.IsListed()) {
                CheckListedLine(name, line, firstLineOf, listed);
            } else if (line.kind != LineKind::Blank) {
                m_findings.AddAtLine(RuleKind::LanguageLineSkipped, name, line.number,
                                     {LineNumber(line), Quoted(lines[line.number - 1]), WhySkipped(line)});
            }
        }
        // Every listed value enters firstLineOf, even a repeated one or one the system cannot
        // name, so this fires only when no line lists any value at all.
        if (firstLineOf.empty()) {
            m_findings.Add(RuleKind::NoLanguageListed, name);
            return;
        }
        // The fallback is looked up by its value, so it counts as listed even if the system has no
        // name for it.
        if (firstLineOf.count(locations::kFallbackLanguage) == 0) {
            m_findings.Add(RuleKind::FallbackLanguageNotListed, name, {Number(locations::kFallbackLanguage)});
        }
        CheckConfirmationTexts(listed);
    }

    static std::wstring LineNumber(const LanguageListLine& line) { return Number(static_cast<long>(line.number)); }

    // A listed value: reported when it is repeated or no language; a language
    // met for the first time joins `listed`.
    void CheckListedLine(const std::wstring& name, const LanguageListLine& line, std::map<long, size_t>& firstLineOf,
                         std::vector<ListedLanguage>& listed) {
        const auto first = firstLineOf.emplace(line.value, line.number);
        if (!first.second) {
            const std::wstring firstLine = Number(static_cast<long>(first.first->second));
            m_findings.AddAtLine(RuleKind::LanguageListedAgain, name, line.number,
                                 {LineNumber(line), Number(line.value), firstLine});
            return;
        }
        // An empty name means the system knows no language of this number. The value stays in
        // firstLineOf, so it is not reported again as a repeat.
        const std::wstring languageName = fw::SystemLanguageName(line.Language());
        if (languageName.empty()) {
            m_findings.AddAtLine(RuleKind::NumberThatIsNoLanguage, name, line.number,
                                 {LineNumber(line), Number(line.value)});
            return;
        }
        const auto sameLanguage = [&](const ListedLanguage& other) { return other.language == line.Language(); };
        // Two different values can give the same Language(), and only the first of them enters
        // listed, so that language's text is checked once.
        if (std::none_of(listed.begin(), listed.end(), sameLanguage)) listed.push_back({line.Language(), languageName});
    }

    // The default also covers any other kind that is neither listed nor blank.
    static std::wstring WhySkipped(const LanguageListLine& line) {
        switch (line.kind) {
        case LineKind::OutOfRange:
            return L"holds a number of more than 32 bits";
        case LineKind::Zero:
            return L"holds the number 0";
        default:
            return L"holds no language number";
        }
    }

    static std::wstring KeyName(const locations::ProfileKey& key) {
        return L"[" + std::wstring(key.section) + L"] " + key.key;
    }

    // The [msg] texts that the listed languages would show: each language has
    // one, and each text that is shown is whole and has its values.
    void CheckConfirmationTexts(const std::vector<ListedLanguage>& listed) {
        // Without the brand file there are no texts to check, and its absence is already a
        // finding.
        if (!m_bBrandFile) return;
        const std::wstring name = MediumName(locations::kBrandFile);
        const confirmation::CProfileFile asRead(PathOf(name));
        // The same file is read with the default capacity and again with the largest one;
        // comparing the two lengths shows whether a value is cut.
        const confirmation::CProfileFile whole(PathOf(name), kWholeValueCapacity);
        const std::wstring section = L"[" + std::wstring(locations::kMessageSection) + L"]";
        const std::wstring fallbackKey = confirmation::MessageKey(locations::kFallbackLanguage);
        std::vector<std::wstring> shownKeys;
        for (const ListedLanguage& entry : listed) {
            // An empty key means ChooseMessage found neither the language's own text nor the
            // fallback.
            const confirmation::MessageChoice choice = confirmation::ChooseMessage(entry.language, asRead);
            const std::wstring language = Named(entry.language, entry.name);
            if (choice.key.empty()) {
                m_findings.Add(RuleKind::LanguageWithoutText, name, {section, language, fallbackKey});
                continue;
            }
            // A chosen key other than the language's own key means the fallback text is shown.
            if (choice.key != confirmation::MessageKey(entry.language)) {
                m_findings.Add(RuleKind::LanguageShowsFallbackText, name, {section, language, choice.key});
            }
            // Each key is collected once, so a fallback text shared by several languages is
            // checked only once below.
            if (std::find(shownKeys.begin(), shownKeys.end(), choice.key) == shownKeys.end()) {
                shownKeys.push_back(choice.key);
            }
        }
        for (const std::wstring& key : shownKeys) {
            const std::wstring text = asRead.Value(locations::kMessageSection, key);
            const size_t length = whole.Value(locations::kMessageSection, key).size();
            // If the whole value has 1500 characters and the default read gives 1023, the finding
            // reports both numbers.
            if (length > text.size()) {
                m_findings.Add(RuleKind::TextLongerThanBuffer, name,
                               {section, key, Number(static_cast<long>(length)),
                                Number(static_cast<long>(text.size()))});
            }
            // Placeholders are looked for in the text as read, so a placeholder that lies beyond
            // the cut is not checked.
            for (const confirmation::FilledPlaceholder& placeholder : confirmation::PlaceholdersIn(text)) {
                if (!asRead.Value(placeholder.source).empty()) continue;
                m_findings.Add(RuleKind::PlaceholderValueMissing, name,
                               {section, key, placeholder.text, KeyName(placeholder.source)});
            }
        }
    }

    void CheckBrandLibrary() {
        const std::wstring name = locations::kBrandLibrary;
        // A missing brand library is no finding; it is checked only when present.
        if (!HasFile(name)) return;
        const char* function = locations::kBrandLibraryFunction;
        fw::CPeImageFacts library;
        // A file that cannot be read as a PE image, or that reads as one but is not a library,
        // gets one finding, and nothing more is checked.
        if (!fw::ReadPeImageFacts(PathOf(name), function, library) || !library.isLibrary) {
            m_findings.Add(RuleKind::BrandLibraryIsNoLibrary, name);
            return;
        }
        fw::CPeImageFacts launcher;
        // When the launcher's facts cannot be read, the processor comparison is skipped and the
        // export is still checked.
        if (fw::ReadPeImageFacts(PathOf(locations::kLauncherName), nullptr, launcher) &&
            launcher.machine != library.machine) {
            m_findings.Add(RuleKind::BrandLibraryOfAnotherProcessor, name, {locations::kLauncherName});
            return;
        }
        if (!library.exportsFunction) {
            // The narrow function name is widened character by character for the finding's text.
            m_findings.Add(RuleKind::BrandLibraryWithoutGetLang, name,
                           {std::wstring(function, function + std::strlen(function))});
        }
    }

    void CheckStagingFolder() {
        const std::wstring name = MediumName(locations::kMediumStagingFolder);
        const std::wstring folder = PathOf(name);
        const DWORD attributes = fw::DirectoryListing().Attributes(folder);
        // A missing staging folder, or a file at its name, adds no finding.
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
        // A folder that is itself a link is reported alone, and its contents are not examined.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            m_findings.Add(RuleKind::StagingLink, name);
            return;
        }
        bool empty = true;
        // The callback sets empty to false and returns that value; only whether one entry exists
        // matters here.
        fw::DirectoryListing().ForEachEntry(folder, [&](const fw::CDirectoryEntry&) { return empty = false; });
        if (empty) {
            m_findings.Add(RuleKind::StagingFolderEmpty, name);
            return;
        }
        staging::ForEachRefusedEntry(folder, [&](const staging::RefusedEntry& entry) {
            // entry.path starts with the folder's full path, which is cut off, so an entry at the
            // folder's "\a\b" is reported as the staging name followed by "\a\b".
            const std::wstring entryName = name + entry.path.substr(folder.size());
            switch (entry.fault) {
            case staging::EntryFault::Link:
                m_findings.Add(RuleKind::StagingLink, entryName);
                break;
            case staging::EntryFault::HardLink:
                m_findings.Add(RuleKind::StagingHardLink, entryName);
                break;
            case staging::EntryFault::Unreadable:
                m_findings.Add(RuleKind::StagingEntryUnreadable, entryName);
                break;
            case staging::EntryFault::TooDeep:
                m_findings.Add(RuleKind::StagingTooDeep, entryName,
                               {Number(CDirectoryTools::kDeepestFolder)});
                break;
            }
            // The callback returns true after every refused entry it reports.
            return true;
        });
    }

    std::wstring m_strRoot;
    CFindings& m_findings;
    bool m_bBrandFile = false;
};

}  // namespace

// Strips every trailing backslash: "E:\" becomes "E:", "C:\Media\\" becomes "C:\Media", and a path
// made only of backslashes becomes empty.
std::wstring MediumRoot(const std::wstring& fullPath) {
    std::wstring root = fullPath;
    while (!root.empty() && root.back() == L'\\') root.pop_back();
    return root;
}

// A temporary checker adds its findings to `findings`, after any that it already holds.
void CheckMedium(const std::wstring& root, CFindings& findings) { CMediumChecker(root, findings).Run(); }

}  // namespace mediumcheck

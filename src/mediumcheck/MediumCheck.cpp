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

std::wstring Number(long value) { return Format(L"%ld", value); }

// A language by its number and the system's name for it.
std::wstring Named(WORD language, const std::wstring& name) { return Number(language) + L" (" + name + L")"; }

// A line of an 8-bit file as it can be printed: control characters become "?".
std::wstring Quoted(std::wstring text) {
    std::replace_if(text.begin(), text.end(), [](wchar_t c) { return c < L' ' || c == 0x7F; }, L'?');
    return L"\"" + text + L"\"";
}

std::wstring WithSystemText(const std::wstring& what, DWORD error) {
    const std::wstring text = fw::SystemErrorText(error);
    return text.empty() ? what : what + L": " + text;
}

class CMediumChecker {
public:
    CMediumChecker(const std::wstring& root, CFindings& findings) : m_strRoot(root), m_findings(findings) {}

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
        const DWORD attributes = fw::DirectoryListing().Attributes(PathOf(name));
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    // The lines of an 8-bit text file; false, after an error, when it cannot be read.
    bool ReadLines(const std::wstring& name, std::vector<std::wstring>& lines) {
        fw::CFileError error;
        if (fw::ReadTextLines(PathOf(name), lines, &error)) return true;
        const fw::CFileError::Cause cause = error.GetCause();
        if (cause == fw::CFileError::fileNotFound || cause == fw::CFileError::badPath) {
            m_findings.Error(name, L"missing");
        } else {
            m_findings.Error(name, WithSystemText(L"cannot be read", error.OsError()));
        }
        return false;
    }

    void CheckLauncher() {
        const std::wstring name = locations::kLauncherName;
        if (!HasFile(name)) {
            m_findings.Error(name, L"missing");
            return;
        }
        const fw::CSignatureCheck signature = fw::VerifyFileSignature(PathOf(name));
        if (signature.status == fw::SignatureStatus::Unsigned) {
            m_findings.Warning(name, L"not signed (Authenticode)");
        } else if (signature.status == fw::SignatureStatus::NotTrusted) {
            const std::wstring result = Format(L"0x%08lX", static_cast<unsigned long>(signature.result));
            m_findings.Warning(name, WithSystemText(L"the signature is not valid or not trusted on this machine (" +
                                                        result + L")",
                                                    static_cast<DWORD>(signature.result)));
        }
    }

    void CheckInstaller() {
        const std::wstring name = MediumName(locations::kInstaller);
        if (!HasFile(name)) m_findings.Error(name, L"missing");
    }

    void CheckIdFile() {
        const std::wstring name = locations::kIdFile;
        std::vector<std::wstring> lines;
        if (!ReadLines(name, lines)) return;
        const detection::InstallationCodeReading reading = detection::InstallationCodeOf(lines);
        if (reading.codeLineCount == 0) {
            m_findings.Error(name, L"no line holds an installation code (\"idp=\" after the line's first character)");
            return;
        }
        const std::wstring line = L"line " + Number(static_cast<long>(reading.codeLine));
        if (detection::LineSwitchOfCode(reading.code).empty()) {
            m_findings.Error(name, line + L": the installation code " + Quoted(reading.code) +
                                       L" belongs to no vehicle line");
        }
        if (reading.codeLineCount > 1) {
            m_findings.Warning(name, Number(static_cast<long>(reading.codeLineCount)) +
                                         L" lines hold an installation code: only the last, " + line + L", counts");
        }
    }

    void CheckBrandFile() {
        const std::wstring name = MediumName(locations::kBrandFile);
        m_bBrandFile = HasFile(name);
        if (!m_bBrandFile) {
            m_findings.Error(name, L"missing");
            return;
        }
        if (confirmation::CProfileFile(PathOf(name)).Value(locations::kBrandKey).empty()) {
            m_findings.Error(name, L"no " + KeyName(locations::kBrandKey) +
                                       L": no earlier installation of the brand can be found");
        }
    }

    void CheckLanguageList() {
        const std::wstring name = MediumName(locations::kLanguageList);
        std::vector<std::wstring> lines;
        if (!ReadLines(name, lines)) return;
        std::map<long, size_t> firstLineOf;
        std::vector<ListedLanguage> listed;
        for (const LanguageListLine& line : languages::ReadLanguageList(lines)) {
            if (line.IsListed()) {
                CheckListedLine(name, line, firstLineOf, listed);
            } else if (line.kind != LineKind::Blank) {
                m_findings.Warning(name, LineName(line) + L" is skipped: " + WhySkipped(line, lines[line.number - 1]));
            }
        }
        if (firstLineOf.empty()) {
            m_findings.Error(name, L"lists no language");
            return;
        }
        if (firstLineOf.count(locations::kFallbackLanguage) == 0) {
            m_findings.Warning(name, Number(locations::kFallbackLanguage) +
                                         L" is not listed: on a system whose language is not listed, no language "
                                         L"is preselected");
        }
        CheckConfirmationTexts(listed);
    }

    static std::wstring LineName(const LanguageListLine& line) {
        return L"line " + Number(static_cast<long>(line.number));
    }

    // A listed value: reported when it is repeated or no language; a language
    // met for the first time joins `listed`.
    void CheckListedLine(const std::wstring& name, const LanguageListLine& line, std::map<long, size_t>& firstLineOf,
                         std::vector<ListedLanguage>& listed) {
        const auto first = firstLineOf.emplace(line.value, line.number);
        if (!first.second) {
            m_findings.Warning(name, LineName(line) + L": " + Number(line.value) + L" is listed again (first on line " +
                                         Number(static_cast<long>(first.first->second)) + L")");
            return;
        }
        const std::wstring languageName = fw::SystemLanguageName(line.Language());
        if (languageName.empty()) {
            m_findings.Error(name, LineName(line) + L": " + Number(line.value) +
                                       L" is no language the system knows: its entry would have no name");
            return;
        }
        const auto sameLanguage = [&](const ListedLanguage& other) { return other.language == line.Language(); };
        if (std::none_of(listed.begin(), listed.end(), sameLanguage)) listed.push_back({line.Language(), languageName});
    }

    static std::wstring WhySkipped(const LanguageListLine& line, const std::wstring& text) {
        switch (line.kind) {
        case LineKind::OutOfRange:
            return Quoted(text) + L" holds a number of more than 32 bits";
        case LineKind::Zero:
            return Quoted(text) + L" holds the number 0";
        default:
            return Quoted(text) + L" holds no language number";
        }
    }

    static std::wstring KeyName(const locations::ProfileKey& key) {
        return L"[" + std::wstring(key.section) + L"] " + key.key;
    }

    // The [msg] texts that the listed languages would show: each language has
    // one, and each text that is shown is whole and has its values.
    void CheckConfirmationTexts(const std::vector<ListedLanguage>& listed) {
        if (!m_bBrandFile) return;
        const std::wstring name = MediumName(locations::kBrandFile);
        const confirmation::CProfileFile asRead(PathOf(name));
        const confirmation::CProfileFile whole(PathOf(name), kWholeValueCapacity);
        const std::wstring section = L"[" + std::wstring(locations::kMessageSection) + L"] ";
        const std::wstring fallbackKey = confirmation::MessageKey(locations::kFallbackLanguage);
        std::vector<std::wstring> shownKeys;
        for (const ListedLanguage& entry : listed) {
            const confirmation::MessageChoice choice = confirmation::ChooseMessage(entry.language, asRead);
            const std::wstring language = Named(entry.language, entry.name);
            if (choice.key.empty()) {
                m_findings.Error(name, L"no " + section + L"text for " + language + L" and none for " + fallbackKey +
                                           L": its confirmation box would be empty");
                continue;
            }
            if (choice.key != confirmation::MessageKey(entry.language)) {
                m_findings.Warning(name, L"no " + section + L"text for " + language + L": the " + choice.key +
                                             L" text is shown");
            }
            if (std::find(shownKeys.begin(), shownKeys.end(), choice.key) == shownKeys.end()) {
                shownKeys.push_back(choice.key);
            }
        }
        for (const std::wstring& key : shownKeys) {
            const std::wstring text = asRead.Value(locations::kMessageSection, key);
            const size_t length = whole.Value(locations::kMessageSection, key).size();
            if (length > text.size()) {
                m_findings.Warning(name, section + key + L" has " + Number(static_cast<long>(length)) +
                                             L" characters: the launcher reads only the first " +
                                             Number(static_cast<long>(text.size())));
            }
            for (const confirmation::FilledPlaceholder& placeholder : confirmation::PlaceholdersIn(text)) {
                if (!asRead.Value(placeholder.source).empty()) continue;
                m_findings.Warning(name, section + key + L" uses " + placeholder.text + L" but " +
                                             KeyName(placeholder.source) +
                                             L" is missing or empty: nothing is shown in its place");
            }
        }
    }

    void CheckBrandLibrary() {
        const std::wstring name = locations::kBrandLibrary;
        if (!HasFile(name)) return;
        const char* function = locations::kBrandLibraryFunction;
        fw::CPeImageFacts library;
        if (!fw::ReadPeImageFacts(PathOf(name), function, library) || !library.isLibrary) {
            m_findings.Warning(name, L"not a Windows library: the launcher cannot load it");
            return;
        }
        fw::CPeImageFacts launcher;
        if (fw::ReadPeImageFacts(PathOf(locations::kLauncherName), nullptr, launcher) &&
            launcher.machine != library.machine) {
            m_findings.Warning(name, L"built for another processor than " + std::wstring(locations::kLauncherName) +
                                         L": the launcher cannot load it");
            return;
        }
        if (!library.exportsFunction) {
            m_findings.Warning(name, L"does not export " + std::wstring(function, function + std::strlen(function)) +
                                         L": the launcher does not ask it for the language");
        }
    }

    void CheckStagingFolder() {
        const std::wstring name = MediumName(locations::kMediumStagingFolder);
        const std::wstring folder = PathOf(name);
        const DWORD attributes = fw::DirectoryListing().Attributes(folder);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            m_findings.Error(name, L"a link (reparse point): the staging copy stops there");
            return;
        }
        bool empty = true;
        fw::DirectoryListing().ForEachEntry(folder, [&](const fw::CDirectoryEntry&) { return empty = false; });
        if (empty) {
            m_findings.Warning(name, L"empty: the launcher still stages it for the next start");
            return;
        }
        staging::ForEachRefusedEntry(folder, [&](const staging::RefusedEntry& entry) {
            const std::wstring entryName = name + entry.path.substr(folder.size());
            switch (entry.fault) {
            case staging::EntryFault::Link:
                m_findings.Error(entryName, L"a link (reparse point): the staging copy stops there");
                break;
            case staging::EntryFault::HardLink:
                m_findings.Error(entryName, L"a file with more than one name (hard link)");
                break;
            case staging::EntryFault::Unreadable:
                m_findings.Error(entryName, L"cannot be read");
                break;
            case staging::EntryFault::TooDeep:
                m_findings.Error(entryName, Format(L"more than %u folders deep: the staging copy stops there",
                                                   CDirectoryTools::kDeepestFolder));
                break;
            }
            return true;
        });
    }

    std::wstring m_strRoot;
    CFindings& m_findings;
    bool m_bBrandFile = false;
};

}  // namespace

std::wstring MediumRoot(const std::wstring& fullPath) {
    std::wstring root = fullPath;
    while (!root.empty() && root.back() == L'\\') root.pop_back();
    return root;
}

void CheckMedium(const std::wstring& root, CFindings& findings) { CMediumChecker(root, findings).Run(); }

}  // namespace mediumcheck

// MediumCheck.exe run as a team would run it: on a sound medium, and on
// media that each carry one fault, reading what it prints, the SARIF log it
// writes and its exit code.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/FileSearch.h"
#include "framework/Locale.h"
#include "framework/Path.h"

using testing_support::Narrow;
using testing_support::ReadFileBytes;
using testing_support::WindowsPathOf;
using testing_support::WriteFileBytes;
using Json = nlohmann::json;

namespace {

constexpr DWORD kCheckTimeoutMs = 60000;

constexpr char kSoundIdFile[] = "product=ORB4\r\n-idp=x60\r\n";
constexpr char kSoundLanguages[] = "1040\r\n2057\r\n";
constexpr char kRegistry[] = "[Registry]\r\nBrand_new=SetupTestBrand\r\n";
constexpr char kProduct[] = "[Setup]\r\nProductName=Zantor\r\n[Display]\r\nDisplayVersion=4.2\r\n";
constexpr char kMessages[] =
    "[msg]\r\n1040=Installare [ProductName] [DisplayVersion] in [language]?\r\n"
    "2057=Install [ProductName] [DisplayVersion] in [language]?\r\n";

std::string SoundBrandFile() { return std::string(kRegistry) + kProduct + kMessages; }

std::wstring CheckerPath() { return WindowsPathOf(MEDIUM_CHECK_EXE); }

// The option that has the checker write its SARIF log to `path`.
std::wstring SarifOption(const std::wstring& path) { return L"--sarif \"" + path + L"\" "; }

// MediumCheck.exe's file version from its version resource, as "1.4.0.0".
std::string CheckerVersion() {
    const std::wstring path = CheckerPath();
    std::vector<BYTE> block(::GetFileVersionInfoSizeW(path.c_str(), nullptr));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    if (block.empty() || !::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()) ||
        !::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size)) {
        return std::string();
    }
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
           "." + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
}

// A SARIF log as JSON; discarded (is_discarded()) when it is missing or no JSON.
Json ReadLog(const std::wstring& path) { return Json::parse(ReadFileBytes(path), nullptr, false); }

// The system's name for a language, as the checker prints it.
std::string Named(WORD language) {
    return std::to_string(language) + " (" + Narrow(fw::SystemLanguageName(language)) + ")";
}

struct CheckRun {
    testing_support::ProgramOutput program;
    std::vector<std::string> lines;  // standard output, line by line

    bool Prints(const std::string& line) const { return std::count(lines.begin(), lines.end(), line) > 0; }
    bool PrintsErrorLine() const {
        return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("error: ", 0) == 0; });
    }
    std::string Text() const {
        std::string text;
        for (const std::string& line : lines) text += "\n  " + line;
        return text + "\n  (standard error: " + program.errors + ")";
    }
};

CheckRun RunChecker(const std::wstring& arguments, const std::wstring& directory = std::wstring()) {
    CheckRun run;
    run.program = testing_support::RunConsoleProgram(CheckerPath(), L"MediumCheck.exe " + arguments, directory,
                                                     kCheckTimeoutMs);
    run.lines = testing_support::CrLfLines(run.program.output);
    return run;
}

// A medium in a sandbox folder, laid out afresh as one the launcher takes
// without a fault: the launcher itself, the installer, id_file with a car
// code, the brand file with every text and value, two languages, a brand
// library with GetLang and an sl_dll folder.
class TestMedium {
public:
    explicit TestMedium(const std::wstring& name = L"medium-check") : m_folder(name) {}
    ~TestMedium() { RemoveUnreachable(); }

    void LayOutSound() {
        RemoveUnreachable();
        testing_support::RemoveTreeForce(Path());
        testing_support::MakeFolders(Path());
        ASSERT_TRUE(::CopyFileW(WindowsPathOf(SETUP_EXE).c_str(), At(L"Setup.exe").c_str(), FALSE));
        CopyBrandLibrary(BRANDYU_CULTURE_DLL);
        Write(L"data1.exe", "MZ");
        Write(L"id_file", kSoundIdFile);
        Write(L"brand\\cd_cfg.ini", SoundBrandFile());
        Write(L"brand\\langs.txt", kSoundLanguages);
        Write(L"sl_dll\\a.dll", "a");
        Write(L"sl_dll\\sub\\b.dll", "b");
    }

    const std::wstring& Path() const { return m_folder.Path(); }
    std::wstring At(const std::wstring& name) const { return m_folder / name; }
    void Write(const std::wstring& name, const std::string& bytes) const { WriteFileBytes(At(name), bytes); }
    void Remove(const std::wstring& name) const { testing_support::RemoveTreeForce(At(name)); }
    void CopyBrandLibrary(const char* built) const {
        ASSERT_TRUE(::CopyFileW(WindowsPathOf(built).c_str(), At(L"brandyu.dll").c_str(), FALSE));
    }
    // A link that Wine lists as a reparse point, to a folder of the sandbox.
    void MakeLink(const std::wstring& name) {
        testing_support::MakeFolders(At(L"elsewhere"));
        m_links.push_back(At(name));
        ASSERT_TRUE(testing_support::MakeUnixDirectoryLink(At(name), At(L"elsewhere")));
    }

    // A chain of `depth` folders below `name`.
    void MakeDeep(const std::wstring& name, size_t depth) {
        m_deep.push_back(At(name));
        ASSERT_TRUE(testing_support::MakeDeepFolders(At(name), depth));
    }

    // `options` go before the medium's folder.
    CheckRun Check(const std::wstring& options = std::wstring()) const {
        return RunChecker(options + L"\"" + Path() + L"\"");
    }

private:
    // What a removal by paths cannot reach goes first: links as themselves
    // (a removal through them would reach their target), deep chains
    // through handles.
    void RemoveUnreachable() {
        for (const std::wstring& link : m_links) testing_support::RemoveUnixLink(link);
        m_links.clear();
        for (const std::wstring& deep : m_deep) EXPECT_TRUE(testing_support::RemoveDeepFolders(deep));
        m_deep.clear();
    }

    testing_support::SandboxFolder m_folder;
    std::vector<std::wstring> m_links;
    std::vector<std::wstring> m_deep;
};

class MediumCheckTest : public ::testing::Test {
protected:
    void SetUp() override { medium.LayOutSound(); }

    TestMedium medium;
    testing_support::SandboxFolder logs{L"medium-check-logs"};
};

// The results of a run's SARIF log, one per finding line of its console
// report and in its order: each with the finding's level, text and file
// (below the medium's root), and a rule of the log's own with that level.
// (Logs are read through non-const objects: a member that is missing reads as null.)
void ExpectResultsOfConsole(const CheckRun& run, Json log) {
    ASSERT_FALSE(log.is_discarded()) << "no SARIF log" << run.Text();
    Json& sarifRun = log["runs"][0];
    Json& rules = sarifRun["tool"]["driver"]["rules"];
    Json& results = sarifRun["results"];
    ASSERT_FALSE(run.lines.empty());
    ASSERT_EQ(results.size(), run.lines.size() - 1) << run.Text();  // the summary is no finding
    for (size_t at = 0; at < results.size(); ++at) {
        Json& result = results[at];
        std::string file = result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].get<std::string>();
        std::replace(file.begin(), file.end(), '/', '\\');
        const std::string level = result["level"].get<std::string>();
        EXPECT_EQ(level + ": " + file + ": " + result["message"]["text"].get<std::string>(), run.lines[at]);
        EXPECT_EQ(result["locations"][0]["physicalLocation"]["artifactLocation"]["uriBaseId"], "MEDIUMROOT");
        Json& rule = rules.at(result["ruleIndex"].get<size_t>());
        EXPECT_EQ(rule["id"], result["ruleId"]);
        EXPECT_EQ(rule["defaultConfiguration"]["level"], level);
    }
}

// The result of a log whose console line is `line`; null when there is none.
Json* ResultOf(const CheckRun& run, Json& log, const std::string& line) {
    const auto at = std::find(run.lines.begin(), run.lines.end(), line);
    Json& results = log["runs"][0]["results"];
    const size_t index = static_cast<size_t>(at - run.lines.begin());
    return index < results.size() ? &results[index] : nullptr;
}

TEST_F(MediumCheckTest, SoundMediumHasNoErrorAndExitsWithZero) {
    const CheckRun run = medium.Check();
    ASSERT_TRUE(run.program.ended);
    EXPECT_EQ(run.program.exitCode, 0u) << run.Text();
    // The test's launcher is not signed; nothing else is wrong.
    const std::vector<std::string> expected = {"warning: Setup.exe: not signed (Authenticode)", "0 errors, 1 warning"};
    EXPECT_EQ(run.lines, expected) << run.Text();
    EXPECT_TRUE(run.program.errors.empty()) << run.program.errors;
}

// The path of the folder `depth` folders down a chain that MakeDeep made.
std::string DeepFolders(size_t depth) {
    std::string path;
    for (size_t level = 0; level < depth; ++level) path += "\\d";
    return path;
}

// The language names come from the system, so the rows are built at run time.
struct FaultyMedium {
    const char* name;
    std::function<void(TestMedium&)> fault;
    DWORD exitCode;
    std::string line;
    const char* ruleId;      // of the line's result in the SARIF log
    size_t fileLine = 0;     // the result's region.startLine; 0 for none
};

TEST_F(MediumCheckTest, EachFaultGivesItsLineAndExitCode) {
    const std::string german = Named(1031);
    const FaultyMedium media[] = {
        // The launcher's own files.
        {"LauncherMissing", [](auto& m) { m.Remove(L"Setup.exe"); }, 1, "error: Setup.exe: missing", "MC1001"},
        {"InstallerMissing", [](auto& m) { m.Remove(L"data1.exe"); }, 1, "error: data1.exe: missing", "MC1001"},
        // id_file.
        {"IdFileMissing", [](auto& m) { m.Remove(L"id_file"); }, 1, "error: id_file: missing", "MC1001"},
        {"IdFileWithoutCode", [](auto& m) { m.Write(L"id_file", "idp=x60\r\n"); }, 1,
         "error: id_file: no line holds an installation code (\"idp=\" after the line's first character)", "MC1101"},
        {"CodeOfNoVehicleLine", [](auto& m) { m.Write(L"id_file", " idp=x64\r\n"); }, 1,
         "error: id_file: line 1: the installation code \"64\" belongs to no vehicle line", "MC1102", 1},
        {"SeveralCodeLines", [](auto& m) { m.Write(L"id_file", " idp=x61\r\nproduct\r\n idp=x72\r\n"); }, 0,
         "warning: id_file: 2 lines hold an installation code: only the last, line 3, counts", "MC1103", 3},
        // brand\cd_cfg.ini.
        {"BrandFileMissing", [](auto& m) { m.Remove(L"brand\\cd_cfg.ini"); }, 1, "error: brand\\cd_cfg.ini: missing",
         "MC1001"},
        {"BrandMissing", [](auto& m) { m.Write(L"brand\\cd_cfg.ini", std::string(kProduct) + kMessages); }, 1,
         "error: brand\\cd_cfg.ini: no [Registry] Brand_new: no earlier installation of the brand can be found",
         "MC1201"},
        {"LanguageWithoutText",
         [](auto& m) {
             m.Write(L"brand\\langs.txt", "1040\r\n2057\r\n1031\r\n");
             m.Write(L"brand\\cd_cfg.ini", std::string(kRegistry) + kProduct + "[msg]\r\n1040=Installare?\r\n");
         },
         1, "error: brand\\cd_cfg.ini: no [msg] text for " + german +
                " and none for 2057: its confirmation box would be empty",
         "MC1202"},
        {"LanguageShowsThe2057Text", [](auto& m) { m.Write(L"brand\\langs.txt", "1040\r\n2057\r\n1031\r\n"); }, 0,
         "warning: brand\\cd_cfg.ini: no [msg] text for " + german + ": the 2057 text is shown", "MC1203"},
        {"ProductNameMissing",
         [](auto& m) {
             m.Write(L"brand\\cd_cfg.ini", std::string(kRegistry) + "[Display]\r\nDisplayVersion=4\r\n" + kMessages);
         },
         0,
         "warning: brand\\cd_cfg.ini: [msg] 1040 uses [ProductName] but [Setup] ProductName is missing or empty: "
         "nothing is shown in its place",
         "MC1205"},
        {"DisplayVersionMissing",
         [](auto& m) {
             m.Write(L"brand\\cd_cfg.ini", std::string(kRegistry) + "[Setup]\r\nProductName=Z\r\n" + kMessages);
         },
         0,
         "warning: brand\\cd_cfg.ini: [msg] 2057 uses [DisplayVersion] but [Display] DisplayVersion is missing or "
         "empty: nothing is shown in its place",
         "MC1205"},
        {"TextLongerThanTheLaunchersBuffer",
         [](auto& m) {
             m.Write(L"brand\\cd_cfg.ini", std::string(kRegistry) + kProduct + "[msg]\r\n1040=" +
                                               std::string(1500, 'a') + "\r\n2057=Install?\r\n");
         },
         0, "warning: brand\\cd_cfg.ini: [msg] 1040 has 1500 characters: the launcher reads only the first 1023",
         "MC1204"},
        // brand\langs.txt.
        {"LanguageListMissing", [](auto& m) { m.Remove(L"brand\\langs.txt"); }, 1, "error: brand\\langs.txt: missing",
         "MC1001"},
        {"NoLanguageListed", [](auto& m) { m.Write(L"brand\\langs.txt", "English\r\n\r\n"); }, 1,
         "error: brand\\langs.txt: lists no language", "MC1302"},
        {"LineWithoutNumber", [](auto& m) { m.Write(L"brand\\langs.txt", "1040\r\nEnglish\r\n2057\r\n"); }, 0,
         "warning: brand\\langs.txt: line 2 is skipped: \"English\" holds no language number", "MC1301", 2},
        {"NumberOfMoreThan32Bits", [](auto& m) { m.Write(L"brand\\langs.txt", "1040\r\n4294968327\r\n2057\r\n"); }, 0,
         "warning: brand\\langs.txt: line 2 is skipped: \"4294968327\" holds a number of more than 32 bits", "MC1301",
         2},
        {"LanguageListedTwice", [](auto& m) { m.Write(L"brand\\langs.txt", "1040\r\n2057\r\n1040\r\n"); }, 0,
         "warning: brand\\langs.txt: line 3: 1040 is listed again (first on line 1)", "MC1304", 3},
        {"NumberThatIsNoLanguage", [](auto& m) { m.Write(L"brand\\langs.txt", "1040\r\n2057\r\n31743\r\n"); }, 1,
         "error: brand\\langs.txt: line 3: 31743 is no language the system knows: its entry would have no name",
         "MC1305", 3},
        {"FallbackLanguageNotListed", [](auto& m) { m.Write(L"brand\\langs.txt", "1040\r\n"); }, 0,
         "warning: brand\\langs.txt: 2057 is not listed: on a system whose language is not listed, no language is "
         "preselected",
         "MC1303"},
        // brandyu.dll.
        {"BrandLibraryWithoutGetLang",
         [](auto& m) {
             m.CopyBrandLibrary(BRANDYU_NO_EXPORT_DLL);
         },
         0, "warning: brandyu.dll: does not export GetLang: the launcher does not ask it for the language", "MC1403"},
        {"BrandLibraryOfAnotherProcessor",
         [](auto& m) {
             std::string library = ReadFileBytes(WindowsPathOf(BRANDYU_CULTURE_DLL));
             // The machine field of the file header follows "PE\0\0".
             const size_t machine = *reinterpret_cast<const DWORD*>(library.data() + 0x3C) + 4;
             const bool isI386 = static_cast<unsigned char>(library[machine]) == 0x4C;
             library[machine] = static_cast<char>(isI386 ? 0x64 : 0x4C);
             library[machine + 1] = static_cast<char>(isI386 ? 0x86 : 0x01);
             m.Write(L"brandyu.dll", library);
         },
         0, "warning: brandyu.dll: built for another processor than Setup.exe: the launcher cannot load it", "MC1402"},
        {"BrandLibraryThatIsNoLibrary", [](auto& m) { m.Write(L"brandyu.dll", "GetLang"); }, 0,
         "warning: brandyu.dll: not a Windows library: the launcher cannot load it", "MC1401"},
        // sl_dll.
        {"LinkInSlDll",
         [](auto& m) { m.MakeLink(L"sl_dll\\sub\\link"); },
         1, "error: sl_dll\\sub\\link: a link (reparse point): the staging copy stops there", "MC1501"},
        {"SlDllIsALink",
         [](auto& m) {
             m.Remove(L"sl_dll");
             m.MakeLink(L"sl_dll");
         },
         1, "error: sl_dll: a link (reparse point): the staging copy stops there", "MC1501"},
        {"HardLinkInSlDll",
         [](auto& m) {
             ASSERT_TRUE(::CreateHardLinkW(m.At(L"sl_dll\\c.dll").c_str(), m.At(L"sl_dll\\a.dll").c_str(), nullptr));
         },
         1, "error: sl_dll\\a.dll: a file with more than one name (hard link)", "MC1502"},
        {"EmptySlDll",
         [](auto& m) {
             m.Remove(L"sl_dll");
             testing_support::MakeFolders(m.At(L"sl_dll"));
         },
         0, "warning: sl_dll: empty: the launcher still stages it for the next start", "MC1504"},
        // 20,000 folders deep: the check stops 64 folders down, as the staging copy does.
        {"SlDllDeeperThanTheStagingGoes", [](auto& m) { m.MakeDeep(L"sl_dll\\deep", testing_support::kDeepTree); }, 1,
         "error: sl_dll\\deep" + DeepFolders(64) + ": more than 64 folders deep: the staging copy stops there",
         "MC1505"},
    };
    // Each run writes a SARIF log too, which leaves the console report as it is.
    const std::wstring logPath = logs / L"medium.sarif";
    for (const FaultyMedium& faulty : media) {
        SCOPED_TRACE(faulty.name);
        medium.LayOutSound();
        faulty.fault(medium);
        const CheckRun run = medium.Check(SarifOption(logPath));
        ASSERT_TRUE(run.program.ended);
        EXPECT_EQ(run.program.exitCode, faulty.exitCode) << run.Text();
        EXPECT_TRUE(run.Prints(faulty.line)) << "expected: " << faulty.line << run.Text();
        EXPECT_EQ(run.PrintsErrorLine(), faulty.exitCode == 1) << run.Text();

        Json log = ReadLog(logPath);
        ExpectResultsOfConsole(run, log);
        Json* result = ResultOf(run, log, faulty.line);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ((*result)["ruleId"], faulty.ruleId);
        Json& location = (*result)["locations"][0]["physicalLocation"];
        EXPECT_EQ(location.contains("region") ? location["region"]["startLine"].get<size_t>() : 0, faulty.fileLine);
        EXPECT_EQ(log["runs"][0]["invocations"][0]["exitCode"], faulty.exitCode);
    }
}

// A folder that cannot be checked gives exit code 2, the reason on standard
// error (as UTF-8 through a pipe) and no findings.
TEST_F(MediumCheckTest, FolderThatCannotBeCheckedGivesTwo) {
    const std::wstring missing = medium.At(L"m\u00e9dium absent");
    const struct {
        const char* name;
        std::wstring arguments;
        std::string errorStart;
    } cases[] = {
        {"MissingFolder", L"\"" + missing + L"\"", "error: " + Narrow(missing) + ": cannot be checked"},
        {"FileAsFolder", L"\"" + medium.At(L"id_file") + L"\"", "error: " + Narrow(medium.At(L"id_file")) + ": "},
        {"TwoFolders", L"a b", "usage: MediumCheck.exe [--sarif FILE] [FOLDER]"},
        {"SarifWithoutFile", L"--sarif", "usage: MediumCheck.exe [--sarif FILE] [FOLDER]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckRun run = RunChecker(c.arguments);
        ASSERT_TRUE(run.program.ended);
        EXPECT_EQ(run.program.exitCode, 2u);
        EXPECT_TRUE(run.lines.empty()) << run.Text();
        EXPECT_EQ(run.program.errors.rfind(c.errorStart, 0), 0u) << run.program.errors;
    }
}

// Without FOLDER the current directory is the medium.
TEST_F(MediumCheckTest, CurrentDirectoryIsTheDefaultMedium) {
    medium.Remove(L"data1.exe");
    const CheckRun named = medium.Check();
    const CheckRun current = RunChecker(L"", medium.Path());
    ASSERT_TRUE(current.program.ended);
    EXPECT_EQ(current.program.exitCode, 1u);
    EXPECT_EQ(current.lines, named.lines) << current.Text();
}

// Every file and folder of a medium: its attributes, last write and bytes.
std::map<std::wstring, std::string> Snapshot(const std::wstring& folder) {
    std::map<std::wstring, std::string> entries;
    fw::DirectoryListing().ForEachEntry(folder, [&](const fw::CDirectoryEntry& entry) {
        const std::wstring path = fw::Join(folder, entry.name);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        const FILETIME written = data.ftLastWriteTime;
        std::string facts = std::to_string(entry.attributes) + " " + std::to_string(written.dwLowDateTime) + " " +
                            std::to_string(written.dwHighDateTime);
        if (entry.IsDirectory()) {
            for (const auto& below : Snapshot(path)) entries.insert(below);
        } else {
            facts += " " + ReadFileBytes(path);
        }
        entries[path] = facts;
        return true;
    });
    return entries;
}

TEST_F(MediumCheckTest, CheckChangesNothingOnTheMedium) {
    // Every reader has something to read, faults included.
    medium.Write(L"brand\\langs.txt", "1040\r\nEnglish\r\n2057\r\n1031\r\n");
    ASSERT_TRUE(::CreateHardLinkW(medium.At(L"sl_dll\\c.dll").c_str(), medium.At(L"sl_dll\\a.dll").c_str(), nullptr));
    const std::map<std::wstring, std::string> before = Snapshot(medium.Path());
    const CheckRun run = medium.Check();
    ASSERT_TRUE(run.program.ended);
    EXPECT_EQ(run.program.exitCode, 1u) << run.Text();
    EXPECT_EQ(Snapshot(medium.Path()), before);
}

// The log names the tool as its version resource does, the medium's root as
// a file: URI, every rule once, and the run's outcome; "/sarif" is "--sarif".
TEST_F(MediumCheckTest, SarifLogNamesToolRulesRootAndRun) {
    const std::wstring logPath = logs / L"sound.sarif";
    const CheckRun run = medium.Check(L"/sarif \"" + logPath + L"\" ");
    ASSERT_TRUE(run.program.ended);
    EXPECT_EQ(run.program.exitCode, 0u) << run.Text();
    Json log = ReadLog(logPath);
    ASSERT_FALSE(log.is_discarded()) << run.Text();
    EXPECT_EQ(log["version"], "2.1.0");
    Json& sarifRun = log["runs"][0];
    Json& driver = sarifRun["tool"]["driver"];
    const std::string version = CheckerVersion();
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(driver["name"], "MediumCheck");
    EXPECT_EQ(driver["version"], version);
    EXPECT_EQ(driver["semanticVersion"], version.substr(0, version.rfind('.')));
    std::set<std::string> ids;
    for (Json& rule : driver["rules"]) {
        EXPECT_TRUE(ids.insert(rule["id"].get<std::string>()).second) << rule["id"].get<std::string>();
        EXPECT_FALSE(rule["shortDescription"]["text"].get<std::string>().empty());
        EXPECT_FALSE(rule["fullDescription"]["text"].get<std::string>().empty());
        const std::string level = rule["defaultConfiguration"]["level"].get<std::string>();
        EXPECT_TRUE(level == "error" || level == "warning") << level;
    }
    Json& invocation = sarifRun["invocations"][0];
    EXPECT_EQ(invocation["executionSuccessful"], true);
    EXPECT_EQ(invocation["exitCode"], 0);
    std::string root = Narrow(medium.Path());
    std::replace(root.begin(), root.end(), '\\', '/');
    EXPECT_EQ(sarifRun["originalUriBaseIds"]["MEDIUMROOT"]["uri"], "file:///" + root + "/");
    ExpectResultsOfConsole(run, log);
}

// Blanks, '#' and characters beyond ASCII in the root's and the files' names
// reach the log's URIs percent-encoded as UTF-8.
TEST_F(MediumCheckTest, SarifUrisArePercentEncoded) {
    TestMedium named(L"m\u00e9dium #2");
    named.LayOutSound();
    ASSERT_TRUE(::CreateHardLinkW(named.At(L"sl_dll\\Pr\u00fcf bericht.dll").c_str(),
                                  named.At(L"sl_dll\\a.dll").c_str(), nullptr));
    const std::wstring logPath = logs / L"named.sarif";
    const CheckRun run = named.Check(SarifOption(logPath));
    Json log = ReadLog(logPath);
    ASSERT_FALSE(log.is_discarded()) << run.Text();
    const std::string root = log["runs"][0]["originalUriBaseIds"]["MEDIUMROOT"]["uri"].get<std::string>();
    const std::string folder = "/m%C3%A9dium%20%232/";
    EXPECT_EQ(root.rfind("file:///C:/", 0), 0u) << root;
    EXPECT_EQ(root.substr(root.size() - std::min(root.size(), folder.size())), folder) << root;
    std::vector<std::string> uris;
    for (Json& result : log["runs"][0]["results"]) {
        uris.push_back(result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].get<std::string>());
    }
    EXPECT_EQ(std::count(uris.begin(), uris.end(), "sl_dll/Pr%C3%BCf%20bericht.dll"), 1) << run.Text();
    EXPECT_EQ(std::count(uris.begin(), uris.end(), "sl_dll/a.dll"), 1) << run.Text();
}

// A log that cannot be written ends the run with 2 and the reason before
// anything is checked or printed, and leaves the medium as it was (no
// temporary file beside the log's name either).
TEST_F(MediumCheckTest, UnwritableSarifLogGivesTwoAndChangesNothing) {
    ASSERT_TRUE(::SetFileAttributesW(medium.At(L"id_file").c_str(), FILE_ATTRIBUTE_READONLY));
    const std::map<std::wstring, std::string> before = Snapshot(medium.Path());
    const struct {
        const char* name;
        std::wstring path;
    } cases[] = {
        {"FolderMissing", medium.At(L"absent\\medium.sarif")},
        {"FolderAtTheName", medium.At(L"brand")},
        {"ReadOnlyFileAtTheName", medium.At(L"id_file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckRun run = medium.Check(SarifOption(c.path));
        ASSERT_TRUE(run.program.ended);
        EXPECT_EQ(run.program.exitCode, 2u);
        EXPECT_TRUE(run.lines.empty()) << run.Text();
        EXPECT_EQ(run.program.errors.rfind("error: " + Narrow(c.path) + ": cannot be written", 0), 0u)
            << run.program.errors;
        EXPECT_TRUE(Snapshot(medium.Path()) == before) << "the medium changed";
    }
}

// A folder that cannot be checked still gets its log: the run did not
// succeed, has no results, and tells why.
TEST_F(MediumCheckTest, SarifLogOfAFolderThatCannotBeChecked) {
    const std::wstring logPath = logs / L"absent.sarif";
    const CheckRun run = RunChecker(SarifOption(logPath) + L"\"" + medium.At(L"absent") + L"\"");
    ASSERT_TRUE(run.program.ended);
    EXPECT_EQ(run.program.exitCode, 2u);
    Json log = ReadLog(logPath);
    ASSERT_FALSE(log.is_discarded()) << run.Text();
    Json& sarifRun = log["runs"][0];
    EXPECT_FALSE(sarifRun.contains("results"));
    Json& invocation = sarifRun["invocations"][0];
    EXPECT_EQ(invocation["executionSuccessful"], false);
    EXPECT_EQ(invocation["exitCode"], 2);
    const std::string reason = invocation["toolExecutionNotifications"][0]["message"]["text"].get<std::string>();
    EXPECT_EQ(run.program.errors.rfind("error: " + reason + "\r\n", 0), 0u) << run.program.errors;
}

}  // namespace

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "AllocationFailure.h"
#include "TestSupport.h"
#include "app/Globals.h"
#include "framework/Path.h"
#include "framework/Trace.h"
#include "fsutil/DirectoryTools.h"

using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::RemoveTreeForce;
using testing_support::WriteFileBytes;
using testing_support::LogLines;
using testing_support::kLogPath;

namespace {

using testing_support::AllocationFailure;

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void MakeFile(const std::wstring& path, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    WriteFileBytes(path, bytes);
    ::SetFileAttributesW(path.c_str(), attributes);
}


class DirectoryToolsTest : public ::testing::Test {
protected:
    void TearDown() override {
        theLog.CloseLog();
        ::DeleteFileW(kLogPath);
    }

    // source\a.dll, source\hidden.txt (hidden), source\readonly.txt (read-only),
    // source\sub\b.dll, source\sub\deeper\c.dll (system) and the empty source\empty.
    void MakeSourceTree() {
        MakeFile(Source() + L"\\a.dll", "A");
        MakeFile(Source() + L"\\hidden.txt", "H", FILE_ATTRIBUTE_HIDDEN);
        MakeFile(Source() + L"\\readonly.txt", "R", FILE_ATTRIBUTE_READONLY);
        MakeFile(Source() + L"\\sub\\b.dll", "B");
        MakeFile(Source() + L"\\sub\\deeper\\c.dll", "C", FILE_ATTRIBUTE_SYSTEM);
        testing_support::MakeFolders(Source() + L"\\empty");
    }

    std::wstring Source() const { return sandbox / L"source"; }

    testing_support::SandboxFolder sandbox{L"DirectoryTools"};
    CDirectoryTools tools;
};

TEST(DirectoryToolsPaths, ParentPathAndLastComponentSplitAtTheLastBackslash) {
    const struct {
        const wchar_t* path;
        const wchar_t* parent;
        const wchar_t* last;
    } cases[] = {
        {L"C:\\a\\b", L"C:\\a", L"b"},
        {L"C:\\a\\b.txt", L"C:\\a", L"b.txt"},
        {L"C:\\a\\", L"C:\\a", L""},
        {L"C:", L"", L"C:"},
        {L"b.txt", L"", L"b.txt"},
        {L"", L"", L""},
        {L"C:\\a\\\\b", L"C:\\a\\", L"b"},
        {L"E:\\Setup.exe", L"E:", L"Setup.exe"},
    };
    CDirectoryTools tools;
    for (const auto& c : cases) {
        EXPECT_EQ(CDirectoryTools::ParentPath(c.path), c.parent) << "path " << testing::PrintToString(c.path);
        EXPECT_EQ(tools.LastComponent(c.path), c.last) << "path " << testing::PrintToString(c.path);
        // The framework's path helpers, which every layer uses, split alike.
        EXPECT_EQ(fw::Dir(c.path), c.parent) << "path " << testing::PrintToString(c.path);
        EXPECT_EQ(fw::BaseName(c.path), c.last) << "path " << testing::PrintToString(c.path);
    }
}

TEST_F(DirectoryToolsTest, CreatePathMakesEveryMissingLevel) {
    const std::wstring deepest = sandbox / L"one\\two\\three";
    EXPECT_TRUE(CDirectoryTools::CreatePath(deepest));
    EXPECT_TRUE(IsFolder(sandbox / L"one"));
    EXPECT_TRUE(IsFolder(sandbox / L"one\\two"));
    EXPECT_TRUE(IsFolder(deepest));

    // Given with a trailing backslash, the retry finds the folder it names.
    EXPECT_TRUE(CDirectoryTools::CreatePath(sandbox / L"four\\five\\"));
    EXPECT_TRUE(IsFolder(sandbox / L"four\\five"));
}

TEST_F(DirectoryToolsTest, CreatePathTakesAnExistingFileAsPresent) {
    MakeFile(sandbox / L"file.txt", "F");
    EXPECT_TRUE(CDirectoryTools::CreatePath(sandbox / L"file.txt"));
    EXPECT_FALSE(IsFolder(sandbox / L"file.txt"));
    EXPECT_EQ(ReadFileBytes(sandbox / L"file.txt"), "F");
}

// Paths that can never be made end with false instead of asking for the
// same parent again and again.
TEST_F(DirectoryToolsTest, CreatePathFailsWhereNoFolderCanBeMade) {
    MakeFile(sandbox / L"file.txt", "F");
    const std::wstring cases[] = {
        L"",
        sandbox / L"file.txt\\sub",
        sandbox / L"file.txt\\sub\\deeper",
        sandbox / L"bad|name\\sub",
        L"bad|name",
    };
    for (const std::wstring& path : cases) {
        EXPECT_FALSE(CDirectoryTools::CreatePath(path)) << "path " << testing_support::Narrow(path);
    }
    EXPECT_FALSE(PathExists(sandbox / L"file.txt\\sub"));
}

TEST_F(DirectoryToolsTest, CopyTreeCopiesEveryEntryWithItsAttributes) {
    MakeSourceTree();
    const std::wstring target = sandbox / L"missing\\parents\\target";

    EXPECT_TRUE(tools.CopyTree(Source(), target));

    const struct {
        const wchar_t* relative;
        const char* content;
        DWORD attributes;
    } files[] = {
        {L"a.dll", "A", FILE_ATTRIBUTE_ARCHIVE},
        {L"hidden.txt", "H", FILE_ATTRIBUTE_HIDDEN},
        {L"readonly.txt", "R", FILE_ATTRIBUTE_READONLY},
        {L"sub\\b.dll", "B", FILE_ATTRIBUTE_ARCHIVE},
        {L"sub\\deeper\\c.dll", "C", FILE_ATTRIBUTE_SYSTEM},
    };
    for (const auto& f : files) {
        const std::wstring copy = target + L"\\" + f.relative;
        EXPECT_EQ(ReadFileBytes(copy), f.content) << testing_support::Narrow(f.relative);
        EXPECT_NE(Attributes(copy) & f.attributes, 0u) << testing_support::Narrow(f.relative);
    }
    EXPECT_TRUE(IsFolder(target + L"\\empty"));
}

TEST_F(DirectoryToolsTest, CopyTreeOfAMissingSourceStillCreatesTheTarget) {
    const std::wstring target = sandbox / L"new\\target";
    EXPECT_TRUE(tools.CopyTree(sandbox / L"no-such-source", target));
    EXPECT_TRUE(IsFolder(target));
}

TEST_F(DirectoryToolsTest, CopyTreeFailsWhenTheTargetCannotBeCreated) {
    MakeSourceTree();
    MakeFile(sandbox / L"file.txt", "F");
    EXPECT_FALSE(tools.CopyTree(Source(), sandbox / L"file.txt\\target"));
    EXPECT_EQ(ReadFileBytes(sandbox / L"file.txt"), "F");
}

TEST_F(DirectoryToolsTest, CopyTreeOverwritesFilesAndKeepsTheTargetsOwn) {
    MakeFile(Source() + L"\\a.dll", "new");
    const std::wstring target = sandbox / L"target";
    MakeFile(target + L"\\a.dll", "old");
    MakeFile(target + L"\\extra.txt", "mine");

    EXPECT_TRUE(tools.CopyTree(Source(), target));
    EXPECT_EQ(ReadFileBytes(target + L"\\a.dll"), "new");
    EXPECT_EQ(ReadFileBytes(target + L"\\extra.txt"), "mine");
}

TEST_F(DirectoryToolsTest, CopyTreeStopsAtAReadOnlyTargetFile) {
    MakeFile(Source() + L"\\sub\\a.dll", "new");
    const std::wstring target = sandbox / L"target";
    MakeFile(target + L"\\sub\\a.dll", "old", FILE_ATTRIBUTE_READONLY);

    EXPECT_FALSE(tools.CopyTree(Source(), target));
    EXPECT_EQ(ReadFileBytes(target + L"\\sub\\a.dll"), "old");

    // The same refusal one file at a time: the system's own error.
    EXPECT_FALSE(CDirectoryTools::CopyOneFile(Source() + L"\\sub\\a.dll", target + L"\\sub\\a.dll"));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// An existing file is replaced by a new one, never written through: the
// other names of a hard link keep their content. The copy keeps the source's
// attributes and last-write time.
TEST_F(DirectoryToolsTest, CopyTreeReplacesFilesWithoutWritingThroughThem) {
    MakeFile(Source() + L"\\a.dll", "new");
    FILETIME lastWrite{0x5A5A0000, 0x01C07A00};
    {
        // Attributes and time in one call: Wine 10 clears the attributes of
        // a call that sets the times alone (SetFileTime).
        const fw::UniqueFileHandle file(::CreateFileW((Source() + L"\\a.dll").c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                                      nullptr, OPEN_EXISTING, 0, nullptr));
        FILE_BASIC_INFO facts{};
        facts.FileAttributes = FILE_ATTRIBUTE_HIDDEN;
        facts.LastWriteTime.LowPart = lastWrite.dwLowDateTime;
        facts.LastWriteTime.HighPart = static_cast<LONG>(lastWrite.dwHighDateTime);
        ASSERT_TRUE(::SetFileInformationByHandle(file.Get(), FileBasicInfo, &facts, sizeof(facts)));
    }
    const std::wstring target = sandbox / L"target";
    MakeFile(sandbox / L"other.dll", "other's");
    testing_support::MakeFolders(target);
    ASSERT_TRUE(::CreateHardLinkW((target + L"\\a.dll").c_str(), (sandbox / L"other.dll").c_str(), nullptr));

    EXPECT_TRUE(tools.CopyTree(Source(), target));
    EXPECT_EQ(ReadFileBytes(target + L"\\a.dll"), "new");
    EXPECT_EQ(ReadFileBytes(sandbox / L"other.dll"), "other's");
    EXPECT_NE(Attributes(target + L"\\a.dll") & FILE_ATTRIBUTE_HIDDEN, 0u);
    WIN32_FILE_ATTRIBUTE_DATA copy{};
    ASSERT_TRUE(::GetFileAttributesExW((target + L"\\a.dll").c_str(), GetFileExInfoStandard, &copy));
    EXPECT_EQ(::CompareFileTime(&copy.ftLastWriteTime, &lastWrite), 0);
}

TEST_F(DirectoryToolsTest, CopyTreeLogsOneLinePerDirectoryWithTheTargetAsGiven) {
    MakeFile(Source() + L"\\a.dll", "A");
    MakeFile(Source() + L"\\sub\\b.dll", "B");
    // A line folder ends with a backslash: the joined paths double it.
    const std::wstring target = sandbox / L"line\\";
    ASSERT_TRUE(theLog.OpenLog());

    EXPECT_TRUE(tools.CopyTree(Source(), target));
    theLog.CloseLog();

    const std::string source = testing_support::Narrow(Source());
    const std::string to = testing_support::Narrow(target);
    const std::vector<std::string> expected = {
        "Copying " + source + " in " + to + " ...",
        "Copying " + source + "\\sub in " + to + "\\sub ...",
    };
    EXPECT_EQ(LogLines(), expected);
    EXPECT_EQ(ReadFileBytes(sandbox / L"line\\a.dll"), "A");
    EXPECT_EQ(ReadFileBytes(sandbox / L"line\\sub\\b.dll"), "B");
}

// Where the copy stops, it tells what failed, on which path, and why.
TEST_F(DirectoryToolsTest, CopyTreeTellsWhereItStopped) {
    const std::wstring target = sandbox / L"target";
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::wstring link;  // fed to the walk as a link; empty: none
        std::wstring to;
        std::wstring line;
    } cases[] = {
        {"read-only target file", [&] { MakeFile(target + L"\\sub\\a.dll", "old", FILE_ATTRIBUTE_READONLY); }, L"",
         target, L"Failed: copy " + Source() + L"\\sub\\a.dll: error 5."},
        {"hidden target file", [&] { MakeFile(target + L"\\sub\\a.dll", "old", FILE_ATTRIBUTE_HIDDEN); }, L"",
         target, L"Failed: copy " + Source() + L"\\sub\\a.dll: error 5."},
        {"target below a file", [&] { MakeFile(sandbox / L"file.txt", "F"); }, L"", sandbox / L"file.txt\\target",
         L"Failed: create folder " + (sandbox / L"file.txt\\target") + L": error 3."},
        {"link in the source", [] {}, Source() + L"\\sub", target,
         L"Failed: copy link " + Source() + L"\\sub: error 4395."},
    };
    for (const auto& c : cases) {
        RemoveTreeForce(target);
        RemoveTreeForce(sandbox / L"file.txt");
        MakeFile(Source() + L"\\sub\\a.dll", "new");
        c.prepare();
        const testing_support::LinkMarkingListing listing({c.link});
        fw::CFailure failure;
        EXPECT_FALSE(tools.CopyTree(Source(), c.to, failure)) << c.name;
        EXPECT_EQ(fw::FailureLine(failure), c.line) << c.name;
        ::SetFileAttributesW((target + L"\\sub\\a.dll").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The walks trace through whatever sink is installed; the application's log
// is only the one it installs.
TEST_F(DirectoryToolsTest, CopyTracesToTheInstalledSink) {
    struct Recorder : fw::ITraceSink {
        void TraceLine(const std::wstring& line) override { lines.push_back(line); }
        std::vector<std::wstring> lines;
    } recorder;
    MakeFile(Source() + L"\\a.dll", "A");
    fw::SetTraceSink(&recorder);
    const bool copied = tools.CopyTree(Source(), sandbox / L"target");
    fw::SetTraceSink(&theLog);
    EXPECT_TRUE(copied);
    EXPECT_EQ(recorder.lines,
              std::vector<std::wstring>{L"Copying " + Source() + L" in " + (sandbox / L"target") + L" ..."});
}

TEST_F(DirectoryToolsTest, DeleteTreeRemovesEverythingBelowWhateverItsAttributes) {
    MakeFile(Source() + L"\\hidden.txt", "H", FILE_ATTRIBUTE_HIDDEN);
    MakeFile(Source() + L"\\sub\\system.dll", "S", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
    testing_support::MakeFolders(Source() + L"\\empty");

    EXPECT_TRUE(tools.DeleteTree(Source()));
    EXPECT_FALSE(PathExists(Source()));

    EXPECT_FALSE(tools.DeleteTree(Source()));
}

TEST_F(DirectoryToolsTest, DeleteTreeStopsAtAReadOnlyFileUntilTheTreeIsArchived) {
    MakeFile(Source() + L"\\sub\\readonly.txt", "R", FILE_ATTRIBUTE_READONLY);

    EXPECT_FALSE(tools.DeleteTree(Source()));
    EXPECT_EQ(ReadFileBytes(Source() + L"\\sub\\readonly.txt"), "R");

    CDirectoryTools::ArchiveTree(Source());
    EXPECT_TRUE(tools.DeleteTree(Source()));
    EXPECT_FALSE(PathExists(Source()));
}

// A file with another name is left as it is: attributes belong to the file,
// and that name may lie anywhere.
TEST_F(DirectoryToolsTest, ArchiveTreeLeavesAFileWithAnotherNameAsItIs) {
    MakeFile(Source() + L"\\own.dll", "O", FILE_ATTRIBUTE_READONLY);
    MakeFile(sandbox / L"elsewhere.dll", "E", FILE_ATTRIBUTE_READONLY);
    const DWORD before = Attributes(sandbox / L"elsewhere.dll");
    ASSERT_TRUE(::CreateHardLinkW((Source() + L"\\link.dll").c_str(), (sandbox / L"elsewhere.dll").c_str(), nullptr));

    CDirectoryTools::ArchiveTree(Source());

    EXPECT_EQ(Attributes(Source() + L"\\own.dll"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(Attributes(sandbox / L"elsewhere.dll"), before);
}

TEST_F(DirectoryToolsTest, ArchiveTreeLeavesEveryFileArchiveOnlyAndFoldersAsTheyWere) {
    MakeSourceTree();
    MakeFile(Source() + L"\\sub\\deeper\\all.txt", "X",
             FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    ::SetFileAttributesW((Source() + L"\\sub").c_str(), FILE_ATTRIBUTE_HIDDEN);
    const DWORD subAttributes = Attributes(Source() + L"\\sub");
    const DWORD emptyAttributes = Attributes(Source() + L"\\empty");

    CDirectoryTools::ArchiveTree(Source());

    for (const wchar_t* relative : {L"a.dll", L"hidden.txt", L"readonly.txt", L"sub\\b.dll", L"sub\\deeper\\c.dll",
                                    L"sub\\deeper\\all.txt"}) {
        EXPECT_EQ(Attributes(Source() + L"\\" + relative), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE))
            << testing_support::Narrow(relative);
    }
    EXPECT_EQ(Attributes(Source() + L"\\sub"), subAttributes);
    EXPECT_EQ(Attributes(Source() + L"\\empty"), emptyAttributes);

    CDirectoryTools::ArchiveTree(sandbox / L"no-such-folder");
}

// Links, fed through the listing as Wine cannot make them: source\link (a
// folder link over a real folder holding a read-only target.dll), or the
// source itself. No operation looks into a link or changes what it points to.
struct LinkCase {
    const char* name;
    const wchar_t* link;  // below the source; empty: the source itself
};
const LinkCase kLinkCases[] = {{"folder link", L"\\link"}, {"source itself", L""}};

TEST_F(DirectoryToolsTest, LinksAreNeverLookedIntoNorTheirTargetsChanged) {
    for (const LinkCase& c : kLinkCases) {
        RemoveTreeForce(Source());
        RemoveTreeForce(sandbox / L"target");
        MakeFile(Source() + L"\\link\\target.dll", "T", FILE_ATTRIBUTE_READONLY);
        const std::wstring link = Source() + c.link;
        const testing_support::LinkMarkingListing listing({link});

        EXPECT_FALSE(tools.CopyTree(Source(), sandbox / L"target")) << c.name << ": a link is not copied";
        EXPECT_FALSE(PathExists(sandbox / L"target\\link\\target.dll")) << c.name;
        const DWORD before = Attributes(Source() + L"\\link\\target.dll");
        CDirectoryTools::ArchiveTree(Source());
        EXPECT_EQ(Attributes(Source() + L"\\link\\target.dll"), before) << c.name;
        // The link is removed as itself: the real folder standing in for it is
        // not empty, so its removal fails and what it holds stays.
        EXPECT_FALSE(tools.DeleteTree(Source())) << c.name;
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY)) << c.name;
        EXPECT_EQ(ReadFileBytes(Source() + L"\\link\\target.dll"), "T") << c.name;
        EXPECT_FALSE(listing.WasListed(link)) << c.name;
    }
}

TEST_F(DirectoryToolsTest, DeleteTreeRemovesLinksAsThemselves) {
    MakeFile(Source() + L"\\a.dll", "A");
    testing_support::MakeFolders(Source() + L"\\folderlink");
    MakeFile(Source() + L"\\filelink", "F");
    const testing_support::LinkMarkingListing listing({Source() + L"\\folderlink", Source() + L"\\filelink"});

    EXPECT_TRUE(tools.DeleteTree(Source()));
    EXPECT_FALSE(PathExists(Source()));
    EXPECT_FALSE(listing.WasListed(Source() + L"\\folderlink"));
}

// Stands in for the listing: the system's, but the given paths are reported
// as plain folders, as a listing made before someone put a link there would.
class LinkHidingListing : public fw::IDirectoryListing {
public:
    explicit LinkHidingListing(std::vector<std::wstring> hidden) : m_hidden(std::move(hidden)) {
        fw::SetDirectoryListing(this);
    }
    ~LinkHidingListing() override { fw::SetDirectoryListing(nullptr); }

    bool ForEachEntry(const fw::CHeldFolder& folder, const Visitor& visit) override {
        return fw::SystemDirectoryListing().ForEachEntry(folder, [&](const fw::CDirectoryEntry& entry) {
            return visit(fw::CDirectoryEntry{entry.name, Hide(folder.PathOf(entry.name), entry.attributes)});
        });
    }
    DWORD Attributes(const std::wstring& path) override {
        return Hide(path, fw::SystemDirectoryListing().Attributes(path));
    }

private:
    DWORD Hide(const std::wstring& path, DWORD attributes) const {
        const bool hidden = std::find(m_hidden.begin(), m_hidden.end(), path) != m_hidden.end();
        return hidden && attributes != INVALID_FILE_ATTRIBUTES ? attributes & ~FILE_ATTRIBUTE_REPARSE_POINT
                                                               : attributes;
    }

    std::vector<std::wstring> m_hidden;
};

// A link put in place of a folder after the listing saw a folder there:
// the listing says plain folder, the link's handle (as Windows tells it, fed
// here for Wine) says reparse point. No walk goes through it: nothing
// outside the tree is copied, re-attributed or deleted.
TEST_F(DirectoryToolsTest, NoWalkGoesThroughALinkItsListingMissed) {
    const std::wstring outside = sandbox / L"outside";
    MakeFile(outside + L"\\victim.dll", "V", FILE_ATTRIBUTE_READONLY);
    MakeFile(outside + L"\\plain.dll", "P");
    const DWORD victimAttributes = Attributes(outside + L"\\victim.dll");
    const std::wstring link = Source() + L"\\sub";
    testing_support::MakeFolders(Source());
    ASSERT_TRUE(testing_support::MakeUnixDirectoryLink(link, outside));
    const LinkHidingListing listing({link});
    testing_support::ReportingHandleFacts facts;
    ASSERT_TRUE(facts.Report(outside, FILE_ATTRIBUTE_REPARSE_POINT));
    const std::wstring target = sandbox / L"target";
    const struct {
        const char* name;
        std::function<void()> walk;
    } cases[] = {
        {"copy", [&] { tools.CopyTree(Source(), target); }},
        {"archive", [&] { CDirectoryTools::ArchiveTree(Source()); }},
        {"delete", [&] { tools.DeleteTree(Source()); }},
        {"remove", [&] { CDirectoryTools::RemovePath(Source()); }},
    };
    for (const auto& c : cases) {
        MakeFile(Source() + L"\\own.dll", "O");
        c.walk();
        EXPECT_EQ(ReadFileBytes(outside + L"\\victim.dll"), "V") << c.name;
        EXPECT_EQ(ReadFileBytes(outside + L"\\plain.dll"), "P") << c.name;
        EXPECT_EQ(Attributes(outside + L"\\victim.dll"), victimAttributes) << c.name;
        EXPECT_FALSE(PathExists(target + L"\\sub\\plain.dll")) << c.name;
    }
    EXPECT_TRUE(testing_support::RemoveUnixLink(link));
}

TEST_F(DirectoryToolsTest, RemovePathClearsWhateverStandsThere) {
    const std::wstring path = sandbox / L"staging";
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"nothing", [] {}},
        {"a read-only file", [&] { MakeFile(path, "F", FILE_ATTRIBUTE_READONLY); }},
        {"a tree with read-only and hidden files",
         [&] {
             MakeFile(path + L"\\sub\\r.dll", "R", FILE_ATTRIBUTE_READONLY);
             MakeFile(path + L"\\h.dll", "H", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
         }},
    };
    for (const auto& c : cases) {
        c.make();
        EXPECT_TRUE(CDirectoryTools::RemovePath(path)) << c.name;
        EXPECT_FALSE(PathExists(path)) << c.name;
    }
}

// A folder that someone else made may hold hard links to files anywhere:
// their names go (when they can), but the files they share keep their
// attributes and content. A read-only one cannot go without changing the
// shared file, so the folder stays.
TEST_F(DirectoryToolsTest, RemovePathChangesNoFileThroughAHardLink) {
    const struct {
        const char* name;
        DWORD attributes;
        bool removed;
    } cases[] = {
        {"a hard link to a plain file", FILE_ATTRIBUTE_NORMAL, true},
        {"a hard link to a hidden system file", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
        {"a hard link to a read-only file", FILE_ATTRIBUTE_READONLY, false},
    };
    for (const auto& c : cases) {
        const std::wstring path = sandbox / L"staging";
        const std::wstring elsewhere = sandbox / L"elsewhere.dll";
        MakeFile(elsewhere, "E", c.attributes);
        const DWORD before = Attributes(elsewhere);
        MakeFile(path + L"\\own.dll", "O", FILE_ATTRIBUTE_READONLY);
        ASSERT_TRUE(::CreateHardLinkW((path + L"\\link.dll").c_str(), elsewhere.c_str(), nullptr)) << c.name;

        EXPECT_EQ(CDirectoryTools::RemovePath(path), c.removed) << c.name;
        EXPECT_EQ(PathExists(path), !c.removed) << c.name;
        EXPECT_EQ(Attributes(elsewhere), before) << c.name;
        EXPECT_EQ(ReadFileBytes(elsewhere), "E") << c.name;
        RemoveTreeForce(path);
        RemoveTreeForce(elsewhere);
    }
}

// A link standing there is removed as itself: what it points to keeps its
// content and attributes (the real folder standing in for the link is not
// empty, so here its removal fails).
TEST_F(DirectoryToolsTest, RemovePathLeavesALinksTargetAlone) {
    const std::wstring link = sandbox / L"staging";
    MakeFile(link + L"\\target.dll", "T", FILE_ATTRIBUTE_READONLY);
    const DWORD before = Attributes(link + L"\\target.dll");
    const testing_support::LinkMarkingListing listing({link});

    EXPECT_FALSE(CDirectoryTools::RemovePath(link));
    EXPECT_EQ(ReadFileBytes(link + L"\\target.dll"), "T");
    EXPECT_EQ(Attributes(link + L"\\target.dll"), before);
    EXPECT_FALSE(listing.WasListed(link));
}

// A folder that appears between the removal and the creation is not reused.
TEST_F(DirectoryToolsTest, CreateFreshFolderFailsWhereAnythingStands) {
    const fw::CSecurityDescriptor security =
        fw::CSecurityDescriptor::FromSddl(L"O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
    const std::wstring path = sandbox / L"fresh";
    testing_support::MakeFolders(sandbox.Path());
    EXPECT_TRUE(CDirectoryTools::CreateFreshFolder(path, security));
    EXPECT_TRUE(IsFolder(path));
    for (const std::wstring& taken : {path, sandbox / L"file.txt"}) {
        MakeFile(sandbox / L"file.txt", "F");
        EXPECT_FALSE(CDirectoryTools::CreateFreshFolder(taken, security)) << testing_support::Narrow(taken);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << testing_support::Narrow(taken);
    }
    EXPECT_FALSE(CDirectoryTools::CreateFreshFolder(sandbox / L"other", fw::CSecurityDescriptor()));
    EXPECT_FALSE(PathExists(sandbox / L"other"));
}

// Every allocation of the walk is made to fail in turn: each answer is false
// (nothing escapes), every search is closed again, and the run that meets no
// failure completes the job.
TEST_F(DirectoryToolsTest, FailuresThrownDuringTheWalkAnswerFalseWithTheSearchesClosed) {
    MakeSourceTree();
    const std::wstring source = Source();
    const std::wstring target = sandbox / L"target";
    ASSERT_TRUE(theLog.OpenLog());
    // The system's own first-use handles (of the copy, of the first thrown
    // exception) settle before counting.
    ASSERT_TRUE(tools.CopyTree(source, target));
    {
        AllocationFailure failure(1);
        EXPECT_FALSE(tools.CopyTree(source, target));
    }
    const size_t handles = testing_support::CountOwnHandles();
    ASSERT_GT(handles, 0u);

    bool copied = false;
    for (long nth = 1; nth < 5000 && !copied; ++nth) {
        RemoveTreeForce(target);
        bool result = false;
        bool thrown = false;
        {
            AllocationFailure failure(nth);
            result = tools.CopyTree(source, target);
            thrown = failure.Thrown();
        }
        ASSERT_EQ(testing_support::CountOwnHandles(), handles) << "copy, allocation " << nth;
        ASSERT_EQ(result, !thrown) << "copy, allocation " << nth;
        copied = result;
    }
    EXPECT_TRUE(copied);

    bool deleted = false;
    for (long nth = 1; nth < 5000 && !deleted; ++nth) {
        RemoveTreeForce(target);
        ASSERT_TRUE(tools.CopyTree(source, target));
        CDirectoryTools::ArchiveTree(target);
        bool result = false;
        bool thrown = false;
        {
            AllocationFailure failure(nth);
            result = tools.DeleteTree(target);
            thrown = failure.Thrown();
        }
        ASSERT_EQ(testing_support::CountOwnHandles(), handles) << "delete, allocation " << nth;
        ASSERT_EQ(result, !thrown) << "delete, allocation " << nth;
        deleted = result;
    }
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(PathExists(target));
}

}  // namespace

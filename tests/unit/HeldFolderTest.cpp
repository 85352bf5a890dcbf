#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/HeldFolder.h"

using testing_support::Narrow;
using testing_support::WriteFileBytes;

namespace {

constexpr wchar_t kTrustedInstallerOwner[] =
    L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

class HeldFolderTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::wstring& link : m_unixLinks) testing_support::RemoveUnixLink(link);
    }
    // A directory link made from the Unix side, removed as itself afterwards.
    bool MakeLink(const std::wstring& link, const std::wstring& target) {
        m_unixLinks.push_back(link);
        return testing_support::MakeUnixDirectoryLink(link, target);
    }

    testing_support::SandboxFolder m_sandbox{L"HeldFolder"};
    std::vector<std::wstring> m_unixLinks;
};

// Held, the folder keeps its name: nobody renames or removes it meanwhile.
TEST_F(HeldFolderTest, NobodyCanRenameOrRemoveAHeldFolder) {
    const std::wstring folder = m_sandbox / L"held";
    testing_support::MakeFolders(folder);
    {
        const fw::CHeldFolder held = fw::CHeldFolder::Itself(folder);
        ASSERT_TRUE(held.IsHeld());
        EXPECT_FALSE(::MoveFileW(folder.c_str(), (m_sandbox / L"moved").c_str()));
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(::RemoveDirectoryW(folder.c_str()));
    }
    EXPECT_TRUE(::MoveFileW(folder.c_str(), (m_sandbox / L"moved").c_str()));
}

// A link is refused whichever way it shows: by its handle (as Windows tells
// it, fed here) or by its name (as Wine tells a Unix link). The caller's
// trusted starting point is taken as it stands.
TEST_F(HeldFolderTest, RefusesAFolderThatIsALink) {
    const std::wstring plain = m_sandbox / L"plain";
    const std::wstring reported = m_sandbox / L"reported";
    const std::wstring unixLink = m_sandbox / L"unix-link";
    testing_support::MakeFolders(plain);
    testing_support::MakeFolders(reported);
    WriteFileBytes(m_sandbox / L"file.txt", "F");
    ASSERT_TRUE(MakeLink(unixLink, plain));
    testing_support::ReportingHandleFacts facts;
    ASSERT_TRUE(facts.Report(reported, FILE_ATTRIBUTE_REPARSE_POINT));
    const fw::CHeldFolder sandbox = fw::CHeldFolder::Itself(m_sandbox.Path());
    ASSERT_TRUE(sandbox.IsHeld());

    const struct {
        const char* name;
        fw::CHeldFolder folder;
        DWORD error;  // 0: held
    } cases[] = {
        {"plain folder", fw::CHeldFolder::Itself(plain), 0},
        {"plain folder inside a held one", sandbox.Folder(L"plain", std::nullopt), 0},
        {"link by its handle", fw::CHeldFolder::Itself(reported), fw::kLinkMet},
        {"link by its handle, inside a held folder", sandbox.Folder(L"reported", std::nullopt), fw::kLinkMet},
        {"link by its name", fw::CHeldFolder::Itself(unixLink), fw::kLinkMet},
        {"link by its listing", sandbox.Folder(L"plain", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
         fw::kLinkMet},
        {"trusted starting point", fw::CHeldFolder::Following(reported), 0},
        {"a file", fw::CHeldFolder::Itself(m_sandbox / L"file.txt"), ERROR_DIRECTORY},
        {"nothing", fw::CHeldFolder::Itself(m_sandbox / L"missing"), ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.folder.IsHeld(), c.error == 0) << c.name;
        EXPECT_EQ(c.folder.Error(), c.error) << c.name;
    }
}

// The security of a link that only the system can change: SYSTEM and
// Administrators may do anything, users read; an entry that only passes on
// to what is made inside does not apply to the link itself.
constexpr wchar_t kSystemOnlyDacl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;FA;;;BU)";

std::wstring SystemOnly(const std::wstring& owner) { return owner + kSystemOnlyDacl; }

// A link that the system owns but whose DACL grants users `rights` as well.
std::wstring UsersMay(ACCESS_MASK rights) {
    std::wostringstream entry;
    entry << L"(A;;0x" << std::hex << rights << L";;;BU)";
    return SystemOnly(L"O:BA") + entry.str();
}

// Below the root, a link on the way is followed only when nobody but SYSTEM,
// Administrators or TrustedInstaller can have made or changed it: one of
// them owns it and its DACL lets nobody else change it. Anything else, a
// Unix link among them (Wine reads its owner back as the Wine user), stops
// the hold. A link followed is held without write sharing meanwhile, and
// what it points to (read from the link, fed here) is where the folders are
// made.
TEST_F(HeldFolderTest, APathFollowsOnlyLinksThatOnlyTheSystemCanChange) {
    const std::wstring root = m_sandbox / L"root";
    const std::wstring line = root + L"\\car\\misc\\setuplauncher\\";
    const std::wstring elsewhere = m_sandbox / L"elsewhere";
    testing_support::MakeFolders(elsewhere + L"\\misc");
    struct Case {
        std::string name;
        std::wstring security;  // of the link fed at root\car; empty: a Unix link there
        fw::CHeldPath::Outcome outcome;
    };
    std::vector<Case> cases = {
        {"SYSTEM's link", SystemOnly(L"O:SY"), fw::CHeldPath::Outcome::Held},
        {"Administrators' link", SystemOnly(L"O:BA"), fw::CHeldPath::Outcome::Held},
        {"TrustedInstaller's link", SystemOnly(kTrustedInstallerOwner), fw::CHeldPath::Outcome::Held},
        {"another user's link", SystemOnly(L"O:S-1-5-21-1-2-3-1001"), fw::CHeldPath::Outcome::Refused},
        {"Administrators' link without a DACL", L"O:BA", fw::CHeldPath::Outcome::Refused},
        {"Administrators' link that Authenticated Users may modify", SystemOnly(L"O:BA") + L"(A;ID;0x1301bf;;;AU)",
         fw::CHeldPath::Outcome::Refused},
    };
    const ACCESS_MASK changeRights[] = {FILE_WRITE_DATA, FILE_WRITE_ATTRIBUTES, FILE_WRITE_EA, DELETE,
                                        WRITE_DAC,       WRITE_OWNER,           GENERIC_WRITE, GENERIC_ALL};
    for (const ACCESS_MASK right : changeRights) {
        cases.push_back({"users granted " + std::to_string(right), UsersMay(right), fw::CHeldPath::Outcome::Refused});
    }
    // The Unix link comes last: it stays until the test ends.
    cases.push_back({"a Unix link", L"", fw::CHeldPath::Outcome::Refused});
    for (const Case& c : cases) {
        testing_support::RemoveTreeForce(root + L"\\car");
        testing_support::RemoveTreeForce(elsewhere + L"\\misc\\setuplauncher");
        testing_support::MakeFolders(root + L"\\car\\misc");
        testing_support::ReportingHandleFacts facts;
        if (!c.security.empty()) {
            ASSERT_TRUE(facts.Report(root + L"\\car", FILE_ATTRIBUTE_REPARSE_POINT, c.security.c_str(),
                                     elsewhere.c_str()))
                << c.name;
        } else {
            testing_support::RemoveTreeForce(root + L"\\car");
            ASSERT_TRUE(MakeLink(root + L"\\car", elsewhere)) << c.name;
        }
        fw::CHeldPath held;
        EXPECT_EQ(held.Hold(root, line, true), c.outcome) << c.name;
        if (c.outcome == fw::CHeldPath::Outcome::Held) {
            EXPECT_TRUE(held.Innermost().IsHeld()) << c.name;
            EXPECT_EQ(Narrow(held.Innermost().Path()), Narrow(line)) << c.name;
            EXPECT_TRUE(testing_support::PathExists(elsewhere + L"\\misc\\setuplauncher")) << c.name;
            EXPECT_FALSE(testing_support::PathExists(root + L"\\car\\misc\\setuplauncher")) << c.name;
            const fw::UniqueFileHandle writer(::CreateFileW((root + L"\\car").c_str(), FILE_WRITE_DATA,
                                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            EXPECT_FALSE(writer.IsValid()) << c.name << ": the link followed can be written meanwhile";
        } else {
            EXPECT_EQ(Narrow(held.StoppedAt()), Narrow(root + L"\\car")) << c.name;
            EXPECT_FALSE(held.Innermost().IsHeld()) << c.name;
            EXPECT_FALSE(testing_support::PathExists(elsewhere + L"\\misc\\setuplauncher")) << c.name;
        }
    }
}

// The root that the caller names and the folders on the way to it are held
// by the same rule, and so is the path to a link's target: a link on it that
// the rule refuses stops the hold; links that only point at each other end.
TEST_F(HeldFolderTest, TheRootAndEveryLinksTargetAreReachedByTheSameRule) {
    const std::wstring real = m_sandbox / L"real";
    const std::wstring elsewhere = m_sandbox / L"elsewhere";
    testing_support::MakeFolders(real + L"\\place\\car");
    testing_support::MakeFolders(elsewhere + L"\\car");
    testing_support::MakeFolders(m_sandbox / L"above\\root\\car");
    testing_support::MakeFolders(m_sandbox / L"root\\car");
    testing_support::MakeFolders(m_sandbox / L"second");
    testing_support::MakeFolders(m_sandbox / L"far\\car");
    ASSERT_TRUE(MakeLink(m_sandbox / L"unix-root", real));
    ASSERT_TRUE(MakeLink(m_sandbox / L"hop", real));
    const std::wstring systemOnly = SystemOnly(L"O:SY");
    const std::wstring link = m_sandbox / L"root\\car";
    const struct {
        const char* name;
        const wchar_t* root;     // below the sandbox
        const wchar_t* fedLink;  // below the sandbox, a link fed with `target`
        std::wstring security;
        std::wstring target;
        fw::CHeldPath::Outcome outcome;
        const wchar_t* stoppedAt;  // below the sandbox; with Held, the folder that got "misc"
    } cases[] = {
        {"the root a Unix link", L"unix-root\\place", nullptr, L"", L"", fw::CHeldPath::Outcome::Refused,
         L"unix-root"},
        {"a folder above the root a user's link", L"above\\root", nullptr, L"", L"", fw::CHeldPath::Outcome::Refused,
         L"above"},
        {"a target behind a Unix link", L"root", L"root\\car", systemOnly, m_sandbox / L"hop\\place\\car",
         fw::CHeldPath::Outcome::Refused, L"hop"},
        {"a target behind a user's link", L"root", L"root\\car", systemOnly, m_sandbox / L"above\\root\\car",
         fw::CHeldPath::Outcome::Refused, L"above"},
        {"a target behind a system link", L"root", L"root\\car", systemOnly, m_sandbox / L"second\\car",
         fw::CHeldPath::Outcome::Held, L"far\\car"},
        {"a target written relative to the link", L"root", L"root\\car", systemOnly, L"..\\elsewhere\\car",
         fw::CHeldPath::Outcome::Held, L"elsewhere\\car"},
        {"a link pointing at itself", L"root", L"root\\car", systemOnly, link, fw::CHeldPath::Outcome::Failed,
         L"root\\car"},
    };
    for (const auto& c : cases) {
        testing_support::ReportingHandleFacts facts;
        // "above" is another user's link wherever it is met, "second" the system's to "far".
        ASSERT_TRUE(facts.Report(m_sandbox / L"above", FILE_ATTRIBUTE_REPARSE_POINT,
                                 SystemOnly(L"O:S-1-5-21-1-2-3-1001").c_str(), real.c_str()));
        ASSERT_TRUE(facts.Report(m_sandbox / L"second", FILE_ATTRIBUTE_REPARSE_POINT, systemOnly.c_str(),
                                 (m_sandbox / L"far").c_str()));
        if (c.fedLink) {
            ASSERT_TRUE(facts.Report(m_sandbox / c.fedLink, FILE_ATTRIBUTE_REPARSE_POINT, c.security.c_str(),
                                     c.target.c_str()))
                << c.name;
        }
        const std::wstring root = m_sandbox / c.root;
        fw::CHeldPath held;
        EXPECT_EQ(held.Hold(root, root + L"\\car\\misc", true), c.outcome) << c.name;
        if (c.outcome == fw::CHeldPath::Outcome::Held) {
            EXPECT_TRUE(testing_support::PathExists(m_sandbox / c.stoppedAt + L"\\misc")) << c.name;
        } else {
            EXPECT_EQ(Narrow(held.StoppedAt()), Narrow(m_sandbox / c.stoppedAt)) << c.name;
        }
        if (c.outcome == fw::CHeldPath::Outcome::Failed) {
            EXPECT_EQ(held.Error(), static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME)) << c.name;
        }
    }
    EXPECT_FALSE(testing_support::PathExists(real + L"\\place\\car\\misc")) << "made behind a refused link";
}

// Without making anything, a hold stops at the first folder that is not
// there and names it; what lies behind another's link is not there either.
TEST_F(HeldFolderTest, EntriesBelowTheRootAreSeenOnlyThroughHeldFolders) {
    const std::wstring root = m_sandbox / L"root";
    WriteFileBytes(root + L"\\car\\wizard\\ConfigurationWizard.xml", "<root/>");
    WriteFileBytes(m_sandbox / L"elsewhere\\CommonConfig.xml", "<root/>");
    testing_support::MakeFolders(root + L"\\folder\\CommonConfig.xml");
    ASSERT_TRUE(MakeLink(root + L"\\common", m_sandbox / L"elsewhere"));

    EXPECT_TRUE(fw::EntryExistsBelow(root, root + L"\\car\\wizard\\ConfigurationWizard.xml"));
    EXPECT_TRUE(fw::EntryExistsBelow(root, root + L"\\folder\\CommonConfig.xml")) << "a folder counts";
    EXPECT_FALSE(fw::EntryExistsBelow(root, root + L"\\common\\CommonConfig.xml")) << "behind a Unix link";
    EXPECT_FALSE(fw::EntryExistsBelow(root, root + L"\\truck\\wizard\\ConfigurationWizard.xml"));
    // A file that is a link (fed) counts as what it points to, where the rule lets it be followed.
    const struct {
        const wchar_t* name;
        std::wstring security;
        const wchar_t* target;  // below the sandbox
        bool exists;
    } fileLinks[] = {
        {L"system.xml", SystemOnly(L"O:SY"), L"elsewhere\\CommonConfig.xml", true},
        {L"nothing.xml", SystemOnly(L"O:SY"), L"elsewhere\\missing.xml", false},
        {L"writable.xml", UsersMay(FILE_WRITE_DATA), L"elsewhere\\CommonConfig.xml", false},
    };
    testing_support::ReportingHandleFacts facts;
    for (const auto& link : fileLinks) {
        const std::wstring path = root + L"\\links\\" + link.name;
        WriteFileBytes(path, "link");
        ASSERT_TRUE(facts.Report(path, FILE_ATTRIBUTE_REPARSE_POINT, link.security.c_str(),
                                 (m_sandbox / link.target).c_str()));
        EXPECT_EQ(fw::EntryExistsBelow(root, path), link.exists) << Narrow(link.name);
    }
    // A folder given by its path is listed as itself: a link lists nothing.
    for (const auto& listing : {std::make_pair(L"car", 1), std::make_pair(L"common", 0)}) {
        int entries = 0;
        fw::DirectoryListing().ForEachEntry(root + L"\\" + listing.first, [&](const fw::CDirectoryEntry&) {
            ++entries;
            return true;
        });
        EXPECT_EQ(entries, listing.second) << Narrow(listing.first);
    }

    fw::CHeldPath held;
    EXPECT_EQ(held.Hold(root, root + L"\\truck\\misc"), fw::CHeldPath::Outcome::Failed);
    EXPECT_EQ(Narrow(held.StoppedAt()), Narrow(root + L"\\truck"));
    EXPECT_EQ(held.Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(testing_support::PathExists(root + L"\\truck"));
}

}  // namespace

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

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

// Below the trusted root, a link on the way is followed only when SYSTEM,
// Administrators or TrustedInstaller owns it; anyone else's, a Unix link
// among them (Wine reads its owner back as the Wine user), stops the hold.
TEST_F(HeldFolderTest, APathFollowsOnlyLinksTheSystemOwns) {
    const std::wstring root = m_sandbox / L"root";
    const std::wstring line = root + L"\\car\\misc\\setuplauncher\\";
    testing_support::MakeFolders(root + L"\\car\\misc");
    testing_support::MakeFolders(m_sandbox / L"elsewhere\\misc");
    const struct {
        const char* name;
        const wchar_t* owner;  // of the link fed at root\car; null: a Unix link there
        fw::CHeldPath::Outcome outcome;
    } cases[] = {
        {"SYSTEM's link", L"O:SY", fw::CHeldPath::Outcome::Held},
        {"Administrators' link", L"O:BA", fw::CHeldPath::Outcome::Held},
        {"TrustedInstaller's link", kTrustedInstallerOwner, fw::CHeldPath::Outcome::Held},
        {"another user's link", L"O:S-1-5-21-1-2-3-1001", fw::CHeldPath::Outcome::Refused},
        {"a Unix link", nullptr, fw::CHeldPath::Outcome::Refused},
    };
    // The Unix link comes last: it stays until the test ends.
    for (const auto& c : cases) {
        testing_support::RemoveTreeForce(root + L"\\car");
        testing_support::MakeFolders(root + L"\\car\\misc");
        testing_support::ReportingHandleFacts facts;
        if (c.owner) {
            ASSERT_TRUE(facts.Report(root + L"\\car", FILE_ATTRIBUTE_REPARSE_POINT, c.owner)) << c.name;
        } else {
            testing_support::RemoveTreeForce(root + L"\\car");
            ASSERT_TRUE(MakeLink(root + L"\\car", m_sandbox / L"elsewhere")) << c.name;
        }
        fw::CHeldPath held;
        EXPECT_EQ(held.Hold(root, line, true), c.outcome) << c.name;
        if (c.outcome == fw::CHeldPath::Outcome::Held) {
            EXPECT_TRUE(held.Innermost().IsHeld()) << c.name;
            EXPECT_EQ(Narrow(held.Innermost().Path()), Narrow(line)) << c.name;
            EXPECT_TRUE(testing_support::PathExists(root + L"\\car\\misc\\setuplauncher")) << c.name;
        } else {
            EXPECT_EQ(Narrow(held.StoppedAt()), Narrow(root + L"\\car")) << c.name;
            EXPECT_FALSE(testing_support::PathExists(m_sandbox / L"elsewhere\\misc\\setuplauncher")) << c.name;
        }
    }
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

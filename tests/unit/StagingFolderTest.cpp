/*
 * Tests for how the staging folder is secured and checked before its contents are trusted.
 * ProtectedFolderSecurity builds the descriptor the folder is created with, and SecurityRefusal
 * judges a descriptor built from SDDL against the running user's SID. MakeFreshProtectedFolder
 * clears whatever stood at the path, and StagedFolderRefusal then walks the folder. An empty
 * refusal text means the folder is accepted; any other text names the reason, often with the
 * offending path. Each fixture test works inside its own sandbox folder.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "environment/StagingFolder.h"
#include "framework/Handles.h"
#include "fsutil/DirectoryTools.h"

using testing_support::Narrow;
using testing_support::PathExists;
using testing_support::WriteFileBytes;

namespace {

std::wstring SidText(PSID sid) {
    fw::UniqueLocalMemory text;
    LPWSTR converted = nullptr;
    if (!sid || !::ConvertSidToStringSidW(sid, &converted)) return L"<none>";
    // The converted text is owned from here on and released when the function returns, after the
    // return value has taken a copy.
    text.Reset(converted);
    return converted;
}

// Empty when the running user's SID cannot be read; the caller asserts it is not empty before
// building SDDL with it.
std::wstring RunningUserSidText() {
    std::vector<BYTE> user = fw::CurrentUserSid();
    return user.empty() ? std::wstring() : SidText(user.data());
}

// What CreateDirectoryW gets for a staging folder, before it gets it.
TEST(StagingFolderSecurity, ProtectedFolderSecurityLetsSystemAndAdministratorsAloneIn) {
    const fw::CSecurityDescriptor security = staging::ProtectedFolderSecurity();
    ASSERT_TRUE(security.IsValid());
    EXPECT_TRUE(fw::IsWellKnownSid(security.Owner(), WinBuiltinAdministratorsSid)) << Narrow(SidText(security.Owner()));
    // A protected DACL does not take entries from the parent folder, so nothing granted higher up
    // reaches the staging folder.
    EXPECT_TRUE(security.IsDaclProtected()) << "inherited entries would let others in";

    const std::vector<fw::CAccessEntry> entries = security.DaclEntries();
    ASSERT_EQ(entries.size(), 2u);
    // The entries are expected in this order: SYSTEM first, then Administrators.
    const WELL_KNOWN_SID_TYPE trustees[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].type, ACCESS_ALLOWED_ACE_TYPE) << "entry " << i;
        // Both inherit flags pass each entry on to every file and subfolder created below.
        EXPECT_EQ(entries[i].flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) << "entry " << i;
        EXPECT_EQ(entries[i].mask, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS)) << "entry " << i;
        EXPECT_TRUE(fw::IsWellKnownSid(entries[i].sid, trustees[i])) << "entry " << i << ": "
                                                                      << Narrow(SidText(entries[i].sid));
    }
}

// Write, delete, WRITE_DAC or WRITE_OWNER for anyone but SYSTEM,
// Administrators and the running user refuses the folder; so does an owner
// other than those three.
TEST(StagingFolderSecurity, RefusesAnOwnerOrDaclThatLetsOthersChangeTheFolder) {
    const std::wstring user = RunningUserSidText();
    ASSERT_FALSE(user.empty());
    // The launcher's own DACL in SDDL: protected and auto-inherited, with full file access for
    // SYSTEM and Administrators on the folder and on everything below it.
    const std::wstring ours = L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    const struct {
        const char* name;
        std::wstring sddl;
        const wchar_t* refusal;
    } cases[] = {
        {"the launcher's own", L"O:BAG:SY" + ours, L""},
        {"owned by the running user", L"O:" + user + L"D:(A;OICI;FA;;;" + user + L")", L""},
        {"owned by SYSTEM, others may read", L"O:SYD:(A;;FA;;;SY)(A;OICI;0x1200a9;;;BU)", L""},
        {"write denied to everyone", L"O:BA" + ours + L"(D;;FA;;;WD)", L""},
        {"owned by another user", L"O:S-1-5-21-1-2-3-1001" + ours, L"owned by someone else"},
        {"no owner", ours, L"owned by someone else"},
        {"no DACL at all", L"O:BA", L"others may change it"},
        {"Authenticated Users modify", L"O:BA" + ours + L"(A;OICI;0x1301bf;;;AU)", L"others may change it"},
        {"Everyone add file", L"O:BA" + ours + L"(A;;0x2;;;WD)", L"others may change it"},
        {"Users delete", L"O:BA" + ours + L"(A;;SD;;;BU)", L"others may change it"},
        {"Users WRITE_DAC", L"O:BA" + ours + L"(A;;WD;;;BU)", L"others may change it"},
        {"Users WRITE_OWNER", L"O:BA" + ours + L"(A;;WO;;;BU)", L"others may change it"},
        {"Users generic write", L"O:BA" + ours + L"(A;;GW;;;BU)", L"others may change it"},
        {"creator owner, inherited only", L"O:BA" + ours + L"(A;OICIIO;GA;;;CO)", L"others may change it"},
    };
    // The running user's SID is what makes the "owned by the running user" case acceptable.
    std::vector<BYTE> running = fw::CurrentUserSid();
    for (const auto& c : cases) {
        const fw::CSecurityDescriptor security = fw::CSecurityDescriptor::FromSddl(c.sddl.c_str());
        ASSERT_TRUE(security.IsValid()) << c.name;
        // Both sides are narrowed so that a mismatch prints readably; an empty expected text means
        // the descriptor is accepted.
        EXPECT_EQ(Narrow(staging::SecurityRefusal(security, running.data())), Narrow(c.refusal)) << c.name;
    }
}

class StagingFolderTest : public ::testing::Test {
protected:
    std::wstring Folder() const { return m_sandbox / L"sl_dll"; }

    testing_support::SandboxFolder m_sandbox{L"StagingFolder"};
};

// Under Wine the owner reads back as the Wine user and Administrators as
// that user too: it is the user the launcher runs as, and so accepted.
TEST_F(StagingFolderTest, FolderTheLauncherMadeIsAccepted) {
    // The planted file stands for content left by an earlier run or by someone else.
    WriteFileBytes(Folder() + L"\\earlier\\planted.dll", "planted");
    ASSERT_TRUE(staging::MakeFreshProtectedFolder(Folder()));
    // Making the folder fresh removed the old content before the protected folder was created.
    EXPECT_FALSE(PathExists(Folder() + L"\\earlier"));
    WriteFileBytes(Folder() + L"\\sub\\a.dll", "a");
    // The fresh folder, with content added by the same user, yields no refusal.
    EXPECT_EQ(Narrow(staging::StagedFolderRefusal(Folder())), "");
}

// Each row spoils a fresh folder in one way.
TEST_F(StagingFolderTest, RefusesWhatSomeoneElseCouldHaveFilled) {
    const std::wstring folder = Folder();
    const std::wstring outside = m_sandbox / L"outside";
    // Sixty-four "\d" steps below "sub" put the deepest folder 65 levels below the staging folder,
    // one past the depth that is accepted.
    std::wstring deepest;  // 64 folders below sub: 65 below the folder
    for (int level = 0; level < 64; ++level) deepest += L"\\d";
    const struct {
        const char* name;
        std::function<bool()> spoil;
        std::wstring refusal;
    } cases[] = {
        {"everyone may write", [&] { return testing_support::LetEveryoneWrite(folder); }, L"others may change it"},
        {"a file with another name outside",
         [&] {
             // The victim file lies outside the staging folder, so the hard link gives it a second
             // name inside it.
             WriteFileBytes(outside + L"\\victim.dll", "victim");
             return ::CreateHardLinkW((folder + L"\\sub\\a.dll").c_str(), (outside + L"\\victim.dll").c_str(),
                                      nullptr) != FALSE;
         },
         L"hard link at " + folder + L"\\sub\\a.dll"},
        {"a file in its place",
         [&] {
             // Removing the folder and writing a file at its path leaves a plain file where a
             // folder is expected.
             testing_support::RemoveTreeForce(folder);
             WriteFileBytes(folder, "file");
             return true;
         },
         L"not a plain folder"},
        {"nothing there", [&] { return testing_support::RemoveTreeForce(folder); }, L"not a plain folder"},
        {"folders more than 64 deep",
         [&] {
             testing_support::MakeFolders(folder + L"\\sub" + deepest);
             return true;
         },
         L"too deep at " + folder + L"\\sub" + deepest},
    };
    // Each case starts from a newly made protected folder holding an empty "sub", so one spoiled
    // case cannot leak into the next.
    for (const auto& c : cases) {
        testing_support::RemoveTreeForce(folder);
        testing_support::RemoveTreeForce(outside);
        ASSERT_TRUE(staging::MakeFreshProtectedFolder(folder)) << c.name;
        testing_support::MakeFolders(folder + L"\\sub");
        // A spoil step that fails to set up its condition stops the test, because the refusal
        // check would then prove nothing.
        ASSERT_TRUE(c.spoil()) << c.name;
        EXPECT_EQ(Narrow(staging::StagedFolderRefusal(folder)), Narrow(c.refusal)) << c.name;
    }
}

// A link below the folder, fed through the listing: refused, and never
// looked into.
TEST_F(StagingFolderTest, RefusesALinkBelowWithoutLookingIntoIt) {
    ASSERT_TRUE(staging::MakeFreshProtectedFolder(Folder()));
    WriteFileBytes(Folder() + L"\\a.dll", "a");
    WriteFileBytes(Folder() + L"\\sub\\link\\target.dll", "target");
    // The listing marks the given path as a link and records which folders were listed while it
    // lives.
    const testing_support::LinkMarkingListing listing({Folder() + L"\\sub\\link"});

    EXPECT_EQ(Narrow(staging::StagedFolderRefusal(Folder())), Narrow(L"reparse point at " + Folder() + L"\\sub\\link"));
    // "sub" is listed, and that is where the link is found.
    EXPECT_TRUE(listing.WasListed(Folder() + L"\\sub"));
    // The link itself is never listed, so nothing behind it is read.
    EXPECT_FALSE(listing.WasListed(Folder() + L"\\sub\\link"));
}

// A directory link made from the Unix side stands where the folder should.
TEST_F(StagingFolderTest, RefusesADirectoryLinkInItsPlace) {
    WriteFileBytes(m_sandbox / L"target\\a.dll", "a");
    // The folder's path now points to the target folder, whose file looks like staged content.
    ASSERT_TRUE(testing_support::MakeUnixDirectoryLink(Folder(), m_sandbox / L"target"));
    EXPECT_EQ(Narrow(staging::StagedFolderRefusal(Folder())), "not a plain folder");
    // Only the link is removed; the target folder stays for the sandbox to clean up.
    EXPECT_TRUE(testing_support::RemoveUnixLink(Folder()));
}

}  // namespace

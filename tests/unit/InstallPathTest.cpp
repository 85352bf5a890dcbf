/*
 * Tests the manager's install-path lookup. The lookup reads a root folder from the default value
 * of a registry key under HKEY_LOCAL_MACHINE, writes six paths derived from that root, and answers
 * true only when the root is absolute and either configuration file exists below it. Each fixture
 * test sets the brand, then points the default values of both keys at folders made in a sandbox.
 * PathMembers and PathsFrom list the six paths in the same order, so one comparison checks a whole
 * lookup. DriveRootFiles plants the files at the root of drive C:, so a lookup that probed a
 * rootless path would wrongly succeed.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/SetupManager.h"
#include "app/SetupStrings.h"

using testing_support::PathExists;
using testing_support::RegistryTextBytes;
using testing_support::SetRegistryValue;
using testing_support::WriteFileBytes;

namespace {

// The key read for every installation code except "96". It is built from the brand that SetUp
// assigns.
const std::wstring kBrandKey = L"Software\\SetupTestBrand\\PathInstallORB4";
// The key read only when the installation code is exactly "96", whatever the brand is.
const std::wstring kKelbrinKey = L"SOFTWARE\\Kelbrin\\PathInstallORB4";
// Both suffixes start with a backslash, so they are appended to a root stored without one. A root
// that ends in a backslash gets a doubled separator.
const wchar_t kWizardFile[] = L"\\car\\wizard\\ConfigurationWizard.xml";
const wchar_t kCommonFile[] = L"\\common\\CommonConfig.xml";

// ASSERT_TRUE in a void helper returns only from the helper on failure. The calling test is still
// marked failed.
void SetInstallRoot(const std::wstring& key, const std::wstring& root) {
    ASSERT_TRUE(SetRegistryValue(HKEY_LOCAL_MACHINE, key, L"", REG_SZ, RegistryTextBytes(root)));
}

// The six members that one lookup writes together.
std::vector<std::wstring> PathMembers(const CSetupManager& manager) {
    return {manager.m_strInstallPath, manager.m_strWizardConfig, manager.m_strCommonConfig,
            manager.m_strCarPath,     manager.m_strTruckPath,    manager.m_strBikePath};
}

// Gives the expected members in PathMembers' order: the root, the two files, then three launcher
// folders ending in a backslash. For example, root C:\earlier gives
// C:\earlier\common\CommonConfig.xml as the third entry.
std::vector<std::wstring> PathsFrom(const std::wstring& root) {
    return {root,
            root + kWizardFile,
            root + kCommonFile,
            root + L"\\car\\misc\\setuplauncher\\",
            root + L"\\truck\\misc\\setuplauncher\\",
            root + L"\\bike\\misc\\setuplauncher\\"};
}

// Each test gets its own sandbox and a RegistryValueGuard on the default value of each key, so the
// tests can rewrite both values.
class InstallPathTest : public ::testing::Test {
protected:
    // The brand must be set before a lookup, because it names the key under Software.
    void SetUp() override { manager.m_strBrand = L"SetupTestBrand"; }

    // An installation folder below the sandbox, with the configuration files asked for.
    std::wstring MakeInstallation(const std::wstring& name, bool wizardFile, bool commonFile) {
        // The files hold a minimal document. The tests below show that only their presence matters
        // to the lookup.
        const std::wstring root = sandbox / name;
        testing_support::MakeFolders(root);
        if (wizardFile) WriteFileBytes(root + kWizardFile, "<root/>");
        if (commonFile) WriteFileBytes(root + kCommonFile, "<root/>");
        return root;
    }

    testing_support::SandboxFolder sandbox{L"InstallPath"};
    testing_support::RegistryValueGuard brandRoot{HKEY_LOCAL_MACHINE, kBrandKey, L""};
    testing_support::RegistryValueGuard kelbrinRoot{HKEY_LOCAL_MACHINE, kKelbrinKey, L""};
    CSetupManager manager;
};

// Both keys point at different sandbox folders, so the resulting root shows which key was read.
// The code is compared whole, so a leading zero or a space on either side selects the brand key.
TEST_F(InstallPathTest, OnlyCode96UsesTheFixedKelbrinKey) {
    SetInstallRoot(kBrandKey, MakeInstallation(L"brand", false, true));
    SetInstallRoot(kKelbrinKey, MakeInstallation(L"kelbrin", false, true));
    const struct {
        const wchar_t* code;
        const wchar_t* root;
    } cases[] = {
        {L"96", L"kelbrin"}, {L"60", L"brand"},  {L"61", L"brand"},  {L"71", L"brand"},
        {L"", L"brand"},     {L"096", L"brand"}, {L"96 ", L"brand"}, {L" 96", L"brand"},
    };
    for (const auto& c : cases) {
        manager.m_strInstallation = c.code;
        EXPECT_TRUE(manager.GetORB4carPath()) << "code [" << testing_support::Narrow(c.code) << "]";
        EXPECT_EQ(manager.m_strInstallPath, sandbox / c.root) << "code [" << testing_support::Narrow(c.code) << "]";
    }
}

// A brand with no key makes the lookup answer false before it writes anything. The members, filled
// from an earlier root, must come back unchanged.
TEST_F(InstallPathTest, MissingKeyAnswersFalseAndLeavesTheMembersAlone) {
    manager.m_strBrand = L"SetupTestBrandWithoutKey";
    // A leftover key would turn this into a different case, so its absence is checked first.
    ASSERT_FALSE(testing_support::RegistryKeyExists(HKEY_LOCAL_MACHINE, L"Software\\SetupTestBrandWithoutKey"));
    const std::vector<std::wstring> before = PathsFrom(L"C:\\earlier");
    manager.m_strInstallPath = before[0];
    manager.m_strWizardConfig = before[1];
    manager.m_strCommonConfig = before[2];
    manager.m_strCarPath = before[3];
    manager.m_strTruckPath = before[4];
    manager.m_strBikePath = before[5];

    EXPECT_FALSE(manager.GetORB4carPath());
    EXPECT_EQ(PathMembers(manager), before);
}

// Only the row with neither file fails. The members are written from the root in every row,
// including the failing one.
TEST_F(InstallPathTest, EitherConfigurationFileMakesTheInstallationUsable) {
    const struct {
        bool wizardFile;
        bool commonFile;
        bool usable;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    int row = 0;
    for (const auto& c : cases) {
        // Each row uses its own folder, so files made for an earlier row cannot make a later row
        // usable.
        const std::wstring root = MakeInstallation(L"row" + std::to_wstring(row++), c.wizardFile, c.commonFile);
        SetInstallRoot(kBrandKey, root);
        EXPECT_EQ(manager.GetORB4carPath(), c.usable) << "wizard " << c.wizardFile << ", common " << c.commonFile;
        EXPECT_EQ(PathMembers(manager), PathsFrom(root)) << "wizard " << c.wizardFile << ", common " << c.commonFile;
    }
}

// The test is a search for the exact path: a folder of that name counts.
TEST_F(InstallPathTest, AFolderNamedLikeTheConfigurationFileCounts) {
    // No files are made. The folder created at the common file's path below is the only thing
    // there.
    const std::wstring root = MakeInstallation(L"folder", false, false);
    testing_support::MakeFolders(root + kCommonFile);
    SetInstallRoot(kBrandKey, root);
    EXPECT_TRUE(manager.GetORB4carPath());
}

// The root is concatenated as stored. For example, "...slash\" plus "\common\CommonConfig.xml"
// gives "slash\\common", and the lookup still finds the file.
TEST_F(InstallPathTest, RootIsTakenAsStoredWithItsTrailingBackslash) {
    const std::wstring root = MakeInstallation(L"slash", false, true) + L"\\";
    SetInstallRoot(kBrandKey, root);
    EXPECT_TRUE(manager.GetORB4carPath());
    EXPECT_EQ(manager.m_strCommonConfig, sandbox / L"slash\\\\common\\CommonConfig.xml");
    EXPECT_EQ(manager.m_strCarPath, sandbox / L"slash\\\\car\\misc\\setuplauncher\\");
    EXPECT_EQ(PathMembers(manager), PathsFrom(root));
}

// "C:\" plus 251 letters makes 254 characters. The whole root shows up in every member, so the
// read is not cut short; the folder does not exist, so the answer is false.
TEST_F(InstallPathTest, RootOf254CharactersIsReadWhole) {
    const std::wstring root = L"C:\\" + std::wstring(251, L'r');
    SetInstallRoot(kBrandKey, root);
    EXPECT_FALSE(manager.GetORB4carPath());
    EXPECT_EQ(PathMembers(manager), PathsFrom(root));
}

// Creates the configuration files at the root of drive C: and makes C: the
// current drive, so that paths without a root of their own would find them.
class DriveRootFiles {
public:
    DriveRootFiles() {
        m_created = !PathExists(L"C:\\car") && !PathExists(L"C:\\common");
        if (!m_created) return;
        WriteFileBytes(std::wstring(L"C:") + kWizardFile, "<root/>");
        WriteFileBytes(std::wstring(L"C:") + kCommonFile, "<root/>");
        wchar_t directory[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, directory);
        m_savedDirectory = directory;
        ::SetCurrentDirectoryW(L"C:\\");
    }
    // Undoes the constructor's work only when the constructor did it. The saved directory is
    // restored first, then both trees are removed.
    ~DriveRootFiles() {
        if (!m_created) return;
        ::SetCurrentDirectoryW(m_savedDirectory.c_str());
        testing_support::RemoveTreeForce(L"C:\\car");
        testing_support::RemoveTreeForce(L"C:\\common");
    }
    // Copying is disabled because a copy would restore the directory and remove the folders a
    // second time.
    DriveRootFiles(const DriveRootFiles&) = delete;
    DriveRootFiles& operator=(const DriveRootFiles&) = delete;
    bool Created() const { return m_created; }

private:
    bool m_created = false;
    std::wstring m_savedDirectory;
};

// No readable root means no installation, even where the derived paths
// would name files at the root of the current drive.
TEST_F(InstallPathTest, UnreadableRootIsNoInstallation) {
    const DriveRootFiles driveRoot;
    ASSERT_TRUE(driveRoot.Created()) << "C:\\car or C:\\common exists already";
    ASSERT_TRUE(PathExists(kCommonFile));

    // Three unreadable values: empty text, a REG_DWORD, and 255 characters, which is one more than
    // the 254 read whole above. Each must answer false and leave every member derived from an
    // empty root, so the file members become the bare suffixes.
    const DWORD number = 7;
    const struct {
        const char* name;
        DWORD type;
        std::string bytes;
    } cases[] = {
        {"empty text", REG_SZ, RegistryTextBytes(L"")},
        {"number", REG_DWORD, std::string(reinterpret_cast<const char*>(&number), sizeof(number))},
        {"255 characters", REG_SZ, RegistryTextBytes(std::wstring(255, L'r'))},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetRegistryValue(HKEY_LOCAL_MACHINE, kBrandKey, L"", c.type, c.bytes));
        // Set beforehand so the check proves that the member is overwritten with the empty root
        // rather than left alone.
        manager.m_strInstallPath = L"C:\\earlier";
        EXPECT_FALSE(manager.GetORB4carPath()) << c.name;
        EXPECT_EQ(PathMembers(manager), PathsFrom(L"")) << c.name;
    }

    // The key without a default value at all.
    ASSERT_TRUE(testing_support::DeleteRegistryValue(HKEY_LOCAL_MACHINE, kBrandKey, L""));
    // The key itself remains, which separates this case from the missing-key case. There the
    // members were kept; here the file members become the bare suffixes.
    ASSERT_TRUE(testing_support::RegistryKeyExists(HKEY_LOCAL_MACHINE, kBrandKey));
    EXPECT_FALSE(manager.GetORB4carPath());
    EXPECT_EQ(manager.m_strWizardConfig, kWizardFile);
    EXPECT_EQ(manager.m_strCommonConfig, kCommonFile);
}

// The one rule for a root read from the registry: it must name its place
// whatever the current drive and directory are.
TEST(InstallPathRootTest, OnlyDriveAndSharePathsAreAbsolute) {
    // Only two forms count as absolute: a letter drive followed by a backslash, or a UNC path with
    // a non-empty server and share. Every other row here is refused: forward slash,
    // drive-relative, rooted without a drive, device and long-path prefixes, unexpanded variables,
    // and incomplete shares.
    const struct {
        const wchar_t* root;
        bool absolute;
    } cases[] = {
        {L"C:\\ORB4", true},
        {L"z:\\", true},
        {L"\\\\server\\share", true},
        {L"\\\\server\\share\\ORB4", true},
        {L"", false},
        {L"ORB4", false},
        {L"%ProgramFiles%\\ORB4", false},
        {L"C:", false},
        {L"C:ORB4", false},
        {L"\\ORB4", false},
        {L"C:/ORB4", false},
        {L"1:\\ORB4", false},
        {L"\\\\server", false},
        {L"\\\\server\\", false},
        {L"\\\\server\\\\share", false},
        {L"\\\\\\share\\ORB4", false},
        {L"\\\\.\\C:\\ORB4", false},
        {L"\\\\?\\C:\\ORB4", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(setup::IsAbsolutePath(c.root), c.absolute) << testing_support::Narrow(c.root);
    }
}

// A root that is not absolute is no installation, even where the paths
// derived from it name configuration files below the current directory (or
// at the root of the current drive), which whoever started the launcher chose.
TEST_F(InstallPathTest, RelativeRootIsNoInstallation) {
    // The sandbox becomes current after the drive-root files are planted, so relative roots name
    // real folders.
    const DriveRootFiles driveRoot;
    ASSERT_TRUE(driveRoot.Created()) << "C:\\car or C:\\common exists already";
    ASSERT_TRUE(::SetCurrentDirectoryW(sandbox.Path().c_str()));
    MakeInstallation(L"ORB4", true, true);
    // The percent signs are literal folder names here, matching the REG_EXPAND_SZ text, which is
    // read without expansion.
    MakeInstallation(L"%ProgramFiles%\\ORB4", true, true);

    const struct {
        const wchar_t* root;
        DWORD type;
    } cases[] = {
        {L"ORB4", REG_SZ},
        {L"%ProgramFiles%\\ORB4", REG_EXPAND_SZ},  // read unexpanded
        {L"C:ORB4", REG_SZ},
        {L"C:", REG_SZ},
    };
    for (const auto& c : cases) {
        const std::string row = testing_support::Narrow(c.root);
        ASSERT_TRUE(SetRegistryValue(HKEY_LOCAL_MACHINE, kBrandKey, L"", c.type, RegistryTextBytes(c.root))) << row;
        EXPECT_FALSE(manager.GetORB4carPath()) << row;
        EXPECT_EQ(PathMembers(manager), PathsFrom(c.root)) << row;
        // Each derived file exists when resolved from the current directory. So the false answer
        // comes from the absolute-path rule, not from a missing file.
        EXPECT_TRUE(PathExists(manager.m_strCommonConfig)) << row << ": the case shows nothing";
    }
}

}  // namespace

/*
 * Tests the three sources the manager reads an earlier language from: the language element of
 * CommonConfig.xml, the same element of the wizard file, and the GetLang export of a brand
 * library. A found language is stored in m_strLanguage as " /l" followed by its code, and a source
 * that finds nothing leaves the member as it was. The reading from the wizard file also copies its
 * language into CommonConfig.xml. The first fixture points the manager's paths into a sandbox. The
 * brand fixture copies a library beside the test program and deletes it after every case.
 */
#include <gtest/gtest.h>


#include "TestSupport.h"
#include "app/SetupManager.h"
#include "framework/ComPtr.h"
#include "framework/ExportCall.h"
#include "framework/Library.h"

using testing_support::ReadFileBytes;
using testing_support::WithoutCarriageReturns;
using testing_support::WriteFileBytes;

namespace {

// A build path of this machine as the Windows program sees it.
std::wstring HostPath(const char* unixPath) { return testing_support::WindowsPathOf(unixPath); }

// One language element carrying ISOname and code, plus a comment and a second element that a
// rewrite must keep. Lines end in CRLF.
std::string LanguageDocument(const std::string& isoName, const std::string& code) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n\t<!-- kept -->\r\n\t<language ISOname=\"" +
           isoName + "\" code=\"" + code + "\"/>\r\n\t<other a=\"1\"/>\r\n</root>\r\n";
}

// An earlier installation's two configuration files in a sandbox.
class LanguageSourcesTest : public ::testing::Test {
protected:
    LanguageSourcesTest() : root(L"language-sources") {
        manager.m_strInstallPath = root.Path();
        manager.m_strCommonConfig = root / L"common\\CommonConfig.xml";
        manager.m_strWizardConfig = root / L"car\\wizard\\ConfigurationWizard.xml";
    }
    void WriteCommon(const std::string& text) { WriteFileBytes(manager.m_strCommonConfig, text); }
    void WriteWizard(const std::string& text) { WriteFileBytes(manager.m_strWizardConfig, text); }

    // Declared first, so COM is initialized before, and released after, everything else the
    // fixture holds.
    fw::ComInitializer com;
    testing_support::SandboxFolder root;
    CSetupManager manager;
};

struct ConfigCase {
    const char* isoName;  // UTF-8
    const char* code;
    bool found;
    const wchar_t* language;
};

TEST_F(LanguageSourcesTest, CommonConfigNameWinsOverCodeAndOnlyPlainNumbersCount) {
    // A known name wins even when a code is set. A name outside the table answers true but stores
    // nothing. With an empty name the code is used, but only bare digits count, so 14337 is
    // accepted and 123456, " 1040" and "1040 /x" are refused.
    const ConfigCase cases[] = {
        {"de-DE", "", true, L" /l1031"},
        {"\xc2\xa7|VT_NULL|\xc2\xa7", "1036", true, L" /l1036"},
        {"xx-XX", "1040", true, L""},  // a name outside the table: answered, nothing stored
        {"NULL", "", true, L""},       // an ordinary name in this file
        {"", "", false, L""},
        {"", "1040", true, L" /l1040"},
        {"", "14337", true, L" /l14337"},
        {"", "abc", false, L""},
        {"", "1040 /x", false, L""},
        {"", "123456", false, L""},
        {"", " 1040", false, L""},
    };
    for (const ConfigCase& c : cases) {
        WriteCommon(LanguageDocument(c.isoName, c.code));
        // Cleared for each row, because a source never clears an earlier language.
        manager.m_strLanguage.clear();
        EXPECT_EQ(manager.GetLangFromCommonConfig(), c.found) << c.isoName << " / " << c.code;
        EXPECT_EQ(manager.m_strLanguage, c.language) << c.isoName << " / " << c.code;
    }
}

// A missing file, and a document without the language element, both answer false.
TEST_F(LanguageSourcesTest, CommonConfigWithoutFileOrElementIsNoAnswer) {
    EXPECT_FALSE(manager.GetLangFromCommonConfig());
    WriteCommon("<root><settings/></root>");
    EXPECT_FALSE(manager.GetLangFromCommonConfig());
    EXPECT_EQ(manager.m_strLanguage, L"");
}

TEST_F(LanguageSourcesTest, SourcesNeverClearAnEarlierLanguage) {
    manager.m_strLanguage = L" /l1036";
    WriteCommon(LanguageDocument("", ""));
    EXPECT_FALSE(manager.GetLangFromCommonConfig());
    EXPECT_EQ(manager.m_strLanguage, L" /l1036");
}

struct WizardCase {
    const char* isoName;
    const char* code;
    bool found;
    const wchar_t* language;
    const char* commonAfter;  // CommonConfig.xml's language attributes afterwards
};

// The wizard's language is copied into CommonConfig.xml, either as the name or as the code, with
// the other attribute left empty. An empty name still takes the name branch and is copied empty. A
// name outside the table, such as en-US, stores nothing but is still copied.
TEST_F(LanguageSourcesTest, WizardLanguageIsStoredAndCopiedIntoCommonConfig) {
    const WizardCase cases[] = {
        {"it-IT", "", true, L" /l1040", "it-IT|"},
        {"null", "1040", true, L" /l1040", "|1040"},
        {"\xc2\xa7|VT_NULL|\xc2\xa7", "1031", true, L" /l1031", "|1031"},
        {"xNuLlx", "", false, L"", "|"},
        {"", "", true, L"", "|"},          // the name branch: an empty name is copied
        {"en-US", "1040", true, L"", "en-US|"},
        {"NULL", "1040 /x", false, L"", "|"},
        {"NULL", "abc", false, L"", "|"},
    };
    for (const WizardCase& c : cases) {
        // Both files are rewritten for each row, so every comparison starts from a document with
        // empty attributes.
        WriteCommon(LanguageDocument("", ""));
        WriteWizard(LanguageDocument(c.isoName, c.code));
        manager.m_strLanguage.clear();
        EXPECT_EQ(manager.GetLangFromWizardConfiguration(), c.found) << c.isoName << " / " << c.code;
        EXPECT_EQ(manager.m_strLanguage, c.language) << c.isoName << " / " << c.code;

        const std::string after = c.commonAfter;
        // commonAfter holds "name|code". Splitting it at the bar rebuilds the expected document,
        // and carriage returns are dropped on both sides before comparing.
        const size_t bar = after.find('|');
        EXPECT_EQ(WithoutCarriageReturns(ReadFileBytes(manager.m_strCommonConfig)),
                  WithoutCarriageReturns(LanguageDocument(after.substr(0, bar), after.substr(bar + 1))))
            << c.isoName << " / " << c.code;
    }
}

// Without CommonConfig.xml the language is still stored, and no file is created.
TEST_F(LanguageSourcesTest, WizardLanguageWithoutCommonConfigWritesNothing) {
    WriteWizard(LanguageDocument("it-IT", ""));
    EXPECT_TRUE(manager.GetLangFromWizardConfiguration());
    EXPECT_EQ(manager.m_strLanguage, L" /l1040");
    EXPECT_FALSE(testing_support::PathExists(manager.m_strCommonConfig));
}

// A CommonConfig.xml without the language element must stay byte for byte as it was.
TEST_F(LanguageSourcesTest, CommonConfigWithoutLanguageElementGetsNothingNew) {
    const std::string common = "<?xml version=\"1.0\"?>\r\n<root>\r\n\t<units metric=\"yes\"/>\r\n</root>\r\n";
    WriteCommon(common);
    WriteWizard(LanguageDocument("de-DE", ""));
    EXPECT_TRUE(manager.GetLangFromWizardConfiguration());
    EXPECT_EQ(manager.m_strLanguage, L" /l1031");
    EXPECT_EQ(ReadFileBytes(manager.m_strCommonConfig), common);
}

// Without the wizard file the call answers false and leaves CommonConfig.xml unchanged.
TEST_F(LanguageSourcesTest, MissingWizardFileIsNoAnswer) {
    WriteCommon(LanguageDocument("", ""));
    EXPECT_FALSE(manager.GetLangFromWizardConfiguration());
    EXPECT_EQ(ReadFileBytes(manager.m_strCommonConfig), LanguageDocument("", ""));
}

// The brand library is loaded by its bare name from the program's own folder
// (here the test program's) or the system folder.
class LanguageSourcesBrandTest : public ::testing::Test {
protected:
    // Removes any leftover copy so that each test starts with no library.
    void SetUp() override { ::DeleteFileW(LibraryPath().c_str()); }
    void TearDown() override {
        ::DeleteFileW(LibraryPath().c_str());
        ::SetEnvironmentVariableW(L"BRANDYU_CULTURE", nullptr);
    }
    static std::wstring LibraryPath() { return testing_support::BesideThisProgram(L"brandyu.dll"); }
    static void Install(const char* double_) {
        ASSERT_TRUE(::CopyFileW(HostPath(double_).c_str(), LibraryPath().c_str(), FALSE)) << double_;
    }
    CSetupManager manager;
};

// Each case installs its own library and sets BRANDYU_CULTURE. A false answer or a missing export
// gives false. An answer outside the table, or an unterminated buffer, gives true with nothing
// stored.
TEST_F(LanguageSourcesBrandTest, AnswersOnlyWhenGetLangAnswers) {
    const struct {
        const char* library;
        const wchar_t* culture;
        bool found;
        const wchar_t* language;
    } cases[] = {
        {BRANDYU_CULTURE_DLL, L"it-IT", true, L" /l1040"},
        // The callee removes the arguments: the stack must still be sound afterwards.
        {BRANDYU_STDCALL_DLL, L"de-DE", true, L" /l1031"},
        {BRANDYU_CULTURE_DLL, L"en-US", true, L""},
        {BRANDYU_UNTERMINATED_DLL, nullptr, true, L""},
        {BRANDYU_FALSE_DLL, nullptr, false, L""},
        {BRANDYU_NO_EXPORT_DLL, nullptr, false, L""},
    };
    for (const auto& c : cases) {
        Install(c.library);
        ::SetEnvironmentVariableW(L"BRANDYU_CULTURE", c.culture);
        manager.m_strLanguage.clear();
        EXPECT_EQ(manager.GetLangFromBrandLibrary(), c.found) << c.library;
        EXPECT_EQ(manager.m_strLanguage, c.language) << c.library;
        // Unloaded again: the file can be replaced for the next case.
        EXPECT_TRUE(::DeleteFileW(LibraryPath().c_str())) << c.library;
    }
}

#if defined(__i386__)
// How far the stack pointer moved over one call of fw::CallTextFunction; 0
// when the stack is sound. The call is made in assembly: a compiled caller
// that restores its stack pointer from a frame pointer would hide a shift.
long StackShiftOverCall(FARPROC function, wchar_t* buffer) {
    long shift;
    // EDI keeps ESP from before the pushes. After the call, the three 4-byte arguments are popped
    // (12 bytes), and EAX = ESP - EDI is the leftover shift; for example, a callee that also
    // removed them would leave +12. ESP is then reset from EDI, so the asm leaves the stack
    // balanced either way.
    __asm__ volatile(
        "movl %%esp, %%edi\n\t"
        "pushl %[capacity]\n\t"
        "pushl %[buffer]\n\t"
        "pushl %[function]\n\t"
        "call %P[target]\n\t"
        "addl $12, %%esp\n\t"
        "movl %%esp, %%eax\n\t"
        "subl %%edi, %%eax\n\t"
        "movl %%edi, %%esp"
        : "=a"(shift)
        : [target] "i"(&fw::CallTextFunction), [function] "r"(function), [buffer] "r"(buffer),
          [capacity] "i"(64)
        : "edi", "ecx", "edx", "memory", "cc");
    return shift;
}

// Loads each library directly and calls its GetLang through CallTextFunction with a 64-character
// buffer. Both calling conventions must leave no shift and write it-IT.
TEST_F(LanguageSourcesBrandTest, GetLangOfEitherConventionLeavesTheStackAsItWas) {
    for (const char* library : {BRANDYU_CULTURE_DLL, BRANDYU_STDCALL_DLL}) {
        fw::CLibrary loaded;
        ASSERT_TRUE(loaded.Load(HostPath(library).c_str())) << library;
        const FARPROC getLang = loaded.Function<FARPROC>("GetLang");
        ASSERT_NE(getLang, nullptr) << library;
        wchar_t buffer[64] = {};
        EXPECT_EQ(StackShiftOverCall(getLang, buffer), 0) << library;
        EXPECT_STREQ(buffer, L"it-IT") << library;
    }
}
#endif

// With no library installed, the call answers false and stores nothing.
TEST_F(LanguageSourcesBrandTest, NoLibraryIsNoAnswer) {
    EXPECT_FALSE(manager.GetLangFromBrandLibrary());
    EXPECT_EQ(manager.m_strLanguage, L"");
}

}  // namespace

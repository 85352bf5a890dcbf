// CXMLFile over MSXML 6.0, as the launcher uses it (Parts 3.2 and 6.1).
// Fixture documents are written in MSXML's normal form (double quotes, empty
// elements closed with "/>", no character references beyond &amp; and &lt;,
// LF line ends), so that a saved file can be compared byte for byte; only
// line ends are compared loosely, since MSXML on Windows writes CR LF.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "framework/ComPtr.h"
#include "framework/FileSecurity.h"
#include "framework/Handles.h"
#include "xmlconfig/XMLFile.h"

using testing_support::Narrow;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

// ---- Helpers ---------------------------------------------------------------

// Text as ISO-8859-1 (or windows-1252, for the characters it shares) bytes.
std::string Latin1(const std::wstring& text) {
    std::string bytes;
    for (wchar_t c : text) {
        EXPECT_LE(static_cast<unsigned>(c), 0xFFu) << "not a Latin-1 character";
        bytes += static_cast<char>(c);
    }
    return bytes;
}

// Each 16-bit unit is written low byte first, with no byte-order mark added; "<" gives the bytes
// 0x3C 0x00. A character outside the BMP passes through as its two surrogate units.
std::string Utf16LE(const std::wstring& text) {
    std::string bytes;
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

// MSXML on Windows ends lines with CR LF where Wine's writes LF.
std::string LineEndsAsLf(std::string bytes) {
    // Only the CR is erased, and the search resumes at the same index, which now holds the LF;
    // "a\r\nb" becomes "a\nb".
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at)) bytes.erase(at, 1);
    return bytes;
}
std::string Utf16LineEndsAsLf(std::string bytes) {
    // In UTF-16LE a CR LF takes four bytes; erasing the first two removes just the CR unit.
    const std::string crlf("\r\0\n\0", 4);
    for (size_t at = bytes.find(crlf); at != std::string::npos; at = bytes.find(crlf, at)) bytes.erase(at, 2);
    return bytes;
}

// Only the first occurrence is replaced. Text that is not found fails the test and leaves the
// input unchanged, so a wrong fixture shows up as an error rather than as a silent match.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A TCP listener on 127.0.0.1 that only tells whether anyone connected to it:
// the address that a document's external references point to. Winsock is
// loaded at run time, so the tests need no extra import library.
class LoopbackListener {
public:
    // Any failing step returns early and leaves the port at zero, so Ready answers false; the
    // destructor undoes only the steps that succeeded.
    LoopbackListener() : m_ws2(::LoadLibraryW(L"ws2_32.dll")) {
        if (!m_ws2) return;
        // The comma operator only sequences the lookups; a missing function leaves its pointer
        // null, which the check below catches.
        Load(m_startup, "WSAStartup"), Load(m_cleanup, "WSACleanup"), Load(m_socket, "socket");
        Load(m_bind, "bind"), Load(m_listen, "listen"), Load(m_getsockname, "getsockname");
        Load(m_select, "select"), Load(m_closesocket, "closesocket"), Load(m_connect, "connect");
        if (!m_startup || !m_cleanup || !m_socket || !m_bind || !m_listen || !m_getsockname || !m_select ||
            !m_closesocket || !m_connect) {
            return;
        }
        WSADATA data;
        if (m_startup(MAKEWORD(2, 2), &data) != 0) return;
        // Set only after a successful startup, so WSACleanup is never called without a matching
        // WSAStartup.
        m_started = true;
        m_listener = m_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (m_listener == INVALID_SOCKET) return;
        // The port stays zero in the address, so the system chooses a free one, which getsockname
        // reads back below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.S_un.S_un_b = {127, 0, 0, 1};
        int length = sizeof(address);
        if (m_bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            m_listen(m_listener, 8) != 0 ||
            m_getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        // sin_port is in network byte order; swapping its two bytes gives the number to print on a
        // little-endian machine. Port 50000 (0xC350) is held as the bytes C3 50, read as 0x50C3,
        // and swapped back to 0xC350.
        m_port = static_cast<unsigned short>((address.sin_port & 0xFF) << 8 | (address.sin_port >> 8));
        // The full address, port included, is kept so that Contact can connect to it.
        m_address = address;
    }
    ~LoopbackListener() {
        if (m_listener != INVALID_SOCKET) m_closesocket(m_listener);
        if (m_started) m_cleanup();
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // The port is set only after every step of the constructor has succeeded.
    bool Ready() const { return m_port != 0; }
    std::string Url(const std::string& file) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + file; }
    // Whether a connection is waiting to be accepted.
    bool WasContacted() const {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_listener, &readable);
        // A wait of 0.2 seconds gives a fetch still under way a moment to arrive.
        timeval wait{0, 200000};
        // Winsock ignores select's first argument.
        return m_select(0, &readable, nullptr, nullptr, &wait) > 0;
    }
    // Connects to the listener as a fetch would: shows that WasContacted notices one.
    bool Contact() const {
        const SOCKET client = m_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (client == INVALID_SOCKET) return false;
        // The connection completes against the backlog without an accept; closing the client right
        // away still leaves WasContacted seeing it, which is what the probe test relies on.
        const bool connected = m_connect(client, reinterpret_cast<const sockaddr*>(&m_address), sizeof(m_address)) == 0;
        m_closesocket(client);
        return connected;
    }

private:
    template <typename F>
    void Load(F& function, const char* name) {
        // GetProcAddress answers a generic function pointer, cast here through void* to the exact
        // type; a null answer stays null.
        function = reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(m_ws2.Get(), name)));
    }

    // Members are destroyed after the destructor's body, so the library stays loaded while that
    // body still calls closesocket and WSACleanup.
    fw::UniqueModule m_ws2;
    decltype(&::WSAStartup) m_startup = nullptr;
    decltype(&::WSACleanup) m_cleanup = nullptr;
    decltype(&::socket) m_socket = nullptr;
    decltype(&::bind) m_bind = nullptr;
    decltype(&::listen) m_listen = nullptr;
    decltype(&::getsockname) m_getsockname = nullptr;
    decltype(&::select) m_select = nullptr;
    decltype(&::closesocket) m_closesocket = nullptr;
    decltype(&::connect) m_connect = nullptr;
    bool m_started = false;
    sockaddr_in m_address{};
    SOCKET m_listener = INVALID_SOCKET;
    // Zero until the listener is bound and its port known; it also serves as the ready flag.
    unsigned short m_port = 0;
};

// COM for the test's thread, and a sandbox folder for its files.
class XMLFileFixture : public ::testing::Test {
protected:
    // Every CXMLFile needs COM on its thread, so a failed initialisation stops the test before any
    // document is opened.
    void SetUp() override { ASSERT_TRUE(m_com.Succeeded()); }

    // Writes the bytes under the sandbox and returns the path, so a test can build and use a file
    // in one expression.
    std::wstring Put(const std::wstring& name, const std::string& bytes) const {
        const std::wstring path = m_box / name;
        WriteFileBytes(path, bytes);
        return path;
    }
    // The attribute as the launcher reads it: a fresh object, a 1024 buffer.
    static std::wstring Read(const std::wstring& path, const std::wstring& name,
                             const std::wstring& element = L"root/language") {
        // A fresh object for each read, so nothing is cached between the call that writes a file
        // and the one that reads it back.
        CXMLFile file(path, L"", false);
        wchar_t buffer[1024];
        // The terminator is set beforehand, so a call that writes nothing still leaves an empty
        // string.
        buffer[0] = L'\0';
        // Index 0 selects the first matching element; the capacity comes from the 1024-character
        // array, which is why a long value comes back as 1023 characters.
        file.GetAttribute(buffer, element, name, 0);
        return buffer;
    }
    static unsigned Count(const std::wstring& path, const std::wstring& element = L"root/language") {
        // A temporary object: it is opened, counts once and is released within the expression.
        return CXMLFile(path, L"", false).GetValueCount(element);
    }
    // The names in the sandbox folder: shows that no temporary file is left.
    std::vector<std::wstring> Entries() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        // A folder that cannot be listed, such as one that was removed, gives an empty list.
        fw::UniqueFindHandle find(::FindFirstFileW((m_box.Path() + L"\\*").c_str(), &data));
        if (!find) return names;
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (::FindNextFileW(find.Get(), &data));
        // Sorting makes the comparison with a Names list independent of the order in which the
        // system enumerates entries.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before the sandbox, so COM is set up first and released last, after the sandbox is
    // gone.
    fw::ComInitializer m_com;
    testing_support::SandboxFolder m_box{L"XMLFile"};
};

using Names = std::vector<std::wstring>;

// ---- XMLException ------------------------------------------------------------

TEST(XMLFileExceptionTest, FromCodeHasTheCodeAndAnEmptyMessage) {
    // An arbitrary negative code: Code gives it back unchanged and Message stays empty.
    const XMLException error(-2147467259);
    EXPECT_EQ(error.Code(), -2147467259);
    EXPECT_EQ(error.Message(), L"");
}

TEST(XMLFileExceptionTest, FromMessageHasTheMessageAndCodeZero) {
    const XMLException error(std::wstring(L"Cannot save \u00a7"));
    EXPECT_EQ(error.Message(), L"Cannot save \u00a7");
    EXPECT_EQ(error.Code(), 0);
}

TEST(XMLFileExceptionTest, CopyAndAssignmentTakeBothFieldsAndTheBaseAnswersVirtually) {
    const XMLException original(7);
    XMLException copy(original);
    EXPECT_EQ(copy.Code(), 7);
    // Assigning from a message-built exception replaces both fields, so the code of 7 falls back
    // to 0.
    copy = XMLException(std::wstring(L"text"));
    EXPECT_EQ(copy.Message(), L"text");
    EXPECT_EQ(copy.Code(), 0);
    try {
        throw XMLException(std::wstring(L"thrown"));
    } catch (const XMLError& base) {
        EXPECT_EQ(base.Message(), L"thrown");
    }
}

// ---- Opening -------------------------------------------------------------------

using XMLFileOpenTest = XMLFileFixture;

TEST_F(XMLFileOpenTest, WithoutComOnTheThreadTheConstructorThrowsXMLException) {
    const std::wstring path = Put(L"a.xml", "<root><language/></root>");
    bool threw = false;
    std::wstring message;
    // A new thread has no COM initialised, so creating the document object fails there; the
    // exception's message names the class it tried to create.
    std::thread([&] {
        try {
            CXMLFile file(path, L"", false);
        } catch (const XMLException& error) {
            threw = true;
            message = error.Message();
        }
    }).join();
    EXPECT_TRUE(threw);
    EXPECT_NE(message.find(L"DOMDocument60"), std::wstring::npos) << Narrow(message);
}

TEST_F(XMLFileOpenTest, TheFileIsNotHeldOpen) {
    const std::wstring path = Put(L"a.xml", "<root><language/></root>");
    CXMLFile file(path, L"", false);
    EXPECT_EQ(file.GetValueCount(L"root/language"), 1u);
    // The delete succeeds while the object still lives, which shows the constructor keeps no
    // handle on the file.
    EXPECT_TRUE(::DeleteFileW(path.c_str()));
}

// ---- GetValueCount ---------------------------------------------------------------

using XMLFileCountTest = XMLFileFixture;

TEST_F(XMLFileCountTest, CountsTheLanguageElementsDirectlyInTheRootElement) {
    // Only language elements that are direct children of root count; the one inside "nested" does
    // not.
    EXPECT_EQ(Count(Put(L"0.xml", "<root><other/><nested><language/></nested></root>")), 0u);
    EXPECT_EQ(Count(Put(L"1.xml", "<?xml version=\"1.0\"?>\n<root>\n\t<language code=\"1040\"/>\n</root>\n")), 1u);
    // Two direct children count; the language inside "other" is below the path and is left out.
    EXPECT_EQ(Count(Put(L"2.xml", "<root><language/><other><language/></other><language/></root>")), 2u);
    // A root element with another name matches nothing on the path root/language.
    EXPECT_EQ(Count(Put(L"other-root.xml", "<config><language/></config>")), 0u);
}

TEST_F(XMLFileCountTest, OtherPathsCountTheirElements) {
    const std::wstring path = Put(L"a.xml", "<root><a><b/><b/><b/></a></root>");
    CXMLFile file(path, L"", false);
    EXPECT_EQ(file.GetValueCount(L"root/a/b"), 3u);
    // The path "root" matches the document element itself, once.
    EXPECT_EQ(file.GetValueCount(L"root"), 1u);
    EXPECT_EQ(file.GetValueCount(L"root/missing"), 0u);
}

TEST_F(XMLFileCountTest, MissingFileOrFolderCountsZero) {
    EXPECT_EQ(Count(m_box / L"missing.xml"), 0u);
    EXPECT_EQ(Count(m_box / L"no-folder\\missing.xml"), 0u);
    // Opening a folder path yields no document, and so a count of zero, not an exception.
    EXPECT_EQ(Count(m_box.Path()), 0u);  // a folder, not a file
}

// Each malformed input yields a count of zero instead of an exception.
TEST_F(XMLFileCountTest, UnparsableFilesCountZero) {
    EXPECT_EQ(Count(Put(L"empty.xml", "")), 0u);
    EXPECT_EQ(Count(Put(L"unclosed.xml", "<root><language></root>")), 0u);
    EXPECT_EQ(Count(Put(L"two-roots.xml", "<root><language/></root><root><language/></root>")), 0u);
    EXPECT_EQ(Count(Put(L"text.xml", "language=it-IT\r\n")), 0u);
    EXPECT_EQ(Count(Put(L"binary.xml", std::string("\x00\x01\xFF\xFE<\x00", 6))), 0u);
    EXPECT_EQ(Count(Put(L"bad-utf8.xml", "<root><language ISOname=\"\xC3\"/></root>")), 0u);
    EXPECT_EQ(Count(Put(L"undeclared-entity.xml", "<root><language/>&unknown;</root>")), 0u);
}

TEST_F(XMLFileCountTest, EncodingsItCannotWriteBackCountZero) {
    // Documents in encodings the class cannot write back are refused at opening, so a later Save
    // cannot change their encoding.
    EXPECT_EQ(Count(Put(L"sjis.xml", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><root><language/></root>")), 0u);
    EXPECT_EQ(Count(Put(L"utf32.xml", std::string("<\0\0\0r\0\0\0", 8))), 0u);
}

TEST_F(XMLFileCountTest, AnInvalidPathThrowsXMLException) {
    CXMLFile file(Put(L"a.xml", "<root><language/></root>"), L"", false);
    // With a loaded document, a malformed path throws XMLException.
    EXPECT_THROW(file.GetValueCount(L"root/[language"), XMLException);
    // Without a document nothing is evaluated.
    EXPECT_EQ(CXMLFile(m_box / L"missing.xml", L"", false).GetValueCount(L"root/[language"), 0u);
}

// ---- Documents with a DTD ----------------------------------------------------------

using XMLFileDtdTest = XMLFileFixture;

// Which outcome: the document is refused before any parser sees it (MSXML's
// ProhibitDTD on Windows; Wine's MSXML ignores that property, so the class
// checks the prolog itself). It counts zero although the document has one
// language element of its own, and Save leaves it alone.
TEST_F(XMLFileDtdTest, DocumentWithExternalEntitiesIsRefusedAndNothingIsFetched) {
    LoopbackListener listener;
    // Without a working listener, the later check that nothing was contacted would pass for the
    // wrong reason.
    ASSERT_TRUE(listener.Ready());
    Put(L"entity.xml", "<language ISOname=\"fetched\"/>");
    // An external DTD on the listener, plus three external entities: one on the listener, one by a
    // file URL and one relative to the document.
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE root SYSTEM \"" + listener.Url("subset.dtd") + "\" [\n"
        "<!ENTITY remote SYSTEM \"" + listener.Url("entity.xml") + "\">\n"
        "<!ENTITY local SYSTEM \"file:///C:/setup-tests/XMLFile/entity.xml\">\n"
        "<!ENTITY relative SYSTEM \"entity.xml\">\n"
        "]>\n"
        "<root>&remote;&local;&relative;<language ISOname=\"inline\"/></root>\n";
    const std::wstring path = Put(L"CommonConfig.xml", document);
    {
        CXMLFile file(path, L"", false);
        EXPECT_EQ(file.GetValueCount(L"root/language"), 0u);
        // Even the root element counts zero: the whole document is refused, not just the parts
        // that come from entities.
        EXPECT_EQ(file.GetValueCount(L"root"), 0u);
        // The buffer starts as "x", so the empty result shows that GetAttribute wrote a
        // terminator.
        wchar_t buffer[1024] = L"x";
        file.GetAttribute(buffer, L"root/language", L"ISOname", 0);
        EXPECT_STREQ(buffer, L"");
        file.SetAttribute(L"root/language", L"ISOname", L"it-IT");
        file.Save();
    }
    // Checked after the object is gone, so any fetch made by opening, reading or saving would be
    // waiting by now.
    EXPECT_FALSE(listener.WasContacted());
    // The probe's own connection shows that WasContacted would have seen a fetch had there been
    // one.
    ASSERT_TRUE(listener.Contact());
    EXPECT_TRUE(listener.WasContacted());  // the probe itself works
    // The file is byte for byte as written, so Save changed nothing in a refused document.
    EXPECT_EQ(ReadFileBytes(path), document);
    // Only the two files written by the test remain; the save left no temporary file.
    EXPECT_EQ(Entries(), (Names{L"CommonConfig.xml", L"entity.xml"}));
    // Records the outcome in the test report.
    RecordProperty("dtd_outcome", "refused before parsing: counts 0, never written, nothing fetched");
}

TEST_F(XMLFileDtdTest, AnInternalSubsetAloneIsRefusedToo) {
    // A DOCTYPE that follows a comment and a processing instruction is still found.
    EXPECT_EQ(Count(Put(L"a.xml",
                        "<?xml version=\"1.0\"?>\n<!-- c -->\n<?pi x?>\n"
                        "<!DOCTYPE root [<!ATTLIST language code CDATA \"1040\">]>\n"
                        "<root><language/></root>\n")),
              0u);
    // The prolog check reads through a UTF-8 byte-order mark, through UTF-16 with a mark and
    // through UTF-16 without one.
    EXPECT_EQ(Count(Put(L"bom.xml", "\xEF\xBB\xBF<!DOCTYPE root><root><language/></root>")), 0u);
    EXPECT_EQ(Count(Put(L"utf16.xml", Utf16LE(L"\xFEFF<!DOCTYPE root><root><language/></root>"))), 0u);
    EXPECT_EQ(Count(Put(L"utf16-no-bom.xml", Utf16LE(L"<!DOCTYPE root><root><language/></root>"))), 0u);
}

TEST_F(XMLFileDtdTest, TheWordsOfADtdInsideCommentsOrTextAreNoDtd) {
    const std::wstring path = Put(L"a.xml",
                                  "<?xml version=\"1.0\"?>\n<!-- <!DOCTYPE root SYSTEM \"x.dtd\"> -->\n"
                                  "<root><language ISOname=\"&lt;!DOCTYPE\"/><![CDATA[<!DOCTYPE x>]]></root>\n");
    // A DOCTYPE inside a comment, an escaped attribute value or a CDATA section is not a DTD, so
    // the document is accepted.
    EXPECT_EQ(Count(path), 1u);
    // The escaped "&lt;" comes back as the character "<".
    EXPECT_EQ(Read(path, L"ISOname"), L"<!DOCTYPE");
}

// ---- GetAttribute -------------------------------------------------------------------

using XMLFileGetAttributeTest = XMLFileFixture;

TEST_F(XMLFileGetAttributeTest, ReadsTheAttributeOfTheFirstElement) {
    const std::wstring path = Put(L"a.xml",
                                  "<root><language ISOname=\"de-DE\" code=\"1031\"/>"
                                  "<language ISOname=\"it-IT\" code=\"1040\"/></root>");
    // Both elements match the path; the attribute is read from the first one.
    EXPECT_EQ(Read(path, L"ISOname"), L"de-DE");
    EXPECT_EQ(Read(path, L"code"), L"1031");
}

TEST_F(XMLFileGetAttributeTest, MissingAttributeElementOrFileGivesTheEmptyText) {
    const std::wstring path = Put(L"a.xml", "<root><language code=\"1031\" empty=\"\"/><text>x</text></root>");
    const struct {
        std::wstring file, element, attribute;
    } cases[] = {
        {path, L"root/language", L"ISOname"},  {path, L"root/language", L"empty"},
        {path, L"root/missing", L"code"},      {path, L"root/text/text()", L"code"},
        {m_box / L"missing.xml", L"root/language", L"code"},
    };
    for (const auto& c : cases) {
        CXMLFile file(c.file, L"", false);
        wchar_t buffer[1024];
        // The whole buffer is filled first, so a zero in the first character can only come from
        // GetAttribute.
        std::fill(std::begin(buffer), std::end(buffer), L'x');
        file.GetAttribute(buffer, c.element, c.attribute, 0);
        EXPECT_EQ(buffer[0], L'\0') << Narrow(c.element) << " " << Narrow(c.attribute);
    }
}

TEST_F(XMLFileGetAttributeTest, ALongValueIsCutToTheBufferAndTerminated) {
    const std::wstring path = Put(L"a.xml", "<root><language ISOname=\"" + std::string(1500, 'a') + "\"/></root>");
    // 1500 characters in a 1024 buffer come back as 1023 characters and a terminator.
    EXPECT_EQ(Read(path, L"ISOname"), std::wstring(1023, L'a'));

    CXMLFile file(path, L"", false);
    wchar_t small[8];
    // Without a capacity argument, the array's length is used: 8 characters leave room for 7 and
    // the terminator.
    file.GetAttribute(small, L"root/language", L"ISOname", 0);
    EXPECT_STREQ(small, L"aaaaaaa");

    // Nothing is written past the capacity given.
    wchar_t guarded[16];
    std::fill(std::begin(guarded), std::end(guarded), L'#');
    // A capacity of 5 gives 4 characters and a terminator; the 11 characters beyond it keep their
    // "#".
    file.GetAttribute(guarded, L"root/language", L"ISOname", 0, 5);
    EXPECT_EQ(std::wstring(guarded, 16), std::wstring(L"aaaa") + L'\0' + std::wstring(11, L'#'));
    // A capacity of 0 writes nothing at all: the "a" from the previous call is still there.
    file.GetAttribute(guarded, L"root/language", L"ISOname", 0, 0);
    EXPECT_EQ(guarded[0], L'a');
    // A capacity of 1 leaves room only for the terminator, and the character after it is
    // untouched.
    file.GetAttribute(guarded, L"root/language", L"ISOname", 0, 1);
    EXPECT_EQ(guarded[0], L'\0');
    EXPECT_EQ(guarded[1], L'a');
}

// The value is "abcdef", one character outside the BMP (two UTF-16 units), then "xyz". An 8-unit
// buffer holds 7 characters, which would cut the pair after its first half, so the cut falls after
// "abcdef". A 9-unit buffer holds the pair exactly.
TEST_F(XMLFileGetAttributeTest, TheCutNeverSplitsASurrogatePair) {
    const std::wstring path = Put(L"a.xml", Narrow(L"<root><language ISOname=\"abcdef\U0001F600xyz\"/></root>"));
    CXMLFile file(path, L"", false);
    wchar_t buffer[8];
    file.GetAttribute(buffer, L"root/language", L"ISOname", 0);
    EXPECT_STREQ(buffer, L"abcdef");
    wchar_t wider[9];
    file.GetAttribute(wider, L"root/language", L"ISOname", 0);
    EXPECT_STREQ(wider, L"abcdef\U0001F600");
}

TEST_F(XMLFileGetAttributeTest, NonAsciiValuesComeBackIntactInEveryEncoding) {
    // A value with non-ASCII characters at both ends, so a wrong decoding shows at its edges.
    const std::wstring vtNull = L"\u00a7|VT_NULL|\u00a7";
    const std::wstring body = L"<root><language ISOname=\"" + vtNull + L"\" code=\"caf\u00e9\"/></root>";
    // The same value must come back from UTF-8 with a declaration, without one and with a
    // byte-order mark, from ISO-8859-1, from UTF-16, and from character references.
    EXPECT_EQ(Read(Put(L"utf8.xml", Narrow(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body)), L"ISOname"), vtNull);
    EXPECT_EQ(Read(Put(L"utf8-bare.xml", Narrow(body)), L"ISOname"), vtNull);
    EXPECT_EQ(Read(Put(L"utf8-bom.xml", "\xEF\xBB\xBF" + Narrow(body)), L"ISOname"), vtNull);
    const std::wstring latin1 = Put(L"latin1.xml", Latin1(L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body));
    EXPECT_EQ(Read(latin1, L"ISOname"), vtNull);
    EXPECT_EQ(Read(latin1, L"code"), L"caf\u00e9");
    EXPECT_EQ(Read(Put(L"utf16.xml", Utf16LE(L"\xFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body)), L"ISOname"),
              vtNull);
    // In windows-1252 the byte 0x80 is the euro sign, which ISO-8859-1 does not have.
    EXPECT_EQ(Read(Put(L"cp1252.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                                      "<root><language ISOname=\"\x80 \xA7\"/></root>"),
                   L"ISOname"),
              L"\u20ac \u00a7");
    EXPECT_EQ(Read(Put(L"references.xml", "<root><language ISOname=\"&#xA7;|VT_NULL|&#167;\"/></root>"), L"ISOname"),
              vtNull);
}

// ---- SetAttribute and Save ---------------------------------------------------------

using XMLFileSaveTest = XMLFileFixture;

// An ISO-8859-1 configuration with everything Save must keep.
const std::wstring kLatin1Document =
    L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    L"<!-- Gemeinsame Konfiguration f\u00fcr \"Ger\u00e4te\" -->\n"
    L"<root version=\"2\">\n"
    L"\t<!-- Sprache der Installation -->\n"
    L"\t<language ISOname=\"de-DE\" code=\"1031\"/>\n"
    L"  <name lang=\"fr\">Caf\u00e9 cr\u00e8me &amp; co, \u00a7 4 &lt;b/&gt;</name>\n"
    L"\t<paths>\n"
    L"\t\t<path id=\"1\" value=\"C:\\Program Files\\Zantor\"/>\n"
    L"\t  <path id=\"2\" value=\"\"/>\n"
    L"\t</paths>\n"
    L"</root>\n";

// One document saved after some attribute changes: the bytes it must have
// afterwards (line ends as LF), the changes read back, and no file left over.
struct AttributeChange {
    // The element path, the attribute and the value for one SetAttribute call.
    const wchar_t* element;
    const wchar_t* attribute;
    std::wstring value;
};
struct SaveCase {
    const char* name;
    std::string original;
    std::vector<AttributeChange> changes;
    // The bytes the file must hold after Save, with line ends compared as LF.
    std::string expected;
};

// The cases are built on each call, so the checks inside Latin1 and Replace run within the test
// that uses them.
std::vector<SaveCase> SaveCases() {
    const std::string latin1 = Latin1(kLatin1Document);
    // A byte-order mark followed by UTF-8 text, including a character outside the BMP.
    const std::string utf8 =
        "\xEF\xBB\xBF" + Narrow(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                L"<root>\n"
                                L"\t<language ISOname=\"\u00a7|VT_NULL|\u00a7\" code=\"1040\"/>\n"
                                L"  <note>\u20ac 5, \U0001F600, \u00e9t\u00e9</note>\n"
                                L"</root>\n");
    const std::string windows1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                                    "<root>\n\t<language ISOname=\"de-DE\" price=\"\x80 5\"/>\n</root>\n";
    // Single quotes, extra blanks, a lower-case encoding name and a standalone flag: the
    // declaration must come back exactly as written.
    const std::string oddDeclaration = "<?xml version='1.0'   encoding='iso-8859-1' standalone='yes' ?>\n"
                                       "<root><language ISOname=\"de-DE\"/></root>\n";
    // A document without a declaration must not gain one on save.
    const std::string noDeclaration = "<root>\n  <language ISOname=\"de-DE\"/>\n</root>\n";
    // Two language elements: a change must reach only the first.
    const std::string twoLanguages = "<root>\n\t<language code=\"1\"/>\n\t<language code=\"2\"/>\n</root>\n";
    return {
        {"Latin-1 document, one attribute", latin1, {{L"root/language", L"ISOname", L"it-IT"}},
         Replace(latin1, "ISOname=\"de-DE\"", "ISOname=\"it-IT\"")},
        {"Latin-1 document, values beyond ASCII and beyond Latin-1", latin1,
         {{L"root/language", L"ISOname", L"\u00a7|VT_NULL|\u00a7"},
          {L"root/language", L"code", L"\u20ac \U0001F600"}},
         Replace(Replace(latin1, "ISOname=\"de-DE\"", "ISOname=\"\xA7|VT_NULL|\xA7\""), "code=\"1031\"",
                 "code=\"&#8364; &#128512;\"")},
        {"UTF-8 document keeps its byte-order mark", utf8, {{L"root/language", L"code", L"1036"}},
         Replace(utf8, "code=\"1040\"", "code=\"1036\"")},
        {"windows-1252 document", windows1252, {{L"root/language", L"ISOname", L"\u20ac\u00a7\u0100"}},
         Replace(windows1252, "\"de-DE\"", "\"\x80\xA7&#256;\"")},
        {"declaration kept byte for byte", oddDeclaration, {{L"root/language", L"ISOname", L"it-IT"}},
         Replace(oddDeclaration, "de-DE", "it-IT")},
        {"no declaration added", noDeclaration, {{L"root/language", L"ISOname", L"it-IT"}},
         Replace(noDeclaration, "de-DE", "it-IT")},
        // Only MSXML's own normalisations: quotes, character references, line ends.
        {"MSXML's normalisations only",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
         "<root a='single'>\r\n\t<language ISOname='de-DE' code=\"&#49;031\"/>\r\n"
         "\t<t>caf&#233; &#x20AC;</t>\r\n</root>\r\n",
         {{L"root/language", L"ISOname", L"it-IT"}},
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
         "<root a=\"single\">\n\t<language ISOname=\"it-IT\" code=\"1031\"/>\n"
         "\t<t>caf\xE9 &#8364;</t>\n</root>\n"},
        {"unchanged document written back as it was", latin1, {}, latin1},
        {"only the first element at the path changes", twoLanguages,
         {{L"root/language", L"code", L"9"}, {L"root/missing", L"code", L"9"}},
         Replace(twoLanguages, "code=\"1\"", "code=\"9\"")},
        {"a new attribute is added", "<root><language ISOname=\"de-DE\"/></root>\n",
         {{L"root/language", L"code", L"1031"}}, "<root><language ISOname=\"de-DE\" code=\"1031\"/></root>\n"},
    };
}

TEST_F(XMLFileSaveTest, EachDocumentChangesInItsChangedAttributesOnly) {
    // Each case writes a.xml afresh, so a case never starts from the output of the one before.
    for (const SaveCase& c : SaveCases()) {
        const std::wstring path = Put(L"a.xml", c.original);
        {
            // The object is released at the end of this scope, before the file is read back.
            CXMLFile file(path, L"", false);
            for (const AttributeChange& change : c.changes) {
                file.SetAttribute(change.element, change.attribute, change.value);
            }
            file.Save();
        }
        // The expected texts in the cases also show the rule for characters outside the encoding:
        // the euro sign and U+1F600 become the references "&#8364;" and "&#128512;" in the Latin-1
        // file.
        EXPECT_EQ(LineEndsAsLf(ReadFileBytes(path)), c.expected) << c.name;
        for (const AttributeChange& change : c.changes) {
            // Read looks only at root/language, so changes on other paths (such as root/missing,
            // which changes nothing) are not read back.
            if (std::wstring(change.element) != L"root/language") continue;
            EXPECT_EQ(Read(path, change.attribute), change.value) << c.name << ": " << Narrow(change.attribute);
        }
        // No temporary file remains beside a.xml after the save.
        EXPECT_EQ(Entries(), (Names{L"a.xml"})) << c.name;
    }
}

TEST_F(XMLFileSaveTest, Utf16DocumentStaysUtf16) {
    const std::wstring text = L"\xFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                              L"<root>\n\t<language ISOname=\"\u00a7|VT_NULL|\u00a7\" code=\"\u20ac\"/>\n</root>\n";
    const std::wstring path = Put(L"a.xml", Utf16LE(text));
    {
        CXMLFile file(path, L"", false);
        file.SetAttribute(L"root/language", L"ISOname", L"it-IT");
        file.Save();
    }
    std::wstring expected = text;
    // The value is 11 UTF-16 units: the two section signs, the two bars and the seven letters of
    // VT_NULL.
    expected.replace(expected.find(L"\u00a7|VT_NULL|\u00a7"), 11, L"it-IT");
    // The byte-order mark, the UTF-16 encoding and everything apart from the one value come back
    // unchanged.
    EXPECT_EQ(Utf16LineEndsAsLf(ReadFileBytes(path)), Utf16LE(expected));
}

TEST_F(XMLFileSaveTest, MarkupCharactersInAValueRoundTrip) {
    const std::wstring value = L"a\"b<c>&d'e \u00a7";
    const std::wstring path = Put(L"a.xml", "<root><language ISOname=\"x\"/></root>");
    {
        CXMLFile file(path, L"", false);
        // Quotes, angle brackets, an ampersand and an apostrophe must be escaped on save and
        // restored on read.
        file.SetAttribute(L"root/language", L"ISOname", value);
        file.Save();
    }
    EXPECT_EQ(Read(path, L"ISOname"), value);
    // A count of one shows that the saved document still parses.
    EXPECT_EQ(Count(path), 1u);
}

TEST_F(XMLFileSaveTest, SavingTwiceKeepsTheDeclarationAndBothChanges) {
    const std::string original = Latin1(kLatin1Document);
    const std::wstring path = Put(L"a.xml", original);
    {
        CXMLFile file(path, L"", false);
        file.SetAttribute(L"root/language", L"ISOname", L"fr-FR");
        file.Save();
        file.SetAttribute(L"root/language", L"code", L"1036");
        // The second Save on the same object keeps the first change as well as the declaration.
        file.Save();
    }
    const std::string expected = Replace(Replace(original, "\"de-DE\"", "\"fr-FR\""), "\"1031\"", "\"1036\"");
    EXPECT_EQ(LineEndsAsLf(ReadFileBytes(path)), expected);
}

TEST_F(XMLFileSaveTest, TheDestructorDoesNotSave) {
    const std::string original = "<root><language ISOname=\"de-DE\"/></root>";
    const std::wstring path = Put(L"a.xml", original);
    {
        CXMLFile file(path, L"", false);
        file.SetAttribute(L"root/language", L"ISOname", L"it-IT");
    }
    // Without Save, the change made in memory never reaches the file.
    EXPECT_EQ(ReadFileBytes(path), original);
}

TEST_F(XMLFileSaveTest, AMissingFileIsNeverWritten) {
    const std::wstring path = m_box / L"CommonConfig.xml";
    {
        CXMLFile file(path, L"", false);
        file.SetAttribute(L"root/language", L"ISOname", L"it-IT");
        file.Save();
    }
    // Save does not create a file that was missing when the object was opened.
    EXPECT_FALSE(PathExists(path));
    // No temporary file remains either.
    EXPECT_EQ(Entries(), Names{});
}

TEST_F(XMLFileSaveTest, AnUnparsableFileIsNeverWritten) {
    // An unclosed element and an empty file both fail to parse, so Save leaves their bytes as they
    // were.
    for (const std::string& original : {std::string("<root><language ISOname=\"de-DE\"></root>"), std::string()}) {
        const std::wstring path = Put(L"CommonConfig.xml", original);
        {
            CXMLFile file(path, L"", false);
            file.SetAttribute(L"root/language", L"ISOname", L"it-IT");
            file.Save();
        }
        EXPECT_EQ(ReadFileBytes(path), original);
        EXPECT_EQ(Entries(), (Names{L"CommonConfig.xml"}));
    }
}

// The new file takes the old one's attributes: a hidden (or system) file
// stays so, and the document changes in the one attribute written.
TEST_F(XMLFileSaveTest, AHiddenOrSystemFileKeepsItsAttributes) {
    const struct {
        const char* name;
        DWORD attributes;
    } cases[] = {
        {"hidden", FILE_ATTRIBUTE_HIDDEN},
        {"hidden system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {"plain", FILE_ATTRIBUTE_NORMAL},
    };
    const std::string original = Latin1(kLatin1Document);
    for (const auto& c : cases) {
        const std::wstring path = Put(L"CommonConfig.xml", original);
        ASSERT_TRUE(::SetFileAttributesW(path.c_str(), c.attributes)) << c.name;
        // Read back after setting, so the comparison uses what the system reports rather than the
        // value asked for.
        const DWORD before = ::GetFileAttributesW(path.c_str());
        {
            CXMLFile file(path, L"", false);
            // Confirms the document opened before its attributes are compared, so a refused
            // document cannot pass by leaving the file untouched.
            ASSERT_EQ(file.GetValueCount(L"root/language"), 1u) << c.name;
            file.SetAttribute(L"root/language", L"ISOname", L"it-IT");
            file.Save();
        }
        EXPECT_EQ(::GetFileAttributesW(path.c_str()), before) << c.name;
        EXPECT_EQ(LineEndsAsLf(ReadFileBytes(path)), Replace(original, "ISOname=\"de-DE\"", "ISOname=\"it-IT\""))
            << c.name;
        EXPECT_EQ(Entries(), (Names{L"CommonConfig.xml"})) << c.name;
        // Reset to normal so that the next case's Put can rewrite the file; overwriting a hidden
        // or system file with different attributes would fail.
        ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) << c.name;
    }
}

// Another name of the same file (a hard link) keeps the old content: the
// save replaces the name, it never writes through it.
TEST_F(XMLFileSaveTest, AHardLinkNamedLikeTheFileIsNotWrittenThrough) {
    const std::string original = "<root><language ISOname=\"de-DE\"/></root>";
    const std::wstring other = Put(L"other.xml", original);
    const std::wstring path = m_box / L"CommonConfig.xml";
    // CommonConfig.xml and other.xml are two names of the same file.
    ASSERT_TRUE(::CreateHardLinkW(path.c_str(), other.c_str(), nullptr));
    {
        CXMLFile file(path, L"", false);
        file.SetAttribute(L"root/language", L"ISOname", L"it-IT");
        file.Save();
    }
    // The other name keeps the old content, so Save made a new file under the name it was given
    // and did not write into the existing one.
    EXPECT_EQ(ReadFileBytes(other), original);
    // The saved name holds the new value.
    EXPECT_EQ(Read(path, L"ISOname"), L"it-IT");
    EXPECT_EQ(Entries(), (Names{L"CommonConfig.xml", L"other.xml"}));
}

// A save that cannot be done throws what failed, on which file and why; the
// file and its folder stay as they were, and no temporary file is left.
TEST_F(XMLFileSaveTest, AFailedSaveThrowsWhatFailedAndChangesNothing) {
    const std::string original = "<root><language ISOname=\"de-DE\"/></root>";
    const std::wstring folder = m_box / L"common";
    const std::wstring path = folder + L"\\CommonConfig.xml";
    const struct {
        const char* name;
        // Runs between opening and saving; a handle it answers stays open
        // during the save.
        std::function<fw::UniqueFileHandle()> prepare;
        std::wstring failure;
        bool folderStays;
    } cases[] = {
        {"read-only file",
         [&] {
             // A read-only file makes the save fail before anything is replaced.
             EXPECT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
             return fw::UniqueFileHandle();
         },
         L"Failed: save read-only file " + path + L": error 5.", true},
        // The replacement itself fails: another process holds the file without sharing.
        {"file held by another program",
         [&] {
             // Opening without any sharing keeps the file held open while Save runs.
             return fw::UniqueFileHandle(
                 ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
         },
         L"Failed: replace " + path + L": error 5.", true},
        {"folder gone",
         [&] {
             // Removing the whole folder makes even reading the file's attributes and security
             // fail.
             EXPECT_TRUE(testing_support::RemoveTreeForce(folder));
             return fw::UniqueFileHandle();
         },
         L"Failed: read the attributes and security of " + path + L": error 3.", false},
    };
    for (const auto& c : cases) {
        // Each case starts with a fresh folder and file, so one case's failure cannot affect the
        // next.
        testing_support::RemoveTreeForce(folder);
        WriteFileBytes(path, original);
        CXMLFile file(path, L"", false);
        ASSERT_EQ(file.GetValueCount(L"root/language"), 1u) << c.name;
        file.SetAttribute(L"root/language", L"ISOname", L"it-IT");
        DWORD before = INVALID_FILE_ATTRIBUTES;
        {
            const fw::UniqueFileHandle holder = c.prepare();
            // Taken after prepare, so the read-only attribute is part of what must stay unchanged.
            before = ::GetFileAttributesW(path.c_str());
            try {
                file.Save();
                // Reached only if Save returns normally, which counts as a failure here.
                ADD_FAILURE() << c.name << ": Save did not throw";
            } catch (const XMLException& error) {
                EXPECT_NE(error.Message().find(path), std::wstring::npos) << c.name << ": " << Narrow(error.Message());
                // FailureLine formats the failure that the exception carries, giving one line
                // naming the step, the file and the system error.
                EXPECT_EQ(fw::FailureLine(error.Failure()), c.failure) << c.name;
            }
        }
        if (c.folderStays) {
            EXPECT_EQ(ReadFileBytes(path), original) << c.name;
            EXPECT_EQ(::GetFileAttributesW(path.c_str()), before) << c.name;
            // The sandbox holds only the folder, and the search for "*.tmp" below confirms that no
            // temporary file remains inside it.
            EXPECT_EQ(Entries(), (Names{L"common"})) << c.name;
            WIN32_FIND_DATAW data;
            const fw::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*.tmp").c_str(), &data));
            EXPECT_FALSE(find) << c.name << ": a temporary file was left";
        } else {
            // The failed save did not recreate the folder that was removed.
            EXPECT_FALSE(PathExists(folder)) << c.name;
            EXPECT_EQ(Entries(), Names{}) << c.name;
        }
    }
}

// As the wizard source does: the wizard file stays open while CommonConfig.xml
// is opened, written and released.
TEST_F(XMLFileSaveTest, TwoObjectsOnTwoFilesAtOnce) {
    const std::string wizard = "<root><language ISOname=\"null\" code=\"1040\"/></root>\n";
    const std::string common = Latin1(kLatin1Document);
    const std::wstring wizardPath = Put(L"ConfigurationWizard.xml", wizard);
    const std::wstring commonPath = Put(L"CommonConfig.xml", common);
    {
        // The wizard file stays open across the whole inner scope, in which the other file is
        // opened, saved and released.
        CXMLFile wizardFile(wizardPath, L"", false);
        ASSERT_EQ(wizardFile.GetValueCount(L"root/language"), 1u);
        wchar_t code[1024];
        code[0] = L'\0';
        wizardFile.GetAttribute(code, L"root/language", L"code", 0);
        {
            CXMLFile commonFile(commonPath, L"", false);
            ASSERT_EQ(commonFile.GetValueCount(L"root/language"), 1u);
            // The code read from the wizard file is written into the other file.
            commonFile.SetAttribute(L"root/language", L"code", code);
            commonFile.Save();
        }
        wchar_t name[1024];
        name[0] = L'\0';
        wizardFile.GetAttribute(name, L"root/language", L"ISOname", 0);
        // The wizard object still reads its own document after the other object is gone.
        EXPECT_STREQ(name, L"null");
    }
    // The wizard file is never saved, so its bytes stay as they were.
    EXPECT_EQ(ReadFileBytes(wizardPath), wizard);
    EXPECT_EQ(LineEndsAsLf(ReadFileBytes(commonPath)), Replace(common, "code=\"1031\"", "code=\"1040\""));
    // Only the code attribute changed; ISOname in the saved file is still the original.
    EXPECT_EQ(Read(commonPath, L"ISOname"), L"de-DE");
    EXPECT_EQ(Entries(), (Names{L"CommonConfig.xml", L"ConfigurationWizard.xml"}));
}

// ---- The security descriptor a saved file takes over ---------------------------------

// Wine neither keeps nor reports descriptors faithfully, so what the save asks
// of the system is shown on descriptors built here: the owner, the group and
// the DACL as it is, protected or inheriting; never the SACL.
class XMLFileSecurityTest : public ::testing::Test {
protected:
    // Builds three well-known SIDs, a DACL that grants Users read access, and an empty descriptor
    // that each test fills in.
    XMLFileSecurityTest() {
        DWORD size = sizeof(m_administrators);
        EXPECT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, m_administrators, &size));
        size = sizeof(m_system);
        EXPECT_TRUE(::CreateWellKnownSid(WinLocalSystemSid, nullptr, m_system, &size));
        size = sizeof(m_users);
        EXPECT_TRUE(::CreateWellKnownSid(WinBuiltinUsersSid, nullptr, m_users, &size));
        // The ACL lives in a byte array aligned for DWORD access, with room for its single entry.
        EXPECT_TRUE(::InitializeAcl(reinterpret_cast<PACL>(m_dacl), sizeof(m_dacl), ACL_REVISION));
        EXPECT_TRUE(::AddAccessAllowedAce(reinterpret_cast<PACL>(m_dacl), ACL_REVISION, FILE_GENERIC_READ, m_users));
        EXPECT_TRUE(::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION));
    }
    PACL Dacl() { return reinterpret_cast<PACL>(m_dacl); }

    BYTE m_administrators[SECURITY_MAX_SID_SIZE];
    BYTE m_system[SECURITY_MAX_SID_SIZE];
    BYTE m_users[SECURITY_MAX_SID_SIZE];
    alignas(DWORD) BYTE m_dacl[256];
    SECURITY_DESCRIPTOR m_descriptor;
};

// The information flags must name owner, group and DACL, plus the DACL's protection; without a
// DACL they name only owner and group.
TEST_F(XMLFileSecurityTest, OwnerGroupAndDaclAreAskedForWithTheirProtection) {
    const SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    const struct {
        const char* name;
        bool withDacl;
        bool nullDacl;
        bool protectedDacl;
        SECURITY_INFORMATION asked;
    } cases[] = {
        {"protected DACL", true, false, true, parts | PROTECTED_DACL_SECURITY_INFORMATION},
        {"inheriting DACL", true, false, false, parts | UNPROTECTED_DACL_SECURITY_INFORMATION},
        {"null DACL (everyone)", true, true, false, parts | UNPROTECTED_DACL_SECURITY_INFORMATION},
        {"no DACL", false, false, false, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION},
    };
    for (const auto& c : cases) {
        // Each case starts from a blank descriptor, so nothing from the previous case remains.
        ASSERT_TRUE(::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION)) << c.name;
        ASSERT_TRUE(::SetSecurityDescriptorOwner(&m_descriptor, m_administrators, FALSE)) << c.name;
        ASSERT_TRUE(::SetSecurityDescriptorGroup(&m_descriptor, m_system, FALSE)) << c.name;
        if (c.withDacl) {
            PACL dacl = c.nullDacl ? nullptr : Dacl();
            ASSERT_TRUE(::SetSecurityDescriptorDacl(&m_descriptor, TRUE, dacl, FALSE)) << c.name;
        }
        // The protection bit is set or cleared explicitly for every case.
        ASSERT_TRUE(::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED,
                                                   c.protectedDacl ? SE_DACL_PROTECTED : 0)) << c.name;
        const fw::SecurityToKeep keep = fw::SecurityToKeepOf(&m_descriptor);
        EXPECT_EQ(keep.information, c.asked) << c.name;
        ASSERT_TRUE(keep.owner && keep.group) << c.name;
        EXPECT_TRUE(::EqualSid(keep.owner, m_administrators)) << c.name;
        EXPECT_TRUE(::EqualSid(keep.group, m_system)) << c.name;
        // The pointer is the descriptor's own DACL; it is null both for a null DACL and when there
        // is none.
        EXPECT_EQ(keep.dacl, c.withDacl && !c.nullDacl ? Dacl() : nullptr) << c.name;
        // The SACL and the integrity label are never asked for.
        EXPECT_FALSE(keep.information & (SACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION)) << c.name;
    }
}

TEST_F(XMLFileSecurityTest, ADescriptorWithoutOwnerOrGroupAsksForNeither) {
    // The descriptor from the constructor has no owner or group, only the DACL set here.
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&m_descriptor, TRUE, Dacl(), FALSE));
    const fw::SecurityToKeep keep = fw::SecurityToKeepOf(&m_descriptor);
    // Without owner or group, only the DACL and its unprotected state are asked for.
    EXPECT_EQ(keep.information, static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION |
                                                                   UNPROTECTED_DACL_SECURITY_INFORMATION));
    EXPECT_EQ(keep.owner, nullptr);
    EXPECT_EQ(keep.group, nullptr);
}

}  // namespace

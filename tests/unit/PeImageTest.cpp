// The export table and headers of a library, read from its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AllocationFailure.h"
#include "TestSupport.h"
#include "framework/Module.h"
#include "framework/PeImage.h"

using testing_support::ReadFileBytes;
using testing_support::WindowsPathOf;

namespace {

constexpr char kGetLang[] = "GetLang";

fw::CPeImageFacts OwnFacts() {
    fw::CPeImageFacts facts;
    EXPECT_TRUE(fw::ReadPeImageFacts(fw::ModuleFileName(fw::kLongestPath), nullptr, facts));
    return facts;
}

TEST(PeImage, BrandLibrariesShowTheirExports) {
    const struct {
        const char* library;
        bool exportsGetLang;
    } cases[] = {
        {BRANDYU_CULTURE_DLL, true},
        {BRANDYU_STDCALL_DLL, true},  // built with its decoration dropped
        {BRANDYU_NO_EXPORT_DLL, false},
    };
    const fw::CPeImageFacts own = OwnFacts();
    EXPECT_FALSE(own.isLibrary);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        fw::CPeImageFacts facts;
        ASSERT_TRUE(fw::ReadPeImageFacts(WindowsPathOf(c.library), kGetLang, facts));
        EXPECT_TRUE(facts.isLibrary);
        EXPECT_EQ(facts.machine, own.machine);
        EXPECT_EQ(facts.exportsFunction, c.exportsGetLang);
    }
}

TEST(PeImage, FilesThatAreNoImageAreRefused) {
    fw::CPeImageFacts facts;
    EXPECT_FALSE(fw::ReadPeImageFacts(WindowsPathOf(BRANDYU_CULTURE_DLL) + L".missing", kGetLang, facts));
    std::string headerOutside = "MZ" + std::string(0x3A, '\0') + std::string("\xF0\xFF\xFF\x7F", 4);
    for (const std::string& bytes : {std::string(), std::string("GetLang"), headerOutside}) {
        EXPECT_FALSE(fw::ParsePeImage(bytes, kGetLang, facts)) << testing::PrintToString(bytes);
    }
}

// Cut anywhere, a library is never read beyond its end, and a cut one
// exports nothing that the whole one does not.
TEST(PeImage, CutLibraryIsReadWithinItsBytes) {
    const std::string library = ReadFileBytes(WindowsPathOf(BRANDYU_NO_EXPORT_DLL));
    fw::CPeImageFacts whole;
    ASSERT_TRUE(fw::ParsePeImage(library, kGetLang, whole));
    for (size_t length = 0; length < library.size(); length += 61) {
        fw::CPeImageFacts cut;
        if (fw::ParsePeImage(library.substr(0, length), kGetLang, cut)) {
            EXPECT_FALSE(cut.exportsFunction) << length;
        }
    }
}

// A 32-bit library made by the test: its headers, a section table and the
// export data of its first section: the export directory, the table of
// name addresses (entry i names names[i % names.size()]) and the names.
// The other sections hold no data.
struct CraftedLibrary {
    WORD sections = 1;
    std::vector<std::string> names = {"Alpha", kGetLang, "Zeta"};
    size_t entries = 0;        // entries of the name table; 0: one per name
    bool lastUnended = false;  // the last name runs to the end of the data
    bool unordered = false;    // the second section lies below the first
    // Values written in place of the true ones.
    std::optional<DWORD> nameCount, exportRva, namesRva, firstNameRva;

    std::string Bytes() const {
        constexpr size_t kOptionalHeader = 0x58;
        constexpr size_t kSectionTable = kOptionalHeader + 0xE0;
        constexpr DWORD kDataRva = 0x1000;
        const size_t tableEntries = entries ? entries : names.size();
        std::string data(40 + 4 * tableEntries, '\0');
        std::vector<DWORD> nameRvas;
        for (size_t index = 0; index < names.size(); ++index) {
            nameRvas.push_back(kDataRva + static_cast<DWORD>(data.size()));
            data += names[index];
            if (!(lastUnended && index + 1 == names.size())) data += '\0';
        }
        Put(data, 24, nameCount.value_or(static_cast<DWORD>(tableEntries)));
        Put(data, 32, namesRva.value_or(kDataRva + 40));
        for (size_t index = 0; index < tableEntries; ++index) {
            Put(data, 40 + 4 * index, index == 0 && firstNameRva ? *firstNameRva : nameRvas[index % names.size()]);
        }
        const size_t dataOffset = kSectionTable + 40 * size_t{sections};
        std::string bytes(dataOffset, '\0');
        bytes[0] = 'M';
        bytes[1] = 'Z';
        Put(bytes, 0x3C, DWORD{0x40});
        Put(bytes, 0x40, DWORD{IMAGE_NT_SIGNATURE});
        Put(bytes, 0x44, WORD{IMAGE_FILE_MACHINE_I386});
        Put(bytes, 0x46, sections);
        Put(bytes, 0x54, WORD{0xE0});
        Put(bytes, 0x56, WORD{IMAGE_FILE_DLL | IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_32BIT_MACHINE});
        Put(bytes, kOptionalHeader, WORD{IMAGE_NT_OPTIONAL_HDR32_MAGIC});
        Put(bytes, kOptionalHeader + 92, DWORD{IMAGE_NUMBEROF_DIRECTORY_ENTRIES});
        Put(bytes, kOptionalHeader + 96, exportRva.value_or(kDataRva));
        Put(bytes, kOptionalHeader + 100, static_cast<DWORD>(data.size()));
        for (size_t index = 0; index < sections; ++index) {
            const size_t at = kSectionTable + 40 * index;
            const bool first = index == 0;
            const DWORD address = first ? kDataRva : unordered ? 0x800 : 0x01000000 + static_cast<DWORD>(index) * 0x10;
            Put(bytes, at + 8, first ? static_cast<DWORD>(data.size()) : DWORD{0x10});
            Put(bytes, at + 12, address);
            Put(bytes, at + 16, first ? static_cast<DWORD>(data.size()) : DWORD{0});
            Put(bytes, at + 20, first ? static_cast<DWORD>(dataOffset) : DWORD{0});
        }
        return bytes + data;
    }

    template <typename T>
    static void Put(std::string& bytes, size_t at, T value) {
        std::memcpy(&bytes[at], &value, sizeof(value));
    }
};

// Whatever its headers claim, a file is read in one pass over what it
// holds, in place: nothing is allocated, not even for the 600,000 names
// that share one long name, or for 65,535 sections (the loader takes 96).
TEST(PeImage, CraftedHeadersAreReadWithinTheLoadersLimitsAndInPlace) {
    const auto shared = [](std::string name) {
        CraftedLibrary library;
        library.names = {name};
        library.entries = 600000;
        return library;
    };
    const auto with = [](auto change) {
        CraftedLibrary library;
        change(library);
        return library;
    };
    const struct {
        const char* what;
        CraftedLibrary library;
        bool read;
        bool exportsGetLang;
    } cases[] = {
        {"sound", CraftedLibrary(), true, true},
        {"600,000 names sharing one long name", shared(kGetLang + std::string(4096, 'x')), true, false},
        {"600,000 names sharing GetLang", shared(kGetLang), true, true},
        {"more names than the table holds", with([](CraftedLibrary& l) { l.nameCount = 0x7FFFFFFF; }), false, false},
        {"96 sections", with([](CraftedLibrary& l) { l.sections = 96; }), true, true},
        {"97 sections", with([](CraftedLibrary& l) { l.sections = 97; }), false, false},
        {"65,535 sections", with([](CraftedLibrary& l) { l.sections = 65535; }), false, false},
        {"sections out of order", with([](CraftedLibrary& l) { l.sections = 2; l.unordered = true; }), false, false},
        {"GetLang running past the end",
         with([](CraftedLibrary& l) { l.names = {"Alpha", kGetLang}; l.lastUnended = true; }), false, false},
        {"another name running past the end",
         with([](CraftedLibrary& l) { l.names = {kGetLang, "Zeta"}; l.lastUnended = true; }), true, true},
        {"export directory out of range", with([](CraftedLibrary& l) { l.exportRva = 0x7000000; }), false, false},
        {"name table past its section", with([](CraftedLibrary& l) { l.namesRva = 0x1000 + 60; }), false, false},
        {"name out of range", with([](CraftedLibrary& l) { l.firstNameRva = 0xFFFFFFF0; }), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = c.library.Bytes();
        fw::CPeImageFacts facts;
        testing_support::AllocationCount allocations;
        EXPECT_EQ(fw::ParsePeImage(bytes, kGetLang, facts), c.read);
        EXPECT_EQ(allocations.Allocations(), 0);
        if (c.read) {
            EXPECT_EQ(facts.exportsFunction, c.exportsGetLang);
        }
    }
}

}  // namespace

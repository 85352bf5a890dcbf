// The export table and headers of a library, read from its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/Module.h"
#include "framework/PeImage.h"

using testing_support::ReadFileBytes;
using testing_support::WindowsPathOf;

namespace {

bool Exports(const fw::CPeImageFacts& facts, const std::string& name) {
    return std::find(facts.exportNames.begin(), facts.exportNames.end(), name) != facts.exportNames.end();
}

fw::CPeImageFacts OwnFacts() {
    fw::CPeImageFacts facts;
    EXPECT_TRUE(fw::ReadPeImageFacts(fw::ModuleFileName(fw::kLongestPath), facts));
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
        ASSERT_TRUE(fw::ReadPeImageFacts(WindowsPathOf(c.library), facts));
        EXPECT_TRUE(facts.isLibrary);
        EXPECT_EQ(facts.machine, own.machine);
        EXPECT_EQ(Exports(facts, "GetLang"), c.exportsGetLang);
    }
}

TEST(PeImage, FilesThatAreNoImageAreRefused) {
    fw::CPeImageFacts facts;
    EXPECT_FALSE(fw::ReadPeImageFacts(WindowsPathOf(BRANDYU_CULTURE_DLL) + L".missing", facts));
    std::string headerOutside = "MZ" + std::string(0x3A, '\0') + std::string("\xF0\xFF\xFF\x7F", 4);
    for (const std::string& bytes : {std::string(), std::string("GetLang"), headerOutside}) {
        EXPECT_FALSE(fw::ParsePeImage(bytes, facts)) << testing::PrintToString(bytes);
    }
}

// Cut anywhere, a library is never read beyond its end, and whatever names a
// cut one still gives are names of the whole one.
TEST(PeImage, CutLibraryIsReadWithinItsBytes) {
    const std::string library = ReadFileBytes(WindowsPathOf(BRANDYU_CULTURE_DLL));
    fw::CPeImageFacts whole;
    ASSERT_TRUE(fw::ParsePeImage(library, whole));
    for (size_t length = 0; length < library.size(); length += 61) {
        fw::CPeImageFacts cut;
        if (!fw::ParsePeImage(library.substr(0, length), cut)) continue;
        for (const std::string& name : cut.exportNames) EXPECT_TRUE(Exports(whole, name)) << name << " at " << length;
    }
}

}  // namespace

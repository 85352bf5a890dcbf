// What a Windows program or library file says of itself in its headers,
// read from the file's bytes: the file is never loaded, so none of its code
// runs. The headers are read within the loader's own limits, in one pass and
// in place: the time taken grows with the file, and nothing is allocated.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

struct CPeImageFacts {
    WORD machine = 0;              // the processor it is built for (IMAGE_FILE_MACHINE_I386, ...)
    bool isLibrary = false;        // a DLL rather than a program
    bool exportsFunction = false;  // its export table names the function asked for
};

// The loader's limit on the sections of a program file.
constexpr WORD kMostImageSections = 96;

// The facts of `bytes`, and whether they export `function` (null: none is
// asked for). False when they are no Windows program or library that the
// loader takes: more than kMostImageSections sections, sections out of
// order, headers or an export table that point outside the bytes, or an
// export name that runs out of its section before it tells itself from
// `function`.
bool ParsePeImage(const std::string& bytes, const char* function, CPeImageFacts& facts);
// The same for the file at `path` (opened for reading, shared with readers
// and writers); false also when it cannot be read.
bool ReadPeImageFacts(const std::wstring& path, const char* function, CPeImageFacts& facts);

}  // namespace fw

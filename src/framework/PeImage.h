// What a Windows program or library file says of itself in its headers,
// read from the file's bytes: the file is never loaded, so none of its code
// runs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace fw {

struct CPeImageFacts {
    WORD machine = 0;        // the processor it is built for (IMAGE_FILE_MACHINE_I386, ...)
    bool isLibrary = false;  // a DLL rather than a program
    std::vector<std::string> exportNames;  // the names of its export table, in its order
};

// The facts of `bytes`; false when they are no Windows program or library,
// or their headers or export table point outside them.
bool ParsePeImage(const std::string& bytes, CPeImageFacts& facts);
// The same for the file at `path` (opened for reading, shared with readers
// and writers); false also when it cannot be read.
bool ReadPeImageFacts(const std::wstring& path, CPeImageFacts& facts);

}  // namespace fw

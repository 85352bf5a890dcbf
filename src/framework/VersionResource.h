// The version resource of the running program: its file version and the
// values of its first string table.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

struct CProgramVersion {
    WORD fileVersion[4] = {};  // FILEVERSION, most significant part first
    std::wstring internalName;  // "InternalName"
};

// Reads the running program's version resource; false when it has none or
// it cannot be read.
bool ReadProgramVersion(CProgramVersion& version);

}  // namespace fw

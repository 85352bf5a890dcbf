// Folders of the system that the launcher finds through the system itself.
#pragma once

#include <string>

namespace fw {

// The folder for data shared by all users (C:\ProgramData on a standard
// system), as the system registers it for the machine; empty when unknown.
std::wstring ProgramDataFolder();

}  // namespace fw

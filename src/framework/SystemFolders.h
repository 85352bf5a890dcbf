// Folders of the system that the launcher finds through the system itself.
#pragma once

#include <string>

namespace fw {

// The folder for data shared by all users (C:\ProgramData on a standard
// system), as the system registers it for the machine; empty when unknown.
std::wstring ProgramDataFolder();
// The folder for the process's temporary files, as the system names it:
// GetTempPath2W where the system has it (which gives SYSTEM a folder of its
// own), else GetTempPathW. In the form FolderOf gives; empty when unknown.
std::wstring TempFolder();

}  // namespace fw

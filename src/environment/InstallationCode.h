// The installation code that id_file gives, and the vehicle line it
// installs: rules over text, which read no file and log nothing.
#pragma once

#include <string>
#include <vector>

namespace detection {

// What the lines of id_file give. A line carries a code when its first
// "idp=" does not open it; one character after "idp=" is skipped and the
// next two are the code (fewer where the line ends). The last such line
// counts.
struct InstallationCodeReading {
    std::wstring code;         // empty when no line carries one
    size_t codeLine = 0;       // the line it came from, counted from 1; 0 for none
    size_t codeLineCount = 0;  // how many lines carry a code
};
InstallationCodeReading InstallationCodeOf(const std::vector<std::wstring>& lines);

// The switch of the vehicle line that `code` installs (" -car", " -truck" or
// " -bike", each with its leading blank); empty for any other code.
std::wstring LineSwitchOfCode(const std::wstring& code);

}  // namespace detection

#include "environment/InstallationCode.h"

namespace detection {
namespace {

// Installation codes and the vehicle line each one installs.
struct InstallationCode {
    const wchar_t* code;
    const wchar_t* lineSwitch;
};
const InstallationCode kInstallationCodes[] = {
    {L"60", L" -car"},   {L"70", L" -car"},   {L"98", L" -car"},  {L"99", L" -car"},
    {L"61", L" -truck"}, {L"71", L" -truck"}, {L"96", L" -truck"},
    {L"62", L" -bike"},  {L"72", L" -bike"},
};

// The code of one id_file line: the first "idp=" must not open the line; one
// character after it is skipped, and the next two are the code.
bool CodeOfIdLine(const std::wstring& line, std::wstring& code) {
    const size_t at = line.find(L"idp=");
    if (at == std::wstring::npos || at == 0) return false;
    const size_t start = at + 5;
    code = start < line.size() ? line.substr(start, 2) : std::wstring();
    return true;
}

}  // namespace

InstallationCodeReading InstallationCodeOf(const std::vector<std::wstring>& lines) {
    InstallationCodeReading reading;
    for (size_t index = 0; index < lines.size(); ++index) {
        if (!CodeOfIdLine(lines[index], reading.code)) continue;
        reading.codeLine = index + 1;
        ++reading.codeLineCount;
    }
    return reading;
}

std::wstring LineSwitchOfCode(const std::wstring& code) {
    for (const InstallationCode& entry : kInstallationCodes) {
        if (code == entry.code) return entry.lineSwitch;
    }
    return std::wstring();
}

}  // namespace detection

// The command line of MediumCheck.exe: [--sarif FILE] [FOLDER], in either
// order, "/sarif" standing for "--sarif"; or one of "/?", "-h", "--help".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mediumcheck {

constexpr wchar_t kUsage[] = L"usage: MediumCheck.exe [--sarif FILE] [FOLDER]";

struct CheckOptions {
    bool valid = true;  // false: an argument too many, or --sarif without FILE
    bool help = false;
    std::wstring folder = L".";
    std::optional<std::wstring> sarifLog;  // the file the SARIF log goes to
};

// The options of the arguments that follow the program's name.
CheckOptions ParseOptions(const std::vector<std::wstring>& arguments);

}  // namespace mediumcheck

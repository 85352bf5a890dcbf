/*
 * Turns the arguments after the program's name into CheckOptions. A help switch counts only as the
 * sole argument. Otherwise --sarif or /sarif takes the next argument as the log file, and any
 * other argument is the folder. A second --sarif, a trailing --sarif or a second folder clears
 * valid, which ends the loop.
 */
#include "mediumcheck/Options.h"

namespace mediumcheck {
namespace {

bool AsksForHelp(const std::wstring& argument) {
    return argument == L"/?" || argument == L"-h" || argument == L"--help";
}

bool IsSarifOption(const std::wstring& argument) { return argument == L"--sarif" || argument == L"/sarif"; }

}  // namespace

CheckOptions ParseOptions(const std::vector<std::wstring>& arguments) {
    CheckOptions options;
    // With more arguments, "--help" is taken as a folder, so "--help X" is invalid as two folders.
    if (arguments.size() == 1 && AsksForHelp(arguments[0])) {
        options.help = true;
        return options;
    }
    bool folderGiven = false;
    for (size_t at = 0; at < arguments.size() && options.valid; ++at) {
        if (IsSarifOption(arguments[at])) {
            options.valid = !options.sarifLog && at + 1 < arguments.size();
            if (options.valid) options.sarifLog = arguments[++at];
        } else {
            options.valid = !folderGiven;
            folderGiven = true;
            options.folder = arguments[at];
        }
    }
    return options;
}

}  // namespace mediumcheck

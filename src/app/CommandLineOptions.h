// The launcher's options, read from its command line's arguments.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace setup {

struct CommandLineOptions {
    bool quiet = false;                  // /quiet or /q: no window, no message box
    bool wait = false;                   // /wait
    bool help = false;                   // /? or /help
    std::optional<WORD> language;        // the last /lang=<id> with a well-formed value
    std::wstring logPath;                // the last /log=<path> with a well-formed value; empty when none
    std::wstring invalid;                // the first option with a malformed value; empty when none
    std::vector<std::wstring> ignored;   // arguments that are no option, in order
    // How many arguments come up to and including the "--" that ends the
    // options; nothing when there is none.
    std::optional<size_t> endOfOptions;

    // A quiet run waits for the installer too.
    bool Waits() const { return wait || quiet; }
};

// Reads the options among `arguments` (as the system split the command
// line). An option starts with '/' or '-'; its name is compared without
// regard to ASCII case. A /lang value is 1 to 5 decimal digits, neither 0
// nor above 65535; any other is malformed. A /log value is an absolute path
// (X:\... or \\server\share\...) that names a file below its root; any
// other is malformed. "--" ends the options: what
// follows is not looked at. Every other argument is ignored.
CommandLineOptions ParseCommandLineOptions(const std::vector<std::wstring>& arguments);

}  // namespace setup

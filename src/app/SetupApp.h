// The application object: its instance start-up is the launcher's whole run.
#pragma once

#include <optional>

#include "framework/App.h"

namespace setup {
struct CommandLineOptions;
}  // namespace setup

class CSetupApp : public fw::CAppBase {
public:
    CSetupApp() = default;
    ~CSetupApp() override = default;

    // Runs the launcher once and answers FALSE, so no message loop follows.
    // The exit code tells how the run ended.
    BOOL InitInstance() override;

private:
    // The run once the log is open; answers its exit code.
    int Run(const setup::CommandLineOptions& options);
    // Starts the installer in the language the command line gives, or asks
    // for one; answers the exit code when the run ends here.
    std::optional<int> HandOverInAnUnsettledLanguage(const setup::CommandLineOptions& options);
    // The exit code once the installer was started, or not: when the run
    // waits, the installer's own, after the staging the run registered.
    int FinishHandOver();
};

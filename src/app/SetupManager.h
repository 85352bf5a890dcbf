// The launcher's state and its operations. One instance, theManager.
#pragma once

#include <windows.h>
#include <string>

#include "framework/Process.h"

class CSetupManager {
public:
    // How a staging run ended: the staged folder was moved into the line's
    // folder; there was nothing to move (no C:\sl_dll, or no earlier
    // installation); it was refused (someone else could have changed it); or
    // the move failed (a copy that stopped part-way, a failure inside).
    enum class StagingOutcome { Moved, NothingToMove, Refused, Failed };
    // How the hand-off to the installer went.
    enum class LaunchOutcome { NotTried, Started, Failed };

    // Command line and accessors.
    void SetCommandLine(const std::wstring& commandLine);
    std::wstring GetLanguage() const;
    // True when the command line is a line switch (-car, -truck, -bike).
    bool IsStagingRun() const;

    // Detection: brand, installation code, earlier installation, staging.
    // A staging run leaves its outcome in m_stagingOutcome.
    BOOL CheckSetup();
    bool GetORB4carPath();
    // A staging run's first step, before anything else: its RunOnce value,
    // which Windows removed before it started the run, written again for
    // the next logon. Nothing for any other command line.
    void RegisterStagingRunAgain();
    // A staging run's work for a line switch ("-car", "-truck", "-bike"):
    // C:\sl_dll moved into the line's folder. The registration (written
    // again at the start of a staging run, or left by the installation run
    // that does the work at once) is removed when the run ends by itself,
    // and stays after a failed move, so the next logon tries again.
    StagingOutcome RunStaging(const std::wstring& lineSwitch);
    // The installation code that the installation run recorded beside the
    // launcher's local copy, when `ownDirectory` is that copy's folder;
    // empty otherwise.
    std::wstring RecordedInstallationCode(const std::wstring& ownDirectory) const;
    // The staging run this run registered (m_strStagedSwitch), done at once
    // after the installer has ended well.
    void RunRegisteredStagingNow();
    // Staging for the next start: fresh, protected copies of the medium's
    // sl_dll and of the launcher, with m_strInstallation recorded beside
    // it, then the RunOnce entry. False (and logged) when anything failed;
    // no RunOnce entry is left then.
    bool StageSlDll(const std::wstring& lineSwitch);
    bool SetRunOnce(const std::wstring& program, const std::wstring& lineSwitch);
    // Registers the staging run of the launcher's local copy with the line
    // switch text (" -car").
    bool RegisterStagingRun(const std::wstring& lineSwitch);
    void RemoveRunOnce();
    bool CopyLP();

    // Language of an earlier installation.
    std::wstring GetCodeFromISOname(std::wstring isoName) const;
    bool GetLangFromBrandLibrary();
    bool GetLangFromCommonConfig();
    bool GetLangFromWizardConfiguration();

    // Installer hand-off.
    std::wstring GetConfirmationMessage(WORD wLanguage) const;
    void SetLanguageOption(WORD wLanguage);
    // Starts the installer; when m_bWaitForInstaller is set, keeps it in
    // m_installer to be waited for. The outcome is in m_launchOutcome.
    void LaunchSetup();
    // Waits until the installer LaunchSetup kept, and every process it
    // started, have ended; answers the installer's exit code.
    DWORD WaitForInstaller();

    std::wstring m_strCmdLine;        // trimmed command line
    std::wstring m_strInstallPath;    // install root of an earlier installation
    std::wstring m_strWizardConfig;   // root + \car\wizard\ConfigurationWizard.xml
    std::wstring m_strCommonConfig;   // root + \common\CommonConfig.xml
    std::wstring m_strCarPath;        // root + \car\misc\setuplauncher\ .
    std::wstring m_strTruckPath;      // root + \truck\misc\setuplauncher\ .
    std::wstring m_strBikePath;       // root + \bike\misc\setuplauncher\ .
    std::wstring m_strInstallation;   // installation code from id_file
    std::wstring m_strLanguage;       // installer option " /l<id>", empty until settled
    std::wstring m_strBrand;          // brand from brand\cd_cfg.ini

    std::wstring m_strInstallerArguments;  // handed to the installer after its language option
    bool m_bWaitForInstaller = false;      // LaunchSetup keeps the installer to be waited for
    std::wstring m_strStagedSwitch;        // " -car" when this run registered the staging run
    StagingOutcome m_stagingOutcome = StagingOutcome::NothingToMove;
    LaunchOutcome m_launchOutcome = LaunchOutcome::NotTried;
    fw::CStartedProcess m_installer;       // the installer started to be waited for

private:
    // The steps of CheckSetup.
    StagingOutcome MoveStagedFolder(const std::wstring& lineFolder);
    void DeleteInternetModeMarker(const std::wstring& lineSwitchText);
    void StageForNextStart(const std::wstring& ownDirectory, const std::wstring& lineSwitchText);
    void SettleLanguageOfEarlierInstallation();
};

// The earlier installation: its root from the registry, the paths derived
// from it and whether it is usable.
#include <windows.h>

#include "app/Locations.h"
#include "app/SetupManager.h"
#include "app/SetupStrings.h"
#include "environment/RegistryAccess.h"
#include "framework/HeldFolder.h"

bool CSetupManager::GetORB4carPath() {
    CRegistryAccess registry;
    registry.SelectRoot(HKEY_LOCAL_MACHINE);

    const std::wstring keyPath =
        locations::InstallKeyPath(m_strInstallation, m_strBrand, locations::KeySpelling::Lookup);
    if (!registry.HasKey(keyPath, HKEY_LOCAL_MACHINE)) return false;

    registry.SelectKey(keyPath);
    m_strInstallPath = registry.ReadText(L"", L"");
    m_strWizardConfig = m_strInstallPath + L"\\car\\wizard\\ConfigurationWizard.xml";
    m_strCommonConfig = m_strInstallPath + L"\\common\\CommonConfig.xml";
    m_strCarPath = m_strInstallPath + L"\\car\\misc\\setuplauncher\\";
    m_strTruckPath = m_strInstallPath + L"\\truck\\misc\\setuplauncher\\";
    m_strBikePath = m_strInstallPath + L"\\bike\\misc\\setuplauncher\\";

    // A root that is empty or not absolute would make the derived paths
    // point below the current drive or directory, which the person who
    // started the launcher chose: no installation of ours.
    if (!setup::IsAbsolutePath(m_strInstallPath)) return false;

    // Both are looked for, from the root down through held folders (a link
    // that someone else put on the way hides what is behind it); either one
    // makes the installation usable.
    const bool hasWizardConfig = fw::EntryExistsBelow(m_strInstallPath, m_strWizardConfig);
    const bool hasCommonConfig = fw::EntryExistsBelow(m_strInstallPath, m_strCommonConfig);
    return hasWizardConfig || hasCommonConfig;
}

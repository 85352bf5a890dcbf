// The language of an earlier installation: the brand library first, then the
// installation's CommonConfig.xml, then its ConfigurationWizard.xml.
#include <cwchar>
#include <string>

#include "app/Locations.h"
#include "app/SetupManager.h"
#include "app/SetupStrings.h"
#include "framework/ExportCall.h"
#include "framework/HeldFolder.h"
#include "framework/Library.h"
#include "framework/Path.h"
#include "xmlconfig/XMLFile.h"

namespace {

using locations::kLanguageTextCapacity;
constexpr wchar_t kLanguageElement[] = L"root/language";
constexpr wchar_t kIsoNameAttribute[] = L"ISOname";
constexpr wchar_t kCodeAttribute[] = L"code";
constexpr wchar_t kAbsentIsoName[] = L"\u00a7|VT_NULL|\u00a7";

// A language code from a configuration file goes onto the installer's
// command line, so only a plain number of 1 to 5 digits is taken; any other
// text counts as no code at all.
bool IsLanguageCode(const std::wstring& code) {
    if (code.empty() || code.size() > 5) return false;
    for (wchar_t c : code) {
        if (c < L'0' || c > L'9') return false;
    }
    return true;
}

std::wstring ReadLanguageAttribute(CXMLFile& file, wchar_t (&buffer)[kLanguageTextCapacity], const wchar_t* attribute) {
    file.GetAttribute(buffer, kLanguageElement, attribute, 0);
    return std::wstring(buffer, ::wcsnlen(buffer, kLanguageTextCapacity));
}

// A configuration file of the earlier installation, reached through folders
// held while the object lives: a link on the way that the links rule refuses
// hides the file, which is then neither read nor written.
class InstallationFile {
public:
    InstallationFile(const std::wstring& root, const std::wstring& path) : m_strName(fw::BaseName(path)) {
        m_folders.Hold(root, fw::Dir(path));
    }
    // The existence test: the file opens with no access rights asked,
    // shared for reading.
    bool CanBeOpened() const { return Folder().OpenTrusted(m_strName, 0, FILE_SHARE_READ).IsValid(); }
    const fw::CHeldFolder& Folder() const { return m_folders.Innermost(); }
    const std::wstring& Name() const { return m_strName; }

private:
    fw::CHeldPath m_folders;
    std::wstring m_strName;
};

// Writes one attribute of the language element of CommonConfig.xml, when the
// file is there and has that element.
void CopyIntoCommonConfig(const std::wstring& root, const std::wstring& commonConfig, const wchar_t* attribute,
                          const std::wstring& value) {
    const InstallationFile common(root, commonConfig);
    if (!common.CanBeOpened()) return;
    CXMLFile file(common.Folder(), common.Name());
    if (file.GetValueCount(kLanguageElement) == 0) return;
    file.SetAttribute(kLanguageElement, attribute, value);
    file.Save();
}

}  // namespace

bool CSetupManager::GetLangFromBrandLibrary() {
    wchar_t buffer[kLanguageTextCapacity] = {};
    fw::CLibrary library;
    if (!library.Load(locations::kBrandLibrary)) return false;
    const FARPROC getLang = library.Function<FARPROC>(locations::kBrandLibraryFunction);
    if (!getLang) return false;
    if (!fw::CallTextFunction(getLang, buffer, static_cast<int>(kLanguageTextCapacity))) return false;

    // A library that writes no terminator still cannot make us read past the buffer.
    const std::wstring lcid = GetCodeFromISOname(std::wstring(buffer, ::wcsnlen(buffer, kLanguageTextCapacity)));
    if (!lcid.empty()) m_strLanguage = L" /l" + lcid;
    return true;
}

bool CSetupManager::GetLangFromCommonConfig() {
    const InstallationFile common(m_strInstallPath, m_strCommonConfig);
    if (!common.CanBeOpened()) return false;
    CXMLFile file(common.Folder(), common.Name());
    if (file.GetValueCount(kLanguageElement) == 0) return false;

    wchar_t buffer[kLanguageTextCapacity] = {};
    const std::wstring isoName = ReadLanguageAttribute(file, buffer, kIsoNameAttribute);
    if (!isoName.empty() && isoName != kAbsentIsoName) {
        const std::wstring lcid = GetCodeFromISOname(isoName);
        if (!lcid.empty()) m_strLanguage = L" /l" + lcid;
        return true;
    }

    const std::wstring code = ReadLanguageAttribute(file, buffer, kCodeAttribute);
    if (!IsLanguageCode(code)) return false;
    m_strLanguage = L" /l" + code;
    return true;
}

bool CSetupManager::GetLangFromWizardConfiguration() {
    const InstallationFile wizardFile(m_strInstallPath, m_strWizardConfig);
    CXMLFile wizard(wizardFile.Folder(), wizardFile.Name());
    if (wizard.GetValueCount(kLanguageElement) == 0) return false;

    wchar_t isoBuffer[kLanguageTextCapacity] = {};
    const std::wstring isoName = ReadLanguageAttribute(wizard, isoBuffer, kIsoNameAttribute);
    if (setup::UpperAscii(isoName).find(L"NULL") == std::wstring::npos) {
        const std::wstring lcid = GetCodeFromISOname(isoName);
        if (!lcid.empty()) m_strLanguage = L" /l" + lcid;
        CopyIntoCommonConfig(m_strInstallPath, m_strCommonConfig, kIsoNameAttribute, isoName);
        return true;
    }

    wchar_t codeBuffer[kLanguageTextCapacity] = {};
    const std::wstring code = ReadLanguageAttribute(wizard, codeBuffer, kCodeAttribute);
    if (!IsLanguageCode(code)) return false;
    m_strLanguage = L" /l" + code;
    CopyIntoCommonConfig(m_strInstallPath, m_strCommonConfig, kCodeAttribute, code);
    return true;
}

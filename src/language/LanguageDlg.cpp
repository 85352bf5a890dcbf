/*
 * Runs the language-choice dialog: the combo box lists the languages of the medium's list file,
 * the first selection follows the system's default locale with kEnglishUK behind it, and each
 * selection reloads and applies the caption, prompt and button texts in that language. m_wLanguage
 * names the language last applied; confirming shows its confirmation text and, on Yes, hands that
 * language to theManager and starts the installer.
 */
#include "language/LanguageDlg.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/Globals.h"
#include "app/Locations.h"
#include "app/SetupStrings.h"
#include "framework/MessageBox.h"
#include "framework/Resources.h"
#include "framework/SystemError.h"
#include "framework/TextFile.h"
#include "launch/ConfirmationText.h"
#include "res/resource.h"

namespace {

constexpr WORD kEnglishUK = locations::kFallbackLanguage;
constexpr WORD kEnglishUS = 1033;
// SelectInitialLanguage turns a system locale of the first into the second before taking its low
// word, so both reach the same list entry.
constexpr LCID kSpanishModernSort = 3082;
constexpr LCID kSpanishTraditionalSort = 1034;

// Returns 0 so LoadStringForLanguage can hand it straight back as the length copied, with `target`
// left as it was.
int ShowLastErrorBox() {
    fw::ShowMessageBox(nullptr, fw::SystemErrorText(::GetLastError()), L"Error", MB_OK | MB_ICONINFORMATION);
    return 0;
}

}  // namespace

int LoadStringForLanguage(HMODULE module, UINT id, WORD wLanguage, std::wstring& target) {
    if (!module) module = ::GetModuleHandleW(nullptr);
    // The requested language is used only when the module has the string block holding `id` in it;
    // otherwise the first read uses kEnglishUK.
    const WORD blockLanguage = fw::HasStringBlock(module, id, wLanguage) ? wLanguage : kEnglishUK;
    std::wstring text;
    if (!fw::ReadStringEntry(module, id, blockLanguage, text)) return ShowLastErrorBox();
    // An entry that exists but is empty is read again from the kEnglishUS block; if that is empty
    // too, `target` becomes empty and 0 comes back with no box.
    if (text.empty() && !fw::ReadStringEntry(module, id, kEnglishUS, text)) return ShowLastErrorBox();
    target = text;
    return static_cast<int>(target.size());
}

CLanguageDlg::CLanguageDlg(HWND parent)
    : fw::CModalDialog(IDD_LANGUAGE, parent),
      m_hIcon(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON,
                                              0, 0, LR_DEFAULTSIZE | LR_SHARED))) {}

CLanguageDlg::~CLanguageDlg() = default;

void CLanguageDlg::DoDataExchange() { m_cboLanguage.Attach(Item(IDC_LANGUAGE)); }

BOOL CLanguageDlg::OnInitDialog() {
    ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SelectInitialLanguage();
    return TRUE;
}

bool CLanguageDlg::ReadMediumLanguageList(std::vector<languages::LanguageListLine>& list) {
    const std::optional<std::wstring> ownDirectory = setup::LauncherDirectory(locations::kLauncherPathCapacity);
    std::vector<std::wstring> lines;
    // Either failure, a launcher directory beyond kLauncherPathCapacity or an unreadable file,
    // returns false and leaves `list` untouched.
    if (!ownDirectory || !fw::ReadTextLines(*ownDirectory + locations::kLanguageList, lines)) return false;
    list = languages::ReadLanguageList(lines);
    return true;
}

bool CLanguageDlg::ListsLanguage(WORD wLanguage) {
    std::vector<languages::LanguageListLine> list;
    if (!ReadMediumLanguageList(list)) return false;
    return std::any_of(list.begin(), list.end(), [wLanguage](const languages::LanguageListLine& line) {
        return line.IsListed() && line.value == static_cast<long>(wLanguage);
    });
}

void CLanguageDlg::FillLanguageList(const fw::CComboBoxCtrl& comboBox) {
    std::vector<languages::LanguageListLine> list;
    if (!ReadMediumLanguageList(list)) return;
    comboBox.ResetContent();
    for (const languages::LanguageListLine& line : list) {
        if (!line.IsListed()) continue;
        const int index = comboBox.AddString(GetLanguageName(line.Language()));
        // The shown name comes from the value's low 16 bits, while the item data keeps the whole
        // value that SelectLanguage and ListsLanguage compare.
        comboBox.SetItemData(index, static_cast<LPARAM>(line.value));
    }
}

bool CLanguageDlg::SelectLanguage(WORD wLanguage) {
    // With repeated values the first matching entry is selected; false leaves the selection as it
    // was.
    for (int index = 0; index < m_cboLanguage.GetCount(); ++index) {
        if (m_cboLanguage.GetItemData(index) == static_cast<LPARAM>(wLanguage)) {
            m_cboLanguage.SetCurSel(index);
            return true;
        }
    }
    return false;
}

void CLanguageDlg::SelectInitialLanguage() {
    FillLanguageList(m_cboLanguage);
    LCID system = ::GetSystemDefaultLCID();
    if (system == kSpanishModernSort) system = kSpanishTraditionalSort;
    WORD language = LOWORD(system);
    if (!SelectLanguage(language)) {
        // When neither is listed nothing is selected and the dialog keeps the texts it was created
        // with, though m_wLanguage still becomes kEnglishUK.
        if (!SelectLanguage(kEnglishUK)) {
            m_wLanguage = kEnglishUK;
            return;
        }
        language = kEnglishUK;
    }
    LoadDialogTexts(language);
    ApplyDialogTexts();
    m_wLanguage = language;
}

void CLanguageDlg::LoadDialogTexts(WORD wLanguage) {
    LoadStringForLanguage(nullptr, IDS_CAPTION, wLanguage, m_strCaption);
    LoadStringForLanguage(nullptr, IDS_PROMPT, wLanguage, m_strPrompt);
    LoadStringForLanguage(nullptr, IDS_OK, wLanguage, m_strOkText);
    LoadStringForLanguage(nullptr, IDS_CANCEL, wLanguage, m_strCancelText);
}

void CLanguageDlg::ApplyDialogTexts() {
    ::SetWindowTextW(Handle(), m_strCaption.c_str());
    ::SetDlgItemTextW(Handle(), IDC_OK_BUTTON, m_strOkText.c_str());
    ::SetDlgItemTextW(Handle(), IDC_CANCEL_BUTTON, m_strCancelText.c_str());
    ::SetDlgItemTextW(Handle(), IDC_PROMPT, m_strPrompt.c_str());
}

bool CLanguageDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result) {
    switch (message) {
    case WM_PAINT:
        // Only a minimized dialog is painted here, as its centred icon; false lets the default
        // painting run otherwise.
        if (!::IsIconic(Handle())) return false;
        OnPaint();
        result = TRUE;
        return true;
    case WM_QUERYDRAGICON:
        result = reinterpret_cast<INT_PTR>(OnQueryDragIcon());
        return true;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_LANGUAGE && HIWORD(wParam) == CBN_SELCHANGE) {
            OnSelchangeLanguage();
        } else if (LOWORD(wParam) == IDC_CANCEL_BUTTON && HIWORD(wParam) == BN_CLICKED) {
            OnClickedCancel();
        } else if (LOWORD(wParam) == IDC_OK_BUTTON && HIWORD(wParam) == BN_CLICKED) {
            OnClickedOk();
        } else {
            return false;
        }
        result = TRUE;
        return true;
    default:
        return false;
    }
}

void CLanguageDlg::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(Handle(), &paint);
    ::SendMessageW(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    ::GetClientRect(Handle(), &client);
    // Centres the icon, rounding up: a client 101 wide and an icon 32 wide give (101 - 32 + 1) / 2
    // = 35.
    const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, m_hIcon);
    ::EndPaint(Handle(), &paint);
}

void CLanguageDlg::OnSelchangeLanguage() {
    const int selected = m_cboLanguage.GetCurSel();
    if (selected < 0) return;
    const LPARAM value = m_cboLanguage.GetItemData(selected);
    const WORD language = LOWORD(value);
    // Re-selecting by value makes current the first entry holding it, so texts change only when
    // such an entry is found.
    if (!SelectLanguage(language)) return;
    LoadDialogTexts(language);
    ApplyDialogTexts();
    m_wLanguage = language;
}

void CLanguageDlg::OnClickedOk() {
    const int selected = m_cboLanguage.GetCurSel();
    // Nothing to confirm while no language is selected: the dialog stays open.
    if (selected < 0) return;
    // The text is chosen for m_wLanguage, the language whose texts were last applied, while
    // [language] takes the selected entry's shown name.
    std::wstring text = theManager.GetConfirmationMessage(m_wLanguage);
    text = confirmation::FillLanguageName(text, m_cboLanguage.GetLBText(selected));
    const int answer = fw::AppMessageBox(text, MB_YESNO | MB_ICONWARNING);
    // The box took an Enter key-down whose key-up is yet to reach the dialog.
    m_bEnterUpOfBoxPending = fw::IsKeyDown(VK_RETURN);
    if (answer != IDYES) return;
    theManager.SetLanguageOption(m_wLanguage);
    theManager.LaunchSetup();
    // The dialog ends with IDOK once LaunchSetup returns, whether or not the installer started;
    // LaunchSetup keeps that outcome itself.
    EndDialog(IDOK);
}

void CLanguageDlg::OnClickedCancel() { EndDialog(0); }

void CLanguageDlg::OnOK() {}

BOOL CLanguageDlg::PreTranslateMessage(MSG* msg) {
    if (msg->wParam == VK_RETURN && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)) {
        // The next Enter message after the box ends what the box began: a
        // key-up is the box's and asks nothing; a key-down is a new press.
        const bool boxKeyUp = msg->message == WM_KEYUP && m_bEnterUpOfBoxPending;
        m_bEnterUpOfBoxPending = false;
        // Any other Enter message, key-down or key-up, confirms when the focused window is a combo
        // box; the message goes on to the base class either way.
        if (!boxKeyUp && fw::IsComboBox(::GetFocus())) OnClickedOk();
    }
    return fw::CModalDialog::PreTranslateMessage(msg);
}

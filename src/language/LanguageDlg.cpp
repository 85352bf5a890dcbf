#include "language/LanguageDlg.h"

#include <cstdint>
#include <cwctype>
#include <limits>
#include <optional>

#include "app/Globals.h"
#include "app/Locations.h"
#include "app/SetupStrings.h"
#include "framework/MessageBox.h"
#include "framework/Resources.h"
#include "framework/SystemError.h"
#include "framework/TextFile.h"
#include "res/resource.h"

namespace {

constexpr WORD kEnglishUK = 2057;
constexpr WORD kEnglishUS = 1033;
constexpr LCID kSpanishModernSort = 3082;
constexpr LCID kSpanishTraditionalSort = 1034;
// Past this magnitude no digit can bring a number of langs.txt back into 32 bits.
constexpr long long kLargestLanguageMagnitude = 1LL << 31;

int ShowLastErrorBox() {
    fw::ShowMessageBox(nullptr, fw::SystemErrorText(::GetLastError()), L"Error", MB_OK | MB_ICONINFORMATION);
    return 0;
}

}  // namespace

int LoadStringForLanguage(HMODULE module, UINT id, WORD wLanguage, std::wstring& target) {
    if (!module) module = ::GetModuleHandleW(nullptr);
    const WORD blockLanguage = fw::HasStringBlock(module, id, wLanguage) ? wLanguage : kEnglishUK;
    std::wstring text;
    if (!fw::ReadStringEntry(module, id, blockLanguage, text)) return ShowLastErrorBox();
    if (text.empty() && !fw::ReadStringEntry(module, id, kEnglishUS, text)) return ShowLastErrorBox();
    target = text;
    return static_cast<int>(target.size());
}

CLanguageDlg::CLanguageDlg(HWND parent)
    : fw::CModalDialog(IDD_LANGUAGE, parent),
      m_hIcon(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON,
                                              0, 0, LR_DEFAULTSIZE | LR_SHARED))) {}

CLanguageDlg::~CLanguageDlg() = default;

long CLanguageDlg::ParseLanguageLine(const std::wstring& line) {
    size_t at = 0;
    while (at < line.size() && std::iswspace(line[at])) ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == L'+' || line[at] == L'-')) negative = line[at++] == L'-';
    // The magnitude is gathered in 64 bits and stops growing once it is past
    // every 32-bit value, so any number of digits is safe.
    long long magnitude = 0;
    for (; at < line.size() && line[at] >= L'0' && line[at] <= L'9'; ++at) {
        if (magnitude <= kLargestLanguageMagnitude) magnitude = magnitude * 10 + (line[at] - L'0');
    }
    const long long value = negative ? -magnitude : magnitude;
    // A number that does not fit is no identifier: skipped like a line without digits.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<long>(value);
}

std::wstring CLanguageDlg::GetLanguageName(WORD wLanguage) {
    wchar_t name[256] = {};
    if (!::GetLocaleInfoW(MAKELCID(wLanguage, SORT_DEFAULT), LOCALE_SLANGUAGE, name, 256)) return std::wstring();
    return name;
}

void CLanguageDlg::DoDataExchange() { m_cboLanguage.Attach(Item(IDC_LANGUAGE)); }

BOOL CLanguageDlg::OnInitDialog() {
    ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SelectInitialLanguage();
    return TRUE;
}

bool CLanguageDlg::OpenLanguageList(fw::CTextFile& file) {
    const std::optional<std::wstring> ownDirectory = setup::LauncherDirectory(locations::kLauncherPathCapacity);
    return ownDirectory && file.Open(*ownDirectory + locations::kLanguageList, fw::CTextFile::modeRead);
}

bool CLanguageDlg::ListsLanguage(WORD wLanguage) {
    fw::CTextFile file;
    // A line without a number has the value 0, which is no language.
    if (wLanguage == 0 || !OpenLanguageList(file)) return false;
    std::wstring line;
    while (file.ReadLine(line)) {
        if (ParseLanguageLine(line) == static_cast<long>(wLanguage)) return true;
    }
    return false;
}

void CLanguageDlg::FillLanguageList(const fw::CComboBoxCtrl& comboBox) {
    fw::CTextFile file;
    if (!OpenLanguageList(file)) return;
    comboBox.ResetContent();
    std::wstring line;
    while (file.ReadLine(line)) {
        const long value = ParseLanguageLine(line);
        if (value == 0) continue;
        const int index = comboBox.AddString(GetLanguageName(LOWORD(value)));
        comboBox.SetItemData(index, static_cast<LPARAM>(value));
    }
}

bool CLanguageDlg::SelectLanguage(WORD wLanguage) {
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
    if (!SelectLanguage(language)) return;
    LoadDialogTexts(language);
    ApplyDialogTexts();
    m_wLanguage = language;
}

void CLanguageDlg::OnClickedOk() {
    const int selected = m_cboLanguage.GetCurSel();
    // Nothing to confirm while no language is selected: the dialog stays open.
    if (selected < 0) return;
    std::wstring text = theManager.GetConfirmationMessage(m_wLanguage);
    text = setup::ReplaceAll(text, L"[language]", m_cboLanguage.GetLBText(selected));
    const int answer = fw::AppMessageBox(text, MB_YESNO | MB_ICONWARNING);
    // Enter still down: the box took its key-down, and its key-up is to come.
    m_bEnterUpOfBoxPending = fw::IsKeyDown(VK_RETURN);
    if (answer != IDYES) return;
    theManager.SetLanguageOption(m_wLanguage);
    theManager.LaunchSetup();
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
        if (!boxKeyUp && fw::IsComboBox(::GetFocus())) OnClickedOk();
    }
    return fw::CModalDialog::PreTranslateMessage(msg);
}

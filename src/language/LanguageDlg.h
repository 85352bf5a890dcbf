// The language-choice dialog: the languages of brand\langs.txt, the dialog's
// own texts in the selected language, and the confirmed hand-off.
#pragma once

#include <windows.h>
#include <string>
#include <vector>

#include "framework/Dialog.h"
#include "framework/Locale.h"
#include "language/LanguageList.h"

class CLanguageDlg : public fw::CModalDialog {
public:
    explicit CLanguageDlg(HWND parent);
    ~CLanguageDlg() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // The value of one line of brand\langs.txt: optional blanks, an optional
    // sign, decimal digits; 0 when the line holds no number there, or one
    // outside the signed 32-bit range.
    static long ParseLanguageLine(const std::wstring& line) { return languages::ParseLanguageLine(line); }
    // The system's name for a language; empty when it does not know it.
    static std::wstring GetLanguageName(WORD wLanguage) { return fw::SystemLanguageName(wLanguage); }
    // True when the medium's brand\langs.txt lists the language: a line of
    // it has that value, by the rule that fills the dialog's list.
    static bool ListsLanguage(WORD wLanguage);

    WORD Language() const { return m_wLanguage; }

protected:
    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    // The medium's brand\langs.txt, line by line, as the list takes it;
    // false when the file cannot be read.
    static bool ReadMediumLanguageList(std::vector<languages::LanguageListLine>& list);
    void FillLanguageList(const fw::CComboBoxCtrl& comboBox);
    bool SelectLanguage(WORD wLanguage);
    void SelectInitialLanguage();
    void LoadDialogTexts(WORD wLanguage);
    void ApplyDialogTexts();

    void OnPaint();
    HICON OnQueryDragIcon() const { return m_hIcon; }
    void OnSelchangeLanguage();
    void OnClickedOk();
    void OnClickedCancel();

    HICON m_hIcon;
    std::wstring m_strCaption;
    std::wstring m_strPrompt;
    std::wstring m_strOkText;
    std::wstring m_strCancelText;
    WORD m_wLanguage = 0;
    fw::CComboBoxCtrl m_cboLanguage;
    // The confirmation box was answered with Enter: the key-up of that
    // Enter is still to come and belongs to the box, not to the list.
    bool m_bEnterUpOfBoxPending = false;
};

// The string `id` of `module` (null: the launcher) in language wLanguage,
// else in 2057; an empty entry is taken from the 1033 block. Answers the
// length copied into `target`, or 0 after showing the system's error text.
int LoadStringForLanguage(HMODULE module, UINT id, WORD wLanguage, std::wstring& target);

/*
 * While an instance lives, it is the message box service, and each box is logged and answered with
 * its type's default button.
 */
#include "app/QuietMessageBoxes.h"

#include "app/Globals.h"

CQuietMessageBoxes::CQuietMessageBoxes() { fw::SetMessageBoxService(this); }

CQuietMessageBoxes::~CQuietMessageBoxes() { fw::SetMessageBoxService(nullptr); }

int CQuietMessageBoxes::Show(HWND, const std::wstring& text, const wchar_t*, UINT type) {
    theLog.Log(L"%s", text.c_str());
    return fw::DefaultButtonOf(type);
}

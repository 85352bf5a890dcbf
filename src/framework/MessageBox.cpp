/*
 * Routes every box through a replaceable service pointer that starts at, and falls back to, a
 * plain MessageBoxW wrapper. The application helpers take the current application's name and main
 * window, use an empty title and no owner when no application is current, and add a warning icon
 * by default.
 */
#include "framework/MessageBox.h"

#include "framework/App.h"

namespace fw {
namespace {

class SystemMessageBox : public IMessageBoxService {
public:
    int Show(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type) override {
        return ::MessageBoxW(owner, text.c_str(), caption, type);
    }
};

SystemMessageBox g_systemMessageBox;
IMessageBoxService* g_service = &g_systemMessageBox;

}  // namespace

int DefaultButtonOf(UINT type) {
    // The buttons of each kind of box (MB_OK to MB_CANCELTRYCONTINUE), in order.
    static const int kButtons[][3] = {
        {IDOK, 0, 0},         {IDOK, IDCANCEL, 0}, {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, 0},     {IDRETRY, IDCANCEL, 0}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
    };
    const UINT kind = type & MB_TYPEMASK;
    // Kinds past the seven in the table answer IDOK.
    if (kind >= sizeof(kButtons) / sizeof(kButtons[0])) return IDOK;
    // The default-button bits sit in the second byte: MB_DEFBUTTON2 (0x100) gives number 1, so
    // MB_YESNOCANCEL with it answers IDNO.
    const UINT number = (type & MB_DEFMASK) >> 8;
    // MB_DEFBUTTON4 (number 3), or a number past the kind's buttons, falls back to the first
    // button.
    const int button = number < 3 ? kButtons[kind][number] : 0;
    return button != 0 ? button : kButtons[kind][0];
}

void SetMessageBoxService(IMessageBoxService* service) {
    g_service = service ? service : &g_systemMessageBox;
}

int ShowMessageBox(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type) {
    return g_service->Show(owner, text, caption, type);
}

int AppMessageBox(const std::wstring& text, UINT type) {
    CAppBase* app = CAppBase::Current();
    const std::wstring title = app ? app->AppName() : std::wstring();
    return AppMessageBox(text, title.c_str(), type);
}

int AppMessageBox(const std::wstring& text, const wchar_t* caption, UINT type) {
    if ((type & MB_ICONMASK) == 0) type |= MB_ICONWARNING;
    CAppBase* app = CAppBase::Current();
    HWND owner = app ? app->MainWindow() : nullptr;
    return ShowMessageBox(owner, text, caption, type);
}

}  // namespace fw

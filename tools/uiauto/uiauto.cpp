/*
 * Finds the launcher's dialogs by listing a process's visible top-level "#32770" windows and
 * telling them apart by their controls: a ComboBox with the list id marks the language dialog, and
 * a non-icon Static with the text id marks a message box. The Read functions collect a dialog's
 * state through bounded sends and give nothing at all when any one of them gets no answer. A
 * message box's icon is recognised by capturing its pixels from the screen and comparing them with
 * the standard system icons drawn locally. Clicks and keys are posted; TypeKey instead runs
 * xdotool through Wine's Unix shell and waits for a marker file. Every wait goes through
 * WaitUntil, which polls until a deadline.
 */
#include "uiauto.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <thread>

#include "framework/Handles.h"

namespace uiauto {
namespace {

// WaitUntil sleeps this long between checks, so the 10000 ms default timeout allows about 500
// checks.
constexpr Milliseconds kPollInterval{20};
// How long one request to a launcher window may take: a window that is not
// hung answers at once, also while a modal loop runs.
constexpr Milliseconds kSendTimeout{5000};
// How long a message box may take to paint its icon.
constexpr Milliseconds kIconPaintTimeout{2000};

// Owners of the drawing resources used to read a message box's icon.
struct ScreenDcTraits {
    using Type = HDC;
    static Type Invalid() { return nullptr; }
    // A DC from GetDC(nullptr) is released with ReleaseDC, not deleted, which is why it has its
    // own traits apart from MemoryDcTraits.
    static void Close(Type dc) { ::ReleaseDC(nullptr, dc); }
};
struct MemoryDcTraits {
    using Type = HDC;
    static Type Invalid() { return nullptr; }
    // Matches CreateCompatibleDC in CaptureScreen and RenderIcon.
    static void Close(Type dc) { ::DeleteDC(dc); }
};
struct GdiObjectTraits {
    using Type = HGDIOBJ;
    static Type Invalid() { return nullptr; }
    // Frees the bitmaps and the brush; each bitmap is deselected from its memory DC before the
    // owners go out of scope.
    static void Close(Type object) { ::DeleteObject(object); }
};
using UniqueScreenDc = fw::UniqueResource<ScreenDcTraits>;
using UniqueMemoryDc = fw::UniqueResource<MemoryDcTraits>;
using UniqueGdiObject = fw::UniqueResource<GdiObjectTraits>;

// With SMTO_ABORTIFHUNG the call gives up at once on a hung thread, and otherwise after
// kSendTimeout. Failure comes back as nullopt, so callers can tell "no answer" apart from an
// answer of zero.
std::optional<LRESULT> SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                               static_cast<UINT>(kSendTimeout.count()), &result)) {
        return std::nullopt;
    }
    return static_cast<LRESULT>(result);
}

// Asks for the length first and allocates length + 2 zeroed characters. For example, a length of 5
// gives a 7-character buffer. wcsnlen keeps the result inside the buffer even if no terminator was
// written. A null or destroyed window makes the first send fail, which gives nullopt.
std::optional<std::wstring> WindowText(HWND window) {
    const auto length = SendBounded(window, WM_GETTEXTLENGTH, 0, 0);
    // A negative length is rejected before the cast to size_t could turn it into a huge size.
    if (!length || *length < 0) return std::nullopt;
    std::vector<wchar_t> buffer(static_cast<size_t>(*length) + 2, L'\0');
    const auto copied = SendBounded(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    if (!copied) return std::nullopt;
    return std::wstring(buffer.data(), ::wcsnlen(buffer.data(), buffer.size()));
}

// Names longer than 63 characters are cut short; the class names compared here are all shorter.
std::wstring ClassName(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

bool HasClass(HWND window, const wchar_t* name) { return ::_wcsicmp(ClassName(window).c_str(), name) == 0; }

// Shared callback for EnumWindows and EnumChildWindows: the LPARAM carries the target vector, and
// returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// EnumChildWindows visits every descendant, so the GetParent filter keeps only the direct
// children, in enumeration order.
std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> children;
    ::EnumChildWindows(parent, &CollectWindow, reinterpret_cast<LPARAM>(&children));
    std::vector<HWND> direct;
    for (HWND child : children) {
        if (::GetParent(child) == parent) direct.push_back(child);
    }
    return direct;
}

// Callers compare the LOWORD of this value with 16-bit ids, so an id stored as -1 (0xFFFFFFFF)
// still matches kMessageBoxTextId (0xFFFF).
int ControlId(HWND control) { return static_cast<int>(::GetWindowLongPtrW(control, GWLP_ID)); }

bool IsIconStatic(HWND control) {
    return HasClass(control, L"Static") && (::GetWindowLongPtrW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

HWND MessageBoxTextControl(HWND box) {
    for (HWND child : ChildWindows(box)) {
        // The icon check keeps out a Static whose style is SS_ICON even when it carries the same
        // id.
        if (LOWORD(ControlId(child)) == kMessageBoxTextId && HasClass(child, L"Static") && !IsIconStatic(child)) {
            return child;
        }
    }
    return nullptr;
}

HWND FindFirstDialog(DWORD processId, bool (*matches)(HWND)) {
    for (HWND window : DialogWindowsOf(processId)) {
        if (matches(window)) return window;
    }
    return nullptr;
}

// `found` is assigned inside the condition and stays null when the timeout passes first.
HWND WaitForDialog(DWORD processId, bool (*matches)(HWND), Milliseconds timeout) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindFirstDialog(processId, matches)) != nullptr; }, timeout);
    return found;
}

// The control of `dialog` that is, or contains, `window`; null when none.
HWND DialogControlOf(HWND dialog, HWND window) {
    // Climbs parents until one's parent is the dialog. For example, an edit inside a combo box
    // inside the dialog gives the combo box. Reaching the dialog itself (the dialog holds the
    // focus) gives null, and so does a window outside the dialog once GetParent runs out.
    while (window && ::GetParent(window) != dialog) {
        if (window == dialog) return nullptr;
        window = ::GetParent(window);
    }
    return window;
}

// Compares doubled centres against the work area, falling back to the primary monitor. For
// example, a window spanning 0..801 on a work area 0..800 gives 801 against 800, a difference of
// 1, so it counts as centred.
bool IsCentredOnItsMonitor(HWND window) {
    RECT rect{};
    if (!::GetWindowRect(window, &rect)) return false;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return false;
    const RECT& work = monitor.rcWork;
    // Doubled coordinates: the centres may differ by one pixel of rounding.
    return std::abs((rect.left + rect.right) - (work.left + work.right)) <= 2 &&
           std::abs((rect.top + rect.bottom) - (work.top + work.bottom)) <= 2;
}

// --- Reading a message box's icon -----------------------------------------
// The box's icon belongs to the launcher's process and can not be read from
// here; what it shows on the screen can. It is compared with the system's
// standard icons drawn here the same way, on the same background.

using Pixels = std::vector<DWORD>;

// Reads a 32-bit top-down DIB; the top byte of each pixel is cleared so that only colour is
// compared. Gives an empty vector when GetDIBits fails.
Pixels PixelsOf(HDC dc, HBITMAP bitmap, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    Pixels pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    if (!::GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS)) return Pixels();
    for (DWORD& pixel : pixels) pixel &= 0x00FFFFFF;
    return pixels;
}

// An empty or inverted rectangle gives an empty vector, which MatchingShare treats as no match.
Pixels CaptureScreen(const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return Pixels();
    UniqueScreenDc screen(::GetDC(nullptr));
    if (!screen) return Pixels();
    UniqueGdiObject bitmap(::CreateCompatibleBitmap(screen.Get(), width, height));
    UniqueMemoryDc memory(::CreateCompatibleDC(screen.Get()));
    if (!bitmap || !memory) return Pixels();
    // The previous object is restored before PixelsOf because GetDIBits needs the bitmap not to be
    // selected into a DC, and DeleteObject then frees it.
    const HGDIOBJ previous = ::SelectObject(memory.Get(), bitmap.Get());
    ::BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), area.left, area.top, SRCCOPY);
    ::SelectObject(memory.Get(), previous);
    return PixelsOf(memory.Get(), static_cast<HBITMAP>(bitmap.Get()), width, height);
}

// Fills the whole bitmap with `background`, then lets DrawIconEx scale the icon to width × height.
// The result then has the same size and format as a screen capture of the control.
Pixels RenderIcon(HICON icon, int width, int height, COLORREF background) {
    UniqueScreenDc screen(::GetDC(nullptr));
    if (!screen) return Pixels();
    UniqueGdiObject bitmap(::CreateCompatibleBitmap(screen.Get(), width, height));
    UniqueMemoryDc memory(::CreateCompatibleDC(screen.Get()));
    UniqueGdiObject brush(::CreateSolidBrush(background));
    if (!bitmap || !memory || !brush) return Pixels();
    const HGDIOBJ previous = ::SelectObject(memory.Get(), bitmap.Get());
    const RECT all{0, 0, width, height};
    ::FillRect(memory.Get(), &all, static_cast<HBRUSH>(brush.Get()));
    ::DrawIconEx(memory.Get(), 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    ::SelectObject(memory.Get(), previous);
    return PixelsOf(memory.Get(), static_cast<HBITMAP>(bitmap.Get()), width, height);
}

double MatchingShare(const Pixels& a, const Pixels& b) {
    if (a.empty() || a.size() != b.size()) return 0.0;
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int dr = std::abs(static_cast<int>(a[i] & 0xFF) - static_cast<int>(b[i] & 0xFF));
        const int dg = std::abs(static_cast<int>((a[i] >> 8) & 0xFF) - static_cast<int>((b[i] >> 8) & 0xFF));
        const int db = std::abs(static_cast<int>((a[i] >> 16) & 0xFF) - static_cast<int>((b[i] >> 16) & 0xFF));
        if (dr <= 8 && dg <= 8 && db <= 8) ++same;
    }
    return static_cast<double>(same) / static_cast<double>(a.size());
}

IconKind RecogniseIcon(HWND iconControl) {
    RECT client{};
    ::GetClientRect(iconControl, &client);
    ::MapWindowPoints(iconControl, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // The client rectangle has already been mapped to screen coordinates (as two POINTs), so it
    // serves both as the capture area and as the size for the rendered icons.
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const struct {
        IconKind kind;
        const wchar_t* resource;
    } candidates[] = {{IconKind::Warning, IDI_WARNING},
                      {IconKind::Information, IDI_INFORMATION},
                      {IconKind::Error, IDI_ERROR},
                      {IconKind::Question, IDI_QUESTION}};
    // The standard icons are drawn on the 3D face colour, so a match depends on the box's area
    // behind the icon having that colour.
    const COLORREF background = ::GetSysColor(COLOR_3DFACE);
    IconKind best = IconKind::Unknown;
    // The capture is repeated every poll because the icon may not be painted yet. The first
    // candidate reaching 95% wins; if none does before kIconPaintTimeout, the result stays
    // Unknown.
    WaitUntil(
        [&] {
            const Pixels shown = CaptureScreen(client);
            for (const auto& candidate : candidates) {
                const Pixels drawn =
                    RenderIcon(::LoadIconW(nullptr, candidate.resource), width, height, background);
                if (MatchingShare(shown, drawn) >= 0.95) {
                    best = candidate.kind;
                    return true;
                }
            }
            return false;
        },
        kIconPaintTimeout);
    return best;
}

// None when no visible icon Static holds an icon (STM_GETICON answers 0 or not at all); otherwise
// the kind read from the first such control, which may be Unknown.
IconKind ReadIconKind(HWND box) {
    for (HWND child : ChildWindows(box)) {
        if (!IsIconStatic(child) || !::IsWindowVisible(child)) continue;
        const auto icon = SendBounded(child, STM_GETICON, 0, 0);
        if (!icon || *icon == 0) continue;
        return RecogniseIcon(child);
    }
    return IconKind::None;
}

}  // namespace

// The condition is evaluated before the deadline is checked, so even a zero timeout tests it once.
// The steady clock keeps the deadline independent of wall-clock changes.
bool WaitUntil(const std::function<bool()>& condition, Milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

std::vector<ProcessEntry> RunningProcesses() {
    std::vector<ProcessEntry> processes;
    // A toolhelp snapshot reports failure as INVALID_HANDLE_VALUE, like a file.
    fw::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    // dwSize must be set before Process32FirstW, and the loop stops at the first FALSE.
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
        processes.push_back({entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
    }
    return processes;
}

// Can return several ids when more than one instance runs, or none.
std::vector<DWORD> ProcessIdsByImage(const std::wstring& image) {
    std::vector<DWORD> ids;
    for (const ProcessEntry& process : RunningProcesses()) {
        if (::_wcsicmp(process.image.c_str(), image.c_str()) == 0) ids.push_back(process.id);
    }
    return ids;
}

// Only top-level windows are listed. The owning process comes from GetWindowThreadProcessId, and
// "#32770" is the system dialog class that both kinds of dialog use.
std::vector<HWND> DialogWindowsOf(DWORD processId) {
    std::vector<HWND> topLevel;
    ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&topLevel));
    std::vector<HWND> dialogs;
    for (HWND window : topLevel) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == processId && ::IsWindowVisible(window) && HasClass(window, L"#32770")) dialogs.push_back(window);
    }
    return dialogs;
}

bool IsLanguageDialog(HWND window) {
    const HWND list = ::GetDlgItem(window, kLanguageListId);
    return list && HasClass(list, L"ComboBox");
}

// Excluding the language dialog means that no window satisfies both predicates.
bool IsMessageBox(HWND window) { return !IsLanguageDialog(window) && MessageBoxTextControl(window) != nullptr; }

HWND FindLanguageDialog(DWORD processId) { return FindFirstDialog(processId, &IsLanguageDialog); }

HWND FindMessageBox(DWORD processId) { return FindFirstDialog(processId, &IsMessageBox); }

HWND WaitForLanguageDialog(DWORD processId, Milliseconds timeout) {
    return WaitForDialog(processId, &IsLanguageDialog, timeout);
}

HWND WaitForMessageBox(DWORD processId, Milliseconds timeout) {
    return WaitForDialog(processId, &IsMessageBox, timeout);
}

// A hidden window counts as closed, as well as a destroyed one.
bool WaitForWindowClosed(HWND window, Milliseconds timeout) {
    return WaitUntil([window] { return !::IsWindow(window) || !::IsWindowVisible(window); }, timeout);
}

const ComboEntry* LanguageDialogState::Selected() const {
    // CB_ERR (-1) from CB_GETCURSEL and any out-of-range index both give null.
    if (selectedIndex < 0 || static_cast<size_t>(selectedIndex) >= entries.size()) return nullptr;
    return &entries[static_cast<size_t>(selectedIndex)];
}

const ComboEntry* LanguageDialogState::EntryWithData(LONG_PTR data) const {
    for (const ComboEntry& entry : entries) {
        if (entry.data == data) return &entry;
    }
    return nullptr;
}

// A missing control gives a null HWND, so its bounded send fails and the whole read gives nullopt;
// no partly filled state is returned.
std::optional<LanguageDialogState> ReadLanguageDialog(HWND dialog) {
    if (!::IsWindow(dialog)) return std::nullopt;
    const HWND list = ::GetDlgItem(dialog, kLanguageListId);
    LanguageDialogState state;
    const auto caption = WindowText(dialog);
    const auto prompt = WindowText(::GetDlgItem(dialog, kPromptId));
    const auto okText = WindowText(::GetDlgItem(dialog, kOkButtonId));
    const auto cancelText = WindowText(::GetDlgItem(dialog, kCancelButtonId));
    const auto count = SendBounded(list, CB_GETCOUNT, 0, 0);
    const auto selected = SendBounded(list, CB_GETCURSEL, 0, 0);
    if (!caption || !prompt || !okText || !cancelText || !count || !selected) return std::nullopt;
    state.caption = *caption;
    state.prompt = *prompt;
    state.okText = *okText;
    state.cancelText = *cancelText;
    state.selectedIndex = static_cast<int>(*selected);
    // max() turns a CB_ERR count into zero iterations instead of a huge WPARAM.
    for (WPARAM index = 0; index < static_cast<WPARAM>(std::max<LRESULT>(*count, 0)); ++index) {
        const auto length = SendBounded(list, CB_GETLBTEXTLEN, index, 0);
        const auto data = SendBounded(list, CB_GETITEMDATA, index, 0);
        if (!length || !data || *length < 0) return std::nullopt;
        // CB_GETLBTEXT takes no buffer size, so the buffer must come from CB_GETLBTEXTLEN; the + 2
        // adds room past the terminator.
        std::vector<wchar_t> text(static_cast<size_t>(*length) + 2, L'\0');
        if (!SendBounded(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()))) return std::nullopt;
        state.entries.push_back({std::wstring(text.data(), ::wcsnlen(text.data(), text.size())), *data});
    }
    // 0 when the focus lies outside the dialog or on the dialog window itself.
    const HWND focusedControl = DialogControlOf(dialog, FocusedWindow(dialog));
    state.focusedControlId = focusedControl ? ControlId(focusedControl) : 0;
    state.topmost = (::GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    state.centred = IsCentredOnItsMonitor(dialog);
    return state;
}

// Unknown falls out of the switch to "unknown", and so does any value outside the enum.
const wchar_t* IconKindName(IconKind kind) {
    switch (kind) {
    case IconKind::None: return L"none";
    case IconKind::Warning: return L"warning";
    case IconKind::Information: return L"information";
    case IconKind::Error: return L"error";
    case IconKind::Question: return L"question";
    case IconKind::Unknown: break;
    }
    return L"unknown";
}

std::vector<int> MessageBoxState::ButtonIds() const {
    std::vector<int> ids;
    for (const MessageBoxButton& button : buttons) ids.push_back(button.id);
    return ids;
}

// Only visible Button children are kept, ordered by their left edge on the screen. stable_sort
// keeps enumeration order for equal edges. The icon is read last because it may wait up to
// kIconPaintTimeout.
std::optional<MessageBoxState> ReadMessageBox(HWND box) {
    if (!::IsWindow(box)) return std::nullopt;
    MessageBoxState state;
    const auto caption = WindowText(box);
    const auto text = WindowText(MessageBoxTextControl(box));
    if (!caption || !text) return std::nullopt;
    state.caption = *caption;
    state.text = *text;
    std::vector<std::pair<LONG, MessageBoxButton>> placed;
    for (HWND child : ChildWindows(box)) {
        if (!HasClass(child, L"Button") || !::IsWindowVisible(child)) continue;
        const auto label = WindowText(child);
        if (!label) return std::nullopt;
        RECT rect{};
        ::GetWindowRect(child, &rect);
        placed.push_back({rect.left, {LOWORD(ControlId(child)), *label}});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& button : placed) state.buttons.push_back(button.second);
    state.owner = ::GetWindow(box, GW_OWNER);
    state.icon = ReadIconKind(box);
    return state;
}

// CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand as the list's
// WM_COMMAND. The result only tells whether the dialog answered that send, not what the handler
// did.
bool SelectLanguage(HWND dialog, LONG_PTR data) {
    const HWND list = ::GetDlgItem(dialog, kLanguageListId);
    const auto count = SendBounded(list, CB_GETCOUNT, 0, 0);
    if (!count) return false;
    for (WPARAM index = 0; index < static_cast<WPARAM>(std::max<LRESULT>(*count, 0)); ++index) {
        const auto itemData = SendBounded(list, CB_GETITEMDATA, index, 0);
        if (!itemData) return false;
        if (*itemData != data) continue;
        if (!SendBounded(list, CB_SETCURSEL, index, 0)) return false;
        return SendBounded(dialog, WM_COMMAND, MAKEWPARAM(kLanguageListId, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list))
            .has_value();
    }
    return false;
}

// Posting means a true result only says the click was queued; the modal loop it may start cannot
// block the caller.
bool ClickButton(HWND window, int id) {
    const HWND button = ::GetDlgItem(window, id);
    return button && ::PostMessageW(button, BM_CLICK, 0, 0);
}

// A destroyed window gives thread 0 and so null; hwndFocus is null when that thread has no focus
// window.
HWND FocusedWindow(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    const DWORD thread = ::GetWindowThreadProcessId(dialog, nullptr);
    if (!thread || !::GetGUIThreadInfo(thread, &info)) return nullptr;
    return info.hwndFocus;
}

namespace {

// The control that has the focus in the dialog's thread, or the dialog.
HWND KeyTarget(HWND dialog) {
    const HWND focused = FocusedWindow(dialog);
    return focused ? focused : dialog;
}

// lParam layout: repeat count 1 in bits 0–15, the scan code in bits 16–23, and for a key-up bits
// 30 and 31 (previous state, transition) set by 0xC0000000. MapVirtualKeyW gives 0 for an unmapped
// key.
bool PostKeyMessageTo(HWND target, UINT message, UINT virtualKey) {
    const LPARAM scanCode = static_cast<LPARAM>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    // Repeat count 1; a key-up also carries the previous-state and transition bits.
    const LPARAM flags = message == WM_KEYUP ? static_cast<LPARAM>(0xC0000000u) : 0;
    return ::PostMessageW(target, message, virtualKey, 1 | scanCode | flags) != FALSE;
}

}  // namespace

bool PostKeyMessage(HWND dialog, UINT message, UINT virtualKey) {
    return PostKeyMessageTo(KeyTarget(dialog), message, virtualKey);
}

bool PressKey(HWND dialog, UINT virtualKey) {
    // Both halves go to the window that had the focus when the key went down.
    // A key that closes the dialog on its key-down (Escape) may leave no
    // window for the key-up: the press still happened.
    const HWND target = KeyTarget(dialog);
    if (!PostKeyMessageTo(target, WM_KEYDOWN, virtualKey)) return false;
    // The target is fixed once, so the key-up reaches the same window even if the key-down moved
    // the focus.
    return PostKeyMessageTo(target, WM_KEYUP, virtualKey) || !::IsWindow(target);
}

bool PressCloseBox(HWND window) { return ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE; }

// Only Return, Tab and Escape are typed; any other key gives false at once. Stroke Press maps to
// xdotool's "key", which does both halves.
bool TypeKey(UINT virtualKey, KeyStroke stroke, Milliseconds timeout) {
    static const std::map<UINT, const wchar_t*> keyNames = {
        {VK_RETURN, L"Return"}, {VK_TAB, L"Tab"}, {VK_ESCAPE, L"Escape"}};
    const auto name = keyNames.find(virtualKey);
    if (name == keyNames.end()) return false;
    const wchar_t* const action = stroke == KeyStroke::Down ? L"keydown" : stroke == KeyStroke::Up ? L"keyup" : L"key";
    // Wine starts a Unix program but gives no handle to it: the program
    // leaves a file behind once the X server has the keys.
    static unsigned typed = 0;
    // The process id and a counter make each marker name unique across calls and across concurrent
    // test processes.
    const std::wstring typedMark = L"/tmp/uiauto-typed-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(++typed);
    // The marker is created only after xdotool exits successfully; the code reaches the Unix root
    // through drive Z:.
    std::wstring command = std::wstring(L"Z:\\bin\\sh -c \"xdotool ") + action + L" " + name->second +
                           L" && : >" + typedMark + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return false;
    }
    // The handles are closed at once and the shell is never waited on; the marker file alone
    // signals completion.
    const fw::UniqueKernelHandle process(started.hProcess), thread(started.hThread);
    const std::wstring typedMarkOnZ = L"Z:" + typedMark;
    // DeleteFileW succeeds only once the marker exists, and the same call removes it. False means
    // the key was not confirmed within `timeout`.
    return WaitUntil([&] { return ::DeleteFileW(typedMarkOnZ.c_str()) != FALSE; }, timeout);
}

bool WaitForForeground(HWND window, Milliseconds timeout) {
    return WaitUntil([window] { return ::GetForegroundWindow() == window; }, timeout);
}

bool WaitForFocus(HWND window, int id, Milliseconds timeout) {
    const HWND control = ::GetDlgItem(window, id);
    // A missing control gives false without waiting.
    return control && WaitUntil([&] { return FocusedWindow(window) == control; }, timeout);
}

}  // namespace uiauto

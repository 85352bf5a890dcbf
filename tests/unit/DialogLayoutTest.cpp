// The language dialog's layout in each of its five languages, at the display's
// DPI (96) and, in a second process of this program, at 144 DPI (150 %):
// every static and button text fits its control when drawn with the dialog's
// font, no two controls overlap, every control lies inside the dialog, and
// the dialog is centred on its monitor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "framework/Module.h"
#include "language/LanguageDlg.h"
#include "res/resource.h"

namespace {

constexpr WORD kDialogLanguages[] = {1031, 1034, 1036, 1040, 2057};
constexpr UINT kStandardDpi = 96;
constexpr UINT kHighDpi = 144;
// Tells the process that measures at another DPI which DPI it must find.
constexpr wchar_t kExpectedDpiOption[] = L"--expected-dpi=";
// Wine takes a process's DPI from this value when the process starts.
constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kLogPixelsValue[] = L"LogPixels";
constexpr DWORD kMeasuringProcessTimeoutMs = 120000;
constexpr UINT kMeasureMessage = WM_APP + 1;

// A control's device context with the control's font selected, released at the end.
class ControlDc {
public:
    explicit ControlDc(HWND control) : m_control(control), m_dc(::GetDC(control)) {
        auto font = reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0));
        if (!font) font = reinterpret_cast<HGDIOBJ>(::SendMessageW(::GetParent(control), WM_GETFONT, 0, 0));
        m_previous = ::SelectObject(m_dc, font);
    }
    ~ControlDc() {
        ::SelectObject(m_dc, m_previous);
        ::ReleaseDC(m_control, m_dc);
    }
    ControlDc(const ControlDc&) = delete;
    ControlDc& operator=(const ControlDc&) = delete;
    HDC Get() const { return m_dc; }

private:
    HWND m_control;
    HDC m_dc;
    HGDIOBJ m_previous;
};

std::wstring WindowText(HWND window) {
    std::vector<wchar_t> text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

// The size the text takes when drawn with the control's font: wrapped at
// `wrapWidth`, or on one line when it is 0.
SIZE TextExtent(HWND control, int wrapWidth) {
    const ControlDc dc(control);
    const std::wstring text = WindowText(control);
    RECT rect{0, 0, wrapWidth, 0};
    const UINT format = DT_CALCRECT | DT_EXPANDTABS | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    ::DrawTextW(dc.Get(), text.c_str(), -1, &rect, format);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

RECT ClientRect(HWND window) {
    RECT rect{};
    ::GetClientRect(window, &rect);
    return rect;
}

RECT WindowRect(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

struct Layout {
    UINT dpi = 0;
    std::vector<std::string> problems;
};

// Dialog template 102 with the texts of one language, set as the launcher
// sets them; measured once it is shown, then closed.
class LayoutProbe : public fw::CModalDialog {
public:
    explicit LayoutProbe(WORD language) : fw::CModalDialog(IDD_LANGUAGE, nullptr), m_language(language) {}
    const Layout& Result() const { return m_layout; }

protected:
    BOOL OnInitDialog() override {
        const struct {
            int control;  // 0: the dialog's caption
            UINT text;
        } texts[] = {{0, IDS_CAPTION}, {IDC_PROMPT, IDS_PROMPT}, {IDC_OK_BUTTON, IDS_OK}, {IDC_CANCEL_BUTTON, IDS_CANCEL}};
        for (const auto& t : texts) {
            std::wstring text;
            LoadStringForLanguage(nullptr, t.text, m_language, text);
            ::SetWindowTextW(t.control ? Item(t.control) : Handle(), text.c_str());
        }
        ::PostMessageW(Handle(), kMeasureMessage, 0, 0);
        return TRUE;
    }

    bool HandleMessage(UINT message, WPARAM, LPARAM, INT_PTR& result) override {
        if (message != kMeasureMessage) return false;
        Measure();
        EndDialog(IDOK);
        result = TRUE;
        return true;
    }

private:
    void Problem(const std::string& text) { m_layout.problems.push_back(text); }

    void CheckPromptFits() {
        const HWND prompt = Item(IDC_PROMPT);
        const RECT client = ClientRect(prompt);
        const SIZE needed = TextExtent(prompt, client.right);
        if (needed.cx > client.right || needed.cy > client.bottom) {
            Problem("the prompt needs " + std::to_string(needed.cx) + "x" + std::to_string(needed.cy) +
                    " pixels, its control has " + std::to_string(client.right) + "x" + std::to_string(client.bottom));
        }
    }

    // A push button draws its text inside its 3D edge, and its focus
    // rectangle one pixel inside that.
    void CheckButtonFits(int id) {
        const HWND button = Item(id);
        const RECT client = ClientRect(button);
        const int room = client.right - 2 * (::GetSystemMetrics(SM_CXEDGE) + 1);
        const int height = client.bottom - 2 * (::GetSystemMetrics(SM_CYEDGE) + 1);
        const SIZE needed = TextExtent(button, 0);
        if (needed.cx > room || needed.cy > height) {
            Problem("button " + std::to_string(id) + " needs " + std::to_string(needed.cx) + "x" +
                    std::to_string(needed.cy) + " pixels for its text, it has " + std::to_string(room) + "x" +
                    std::to_string(height));
        }
    }

    void CheckControlsApartAndInside() {
        RECT inside = ClientRect(Handle());
        ::MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&inside), 2);
        std::vector<HWND> controls;
        for (HWND child = ::GetWindow(Handle(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (::IsWindowVisible(child)) controls.push_back(child);
        }
        if (controls.size() != 5) Problem(std::to_string(controls.size()) + " visible controls, not 5");
        for (size_t i = 0; i < controls.size(); ++i) {
            const RECT own = WindowRect(controls[i]);
            const std::string name = "control " + std::to_string(::GetDlgCtrlID(controls[i])) + " " + Describe(own);
            RECT common{};
            if (!::IntersectRect(&common, &own, &inside) || !::EqualRect(&common, &own)) {
                Problem(name + " is not inside the dialog " + Describe(inside));
            }
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const RECT other = WindowRect(controls[j]);
                if (::IntersectRect(&common, &own, &other)) {
                    Problem(name + " overlaps control " + std::to_string(::GetDlgCtrlID(controls[j])) + " " +
                            Describe(other));
                }
            }
        }
    }

    void CheckCentred() {
        const RECT own = WindowRect(Handle());
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        ::GetMonitorInfoW(::MonitorFromWindow(Handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& work = monitor.rcWork;
        // Doubled coordinates: the centres may differ by one pixel of rounding.
        if (std::abs((own.left + own.right) - (work.left + work.right)) > 2 ||
            std::abs((own.top + own.bottom) - (work.top + work.bottom)) > 2) {
            Problem("the dialog " + Describe(own) + " is not centred on the work area " + Describe(work));
        }
    }

    void Measure() {
        const ControlDc dc(Handle());
        m_layout.dpi = static_cast<UINT>(::GetDeviceCaps(dc.Get(), LOGPIXELSY));
        CheckPromptFits();
        CheckButtonFits(IDC_OK_BUTTON);
        CheckButtonFits(IDC_CANCEL_BUTTON);
        CheckControlsApartAndInside();
        CheckCentred();
    }

    WORD m_language;
    Layout m_layout;
};

// The DPI given on the command line (GoogleTest leaves the option alone), or 96.
UINT ExpectedDpi() {
    const wchar_t* option = std::wcsstr(::GetCommandLineW(), kExpectedDpiOption);
    return option ? static_cast<UINT>(std::wcstoul(option + std::wcslen(kExpectedDpiOption), nullptr, 10))
                  : kStandardDpi;
}

TEST(DialogLayout, TextsFitAndControlsStayApartInEveryLanguage) {
    testing_support::MessageBoxRecorder boxes;
    const UINT expectedDpi = ExpectedDpi();
    for (WORD language : kDialogLanguages) {
        LayoutProbe probe(language);
        ASSERT_EQ(probe.DoModal(), IDOK) << "language " << language;
        EXPECT_EQ(probe.Result().dpi, expectedDpi) << "language " << language;
        for (const std::string& problem : probe.Result().problems) {
            ADD_FAILURE() << "language " << language << " at " << probe.Result().dpi << " DPI: " << problem;
        }
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << "a dialog text is missing";
}

// The fit check again, in a process of this program started while the
// desktop's DPI is 144; answers its exit code.
DWORD RunLayoutCheckAt(UINT dpi) {
    testing_support::RegistryValueGuard logPixels(HKEY_CURRENT_USER, kDesktopKey, kLogPixelsValue);
    const DWORD value = dpi;
    EXPECT_TRUE(testing_support::SetRegistryValue(HKEY_CURRENT_USER, kDesktopKey, kLogPixelsValue, REG_DWORD,
                                                  std::string(reinterpret_cast<const char*>(&value), sizeof(value))));
    const std::wstring program = fw::ModuleFileName(MAX_PATH * 2);
    std::wstring commandLine =
        L"\"" + program + L"\" --gtest_filter=DialogLayout.* " + kExpectedDpiOption + std::to_wstring(dpi);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started)) {
        ADD_FAILURE() << "could not start " << testing_support::Narrow(program);
        return static_cast<DWORD>(-1);
    }
    const fw::UniqueKernelHandle process(started.hProcess);
    const fw::UniqueKernelHandle thread(started.hThread);
    if (::WaitForSingleObject(process.Get(), kMeasuringProcessTimeoutMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.Get(), 1);
        ADD_FAILURE() << "the check at " << dpi << " DPI did not end in time";
    }
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.Get(), &exitCode);
    return exitCode;
}

TEST(DialogLayoutHighDpi, TextsFitAndControlsStayApartAt144Dpi) {
    EXPECT_EQ(RunLayoutCheckAt(kHighDpi), 0u) << "see the output of the check at 144 DPI above";
}

}  // namespace

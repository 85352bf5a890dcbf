// The launcher's main path, end to end: the real Setup.exe on a medium in
// drive E:, started under a system locale, driven through its language dialog
// and confirmation box, handing over to the installer double.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "LauncherSandbox.h"
#include "TestSupport.h"
#include "framework/Handles.h"
#include "uiauto.h"

using testing_support::Narrow;

namespace {

using e2e::kFiveLanguages;
using e2e::kNothingHappensWait;
using e2e::SystemErrorText;

// Shows the run reached the language dialog; ExpectNothingStarted and ExpectHandedOver require it,
// and the second-launcher test counts it.
constexpr char kStartingDialogLine[] = "Starting languages dialog.";

// The four texts the dialog shows for one language: caption, prompt and the two button labels.
struct DialogTexts {
    const wchar_t* caption;
    const wchar_t* prompt;
    const wchar_t* ok;
    const wchar_t* cancel;
};
// Expected texts for 1031; the next three hold those for 1034, 1036 and 1040.
const DialogTexts kGermanTexts{L"Wählen Sie eine Setup-Sprache aus",
                               L"Wählen Sie die Sprache dieser Installation aus der unten aufgeführten Auswahl aus.",
                               L"OK", L"Abbrechen"};
const DialogTexts kSpanishTexts{L"Elegir idioma de instalación",
                                L"Seleccionar uno de los idiomas siguientes para la instalación.", L"Aceptar",
                                L"Cancelar"};
const DialogTexts kFrenchTexts{L"Choisissez la langue d'installation",
                               L"Choisissez la langue d'installation dans la liste ci-dessous.", L"OK", L"Annuler"};
const DialogTexts kItalianTexts{
    L"Seleziona la lingua dell'installazione",
    L"Selezionare la lingua per questa installazione tra le opzioni indicate di seguito.", L"OK", L"Annulla"};
// Used for 2057 and for any language without texts of its own, such as 1043.
const DialogTexts kEnglishTexts{L"Choose Setup Language",
                                L"Select the language for this installation from the choices below.", L"OK",
                                L"Cancel"};
// The dialog template's own texts, shown while no language is selected.
const DialogTexts kTemplateTexts{L"Setup", L"Messaggio", L"OK", L"Annulla"};

// Maps a list entry's data to its expected texts; every id without a case, 2057 included, gets the
// English ones.
const DialogTexts& TextsOf(LONG_PTR language) {
    switch (language) {
    case 1031: return kGermanTexts;
    case 1034: return kSpanishTexts;
    case 1036: return kFrenchTexts;
    case 1040: return kItalianTexts;
    default: return kEnglishTexts;
    }
}

// EXPECT rather than ASSERT, so one run reports every differing text.
void ExpectTexts(const uiauto::LanguageDialogState& state, const DialogTexts& texts) {
    EXPECT_EQ(state.caption, texts.caption);
    EXPECT_EQ(state.prompt, texts.prompt);
    EXPECT_EQ(state.okText, texts.ok);
    EXPECT_EQ(state.cancelText, texts.cancel);
}

// The system's display name for a language, which the tests expect the list to show; a failed
// lookup leaves an empty string.
std::wstring SystemLanguageName(WORD language) {
    wchar_t name[256] = {};
    ::GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT), LOCALE_SLANGUAGE, name, 256);
    return name;
}

using Entries = std::vector<std::pair<LONG_PTR, std::wstring>>;

// Turns dialog entries into (data, text) pairs, so the whole list compares with ExpectedEntries at
// once.
Entries EntriesOf(const uiauto::LanguageDialogState& state) {
    Entries entries;
    for (const auto& entry : state.entries) entries.emplace_back(entry.data, entry.text);
    return entries;
}

// One entry per language under the system's name, in the order of a sorted list.
Entries ExpectedEntries(const std::vector<WORD>& languages) {
    Entries entries;
    for (WORD language : languages) entries.emplace_back(language, SystemLanguageName(language));
    // Sorted by display name, case ignored, under the user's default locale; stable, so names that
    // compare equal keep their order in `languages`.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.second.c_str(), -1, b.second.c_str(), -1) ==
               CSTR_LESS_THAN;
    });
    return entries;
}

// -1 stands for no selection, as PreselectionCase.selected uses it.
LONG_PTR SelectedData(const uiauto::LanguageDialogState& state) {
    return state.Selected() ? state.Selected()->data : -1;
}

// A launcher directory's expected hand-off.
struct HandOver {
    // The command line and current directory the double must have recorded.
    std::wstring commandLine;
    std::wstring currentDirectory;
};

// A top-level window of this thread. A hidden one receives broadcasts,
// which wait in this thread's queue until taken; a shown one can take the
// foreground from the launcher.
class TestWindow {
public:
    enum Kind { Hidden, Shown };
    // Registered on every construction; when a second TestWindow in one test registers again, the
    // call fails because the class exists, and CreateWindowExW uses the class already there.
    explicit TestWindow(Kind kind) {
        static const wchar_t kClassName[] = L"SetupTestWindow";
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        ::RegisterClassW(&windowClass);
        // WS_POPUP without an owner gives a top-level window, which broadcasts reach; the hidden
        // one is 0 by 0 and never shown.
        const DWORD style = WS_POPUP | (kind == Shown ? WS_VISIBLE : 0);
        m_window.Reset(::CreateWindowExW(0, kClassName, L"", style, 0, 0, kind == Shown ? 50 : 0,
                                         kind == Shown ? 50 : 0, nullptr, nullptr, ::GetModuleHandleW(nullptr),
                                         nullptr));
    }
    HWND Handle() const { return m_window.Get(); }

    // How many setup messages arrived since the last call; each must carry
    // no data.
    int TakeSetupMessages() const {
        // RegisterWindowMessageW gives every caller in the session the same id for the same
        // string, so a launcher registering this string broadcasts under this id.
        const UINT setupMessage = ::RegisterWindowMessageW(L"5D20F1A7-93B6-4e1c-8C0B-71E4A9D3B260");
        int received = 0;
        MSG message;
        // Only that message is taken, and removed, so each call counts what arrived since the
        // previous one; other messages stay queued.
        while (::PeekMessageW(&message, m_window.Get(), setupMessage, setupMessage, PM_REMOVE)) {
            EXPECT_EQ(message.wParam, 0u);
            EXPECT_EQ(message.lParam, 0);
            ++received;
        }
        return received;
    }

private:
    fw::UniqueWindow m_window;
};

// A main path run: the shared fixture, with the steps and checks of a user's
// way through the dialog.
class LauncherTest : public e2e::LauncherFixture {
protected:
    void StartFromRoot(const std::string& langs, const std::string& locale) {
        // The default layout: launcher and installer double at E:, id_file with the car code; only
        // langs and locale vary.
        e2e::MediumLayout layout;
        layout.langs = langs;
        Start(layout, locale);
    }

    // The launcher has ended without starting anything: no process of its
    // is left, no installer recorded a start in `directory`, and the log has
    // no "Running" line.
    void ExpectNothingStarted(const std::wstring& directory = e2e::kMediumRoot) const {
        // After the launcher's end, any process still listed as its child is reported by image
        // name.
        for (const auto& child : m_launcher->Children()) ADD_FAILURE() << "started " << Narrow(child.image);
        EXPECT_FALSE(e2e::InstallerRecordExists(directory)) << "an installer ran in " << Narrow(directory);
        const e2e::SetupLog log = e2e::ReadSetupLog();
        // Requiring the dialog line shows the run got that far, so a missing "Running" line is not
        // just an early failure.
        EXPECT_TRUE(log.Contains(kStartingDialogLine)) << log.Text();
        EXPECT_FALSE(log.HasLineStartingWith("Running")) << log.Text();
    }

    // The installer in `directory` ran as `expected`, and the log ends with
    // the line that announced it.
    void ExpectHandedOver(const std::wstring& directory, const HandOver& expected, const std::string& logLine) const {
        // Waits up to kInstallerTimeout for the double's record.
        const auto record = e2e::WaitForInstallerRecord(directory);
        ASSERT_TRUE(record) << "the installer in " << Narrow(directory) << " did not run";
        EXPECT_EQ(record->commandLine, expected.commandLine);
        EXPECT_EQ(record->currentDirectory, expected.currentDirectory);
        const e2e::SetupLog log = e2e::ReadSetupLog();
        EXPECT_TRUE(log.Contains(kStartingDialogLine)) << log.Text();
        // The hand-over line must be the last thing logged.
        EXPECT_EQ(log.LastLine(), logLine) << log.Text();
        EXPECT_TRUE(log.everyLineEndsWithCrLf) << log.Text();
    }
};

// --- The typical first installation ------------------------------------------

class MainPathFirstInstallation : public LauncherTest {};

TEST_F(MainPathFirstInstallation, ItalianConfirmedStartsTheInstallerAndEnds) {
    // Four languages under it_IT, so 1040 is preselected and its texts are shown.
    StartFromRoot("1040\r\n1031\r\n2057\r\n1034\r\n", "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();

    const auto opened = uiauto::ReadLanguageDialog(dialog);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->centred);
    EXPECT_TRUE(opened->topmost);
    EXPECT_EQ(opened->focusedControlId, uiauto::kLanguageListId);
    // List order follows the display names, not the order in langs.txt.
    EXPECT_EQ(EntriesOf(*opened), ExpectedEntries({1040, 1031, 2057, 1034}));
    EXPECT_EQ(SelectedData(*opened), 1040);
    ExpectTexts(*opened, kItalianTexts);

    // Selected explicitly even though it is preselected.
    ASSERT_TRUE(uiauto::SelectLanguage(dialog, 1040));
    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kOkButtonId));
    const HWND box = WaitForBox();
    ASSERT_NE(box, nullptr) << "no confirmation box; the launcher shows " << WhatItShows();
    const auto question = uiauto::ReadMessageBox(box);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->caption, L"Setup");
    EXPECT_EQ(question->ButtonIds(), (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(question->icon, uiauto::IconKind::Warning) << Narrow(uiauto::IconKindName(question->icon));
    ASSERT_NE(opened->EntryWithData(1040), nullptr);
    // The confirmation names the language by the list entry's own text for 1040.
    EXPECT_EQ(question->text, e2e::ExpectedConfirmation(1040, opened->EntryWithData(1040)->text));

    ASSERT_TRUE(uiauto::ClickButton(box, IDYES));
    // ExpectExitCode also waits for the end, which must come after the hand-over.
    ExpectExitCode(0);
    // The command line is the installer's path plus /l and the chosen LANGID; the log line names
    // the bare drive.
    ExpectHandedOver(L"E:", {L"E:\\data1.exe /l1040", L"E:\\"}, "Running E:\\data1.exe /l1040 in  E:");
}

TEST_F(MainPathFirstInstallation, BroadcastsTheSetupMessageOnce) {
    // Created before the launcher, so the hidden window is there when the broadcast is sent.
    const TestWindow receiver(TestWindow::Hidden);
    ASSERT_TRUE(receiver.Handle());

    StartFromRoot(kFiveLanguages, "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    // Cancel ends the run without a hand-over; the broadcast must still have come once.
    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kCancelButtonId));
    ExpectLauncherEnds();

    EXPECT_EQ(receiver.TakeSetupMessages(), 1);
}

// --- Which language the dialog opens with -------------------------------------

struct PreselectionCase {
    const char* name;
    const char* locale;
    const char* langs;
    LONG_PTR selected;  // -1: nothing selected
    const DialogTexts* texts;
};
// gtest prints only the case name for a failing parameter.
void PrintTo(const PreselectionCase& c, std::ostream* os) { *os << c.name; }

// Each case pairs a system locale with a langs.txt. The expected selection is the system language
// if listed, else 2057 if listed, else none (-1) with the template texts; e.g. nl_NL with 1031,
// 2057 and 1040 selects 2057.
const PreselectionCase kPreselectionCases[] = {
    {"GermanSystem", "de_DE", "2057\r\n1031\r\n1040\r\n", 1031, &kGermanTexts},
    {"FrenchSystem", "fr_FR", "1036\r\n2057\r\n", 1036, &kFrenchTexts},
    // Spain's modern sort (3082) counts as the traditional one (1034), even
    // when 3082 itself is listed.
    {"SpanishModernSortTakesTraditional", "es_ES", "1040\r\n3082\r\n1034\r\n2057\r\n", 1034, &kSpanishTexts},
    {"UkEnglishSystem", "en_GB", "1031\r\n2057\r\n", 2057, &kEnglishTexts},
    {"DutchSystemFallsBackToUkEnglish", "nl_NL", "1031\r\n2057\r\n1040\r\n", 2057, &kEnglishTexts},
    {"NeitherSystemLanguageNorUkEnglish", "en_US", "1040\r\n1031\r\n", -1, &kTemplateTexts},
};

class MainPathPreselection : public LauncherTest, public ::testing::WithParamInterface<PreselectionCase> {};

TEST_P(MainPathPreselection, OpensWithTheSystemLanguageOrUkEnglish) {
    const PreselectionCase& c = GetParam();
    StartFromRoot(c.langs, c.locale);
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    const auto state = uiauto::ReadLanguageDialog(dialog);
    ASSERT_TRUE(state);
    EXPECT_EQ(SelectedData(*state), c.selected);
    ExpectTexts(*state, *c.texts);

    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kCancelButtonId));
    ExpectLauncherEnds();
}

// Test names come from the case names, e.g.
// Cases/MainPathPreselection.OpensWithTheSystemLanguageOrUkEnglish/GermanSystem.
INSTANTIATE_TEST_SUITE_P(Cases, MainPathPreselection, ::testing::ValuesIn(kPreselectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The dialog while the user chooses ----------------------------------------

class MainPathDialog : public LauncherTest {};

TEST_F(MainPathDialog, SelectingALanguageSwitchesTheTextsAtOnce) {
    // Six languages; 1043 is listed though it has no dialog texts of its own.
    StartFromRoot("1040\r\n1031\r\n2057\r\n1034\r\n1036\r\n1043\r\n", "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    // Dutch (1043) has no texts of its own and gets the English ones.
    const struct {
        LONG_PTR language;
        const DialogTexts* texts;
    } steps[] = {{1031, &kGermanTexts}, {1034, &kSpanishTexts}, {2057, &kEnglishTexts},
                 {1036, &kFrenchTexts}, {1040, &kItalianTexts}, {1043, &kEnglishTexts}};
    // No wait sits between selecting and reading back, so the texts must have switched by the time
    // SelectLanguage returns.
    for (const auto& step : steps) {
        SCOPED_TRACE("selected " + std::to_string(step.language));
        ASSERT_TRUE(uiauto::SelectLanguage(dialog, step.language));
        const auto state = uiauto::ReadLanguageDialog(dialog);
        ASSERT_TRUE(state);
        EXPECT_EQ(SelectedData(*state), step.language);
        ExpectTexts(*state, *step.texts);
    }
    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kCancelButtonId));
    ExpectLauncherEnds();
}

TEST_F(MainPathDialog, ArrowKeysInTheListSwitchTheTexts) {
    StartFromRoot(kFiveLanguages, "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    const auto opened = uiauto::ReadLanguageDialog(dialog);
    ASSERT_TRUE(opened);
    // A preselection is needed to move from; it_IT with 1040 listed gives one.
    ASSERT_GE(opened->selectedIndex, 0);
    ASSERT_EQ(opened->focusedControlId, uiauto::kLanguageListId);

    // To the neighbour of the preselected entry, with the key a user would press.
    const bool down = opened->selectedIndex == 0;
    const size_t target = static_cast<size_t>(opened->selectedIndex + (down ? 1 : -1));
    const LONG_PTR language = opened->entries.at(target).data;
    SCOPED_TRACE("moved to " + std::to_string(language));
    ASSERT_TRUE(uiauto::PressKey(dialog, down ? VK_DOWN : VK_UP));
    std::optional<uiauto::LanguageDialogState> moved;
    // The key is handled later by the launcher, so the poll waits until both the selection and the
    // caption have changed.
    EXPECT_TRUE(uiauto::WaitUntil([&] {
        moved = uiauto::ReadLanguageDialog(dialog);
        return moved && SelectedData(*moved) == language && moved->caption == TextsOf(language).caption;
    }));
    ASSERT_TRUE(moved);
    EXPECT_EQ(SelectedData(*moved), language);
    ExpectTexts(*moved, TextsOf(language));

    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kCancelButtonId));
    ExpectLauncherEnds();
}

TEST_F(MainPathDialog, ListSkipsCommentsBlankLinesAndZero) {
    // A blank line, a comment, an id with a leading blank and a trailing word, and 0; only 1040
    // and 1031 must reach the list.
    StartFromRoot("1040\r\n\r\n# languages of this medium\r\n 1031 German\r\n0\r\n", "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    const auto state = uiauto::ReadLanguageDialog(dialog);
    ASSERT_TRUE(state);
    EXPECT_EQ(EntriesOf(*state), ExpectedEntries({1040, 1031}));

    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kCancelButtonId));
    ExpectLauncherEnds();
}

TEST_F(MainPathDialog, OkWithNothingSelectedKeepsTheDialogOpenWithoutAsking) {
    // en_US with only 1040 and 1031 listed leaves nothing preselected, as in the
    // NeitherSystemLanguageNorUkEnglish case.
    StartFromRoot("1040\r\n1031\r\n", "en_US");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kOkButtonId));
    // Waits kNothingHappensWait, 1.5 s, for a box that must not come.
    EXPECT_EQ(WaitForBox(kNothingHappensWait), nullptr) << "OK asked: " << WhatItShows();
    const auto state = uiauto::ReadLanguageDialog(dialog);
    ASSERT_TRUE(state) << "the dialog closed";
    EXPECT_EQ(state->selectedIndex, -1);
    ExpectTexts(*state, kTemplateTexts);

    // Clicks are handled in order: had OK opened a box, this Cancel would not
    // end the launcher.
    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kCancelButtonId));
    ExpectLauncherEnds();
    ExpectNothingStarted();
}

// --- Confirming and not confirming --------------------------------------------

class MainPathConfirmation : public LauncherTest {};

TEST_F(MainPathConfirmation, TheLastSelectedLanguageIsAskedForAndHandedOver) {
    StartFromRoot(kFiveLanguages, "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    // Two selections in a row; only the last, 1031, must count.
    ASSERT_TRUE(uiauto::SelectLanguage(dialog, 1034));
    ASSERT_TRUE(uiauto::SelectLanguage(dialog, 1031));
    const auto state = uiauto::ReadLanguageDialog(dialog);
    ASSERT_TRUE(state);
    ASSERT_NE(state->EntryWithData(1031), nullptr);
    // Kept as the expected [language] text of the confirmation.
    const std::wstring german = state->EntryWithData(1031)->text;

    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kOkButtonId));
    const HWND box = WaitForBox();
    ASSERT_NE(box, nullptr) << "no confirmation box; the launcher shows " << WhatItShows();
    const auto question = uiauto::ReadMessageBox(box);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text, e2e::ExpectedConfirmation(1031, german));

    ASSERT_TRUE(uiauto::ClickButton(box, IDYES));
    ExpectLauncherEnds();
    // The /l argument follows the last selection, 1031.
    ExpectHandedOver(L"E:", {L"E:\\data1.exe /l1031", L"E:\\"}, "Running E:\\data1.exe /l1031 in  E:");
}

TEST_F(MainPathConfirmation, NoKeepsTheDialogOpenWithItsSelectionAndStartsNothing) {
    StartFromRoot(kFiveLanguages, "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    ASSERT_TRUE(uiauto::SelectLanguage(dialog, 1031));
    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kOkButtonId));
    const HWND box = WaitForBox();
    ASSERT_NE(box, nullptr) << "no confirmation box; the launcher shows " << WhatItShows();
    ASSERT_TRUE(uiauto::ClickButton(box, IDNO));
    ASSERT_TRUE(uiauto::WaitForWindowClosed(box)) << "the confirmation box stayed";

    // No must not lead to another box.
    EXPECT_EQ(WaitForBox(kNothingHappensWait), nullptr) << "after No: " << WhatItShows();
    const auto state = uiauto::ReadLanguageDialog(dialog);
    ASSERT_TRUE(state) << "the dialog closed";
    // After No, the dialog keeps 1031 and its German texts.
    EXPECT_EQ(SelectedData(*state), 1031);
    ExpectTexts(*state, kGermanTexts);
    // Checked while the launcher still runs: no child and no installer record.
    for (const auto& child : m_launcher->Children()) ADD_FAILURE() << "started " << Narrow(child.image);
    EXPECT_FALSE(e2e::InstallerRecordExists(L"E:"));

    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kCancelButtonId));
    ExpectLauncherEnds();
    ExpectNothingStarted();
}

TEST_F(MainPathConfirmation, MissingInstallerIsReportedInTheLogAndInABox) {
    e2e::MediumLayout layout;
    layout.langs = kFiveLanguages;
    // No data1.exe beside the launcher, so its start must fail.
    layout.withInstaller = false;
    // The system's error texts of this program's own locale.
    Start(layout, "en_US");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    // en_US with the five languages preselects 2057, so Yes asks for a start with /l2057.
    ConfirmWithYes(dialog);

    const HWND box = WaitForBox();
    ASSERT_NE(box, nullptr) << "the failed start was not shown; the launcher shows " << WhatItShows();
    const auto report = uiauto::ReadMessageBox(box);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->caption, L"Setup");
    EXPECT_EQ(report->ButtonIds(), (std::vector<int>{IDOK}));
    EXPECT_EQ(report->icon, uiauto::IconKind::Error) << Narrow(uiauto::IconKindName(report->icon));
    // The box shows the system's text for ERROR_FILE_NOT_FOUND, which is 2, the code the log line
    // gives.
    EXPECT_EQ(report->text, L"Could not start E:\\data1.exe: " + SystemErrorText(ERROR_FILE_NOT_FOUND));
    ASSERT_TRUE(uiauto::ClickButton(box, IDOK));
    // After OK on the report, the run ends with ERROR_INSTALL_FAILURE.
    ExpectExitCode(ERROR_INSTALL_FAILURE);

    const e2e::SetupLog log = e2e::ReadSetupLog();
    ASSERT_GE(log.lines.size(), 2u) << log.Text();
    // The Running line must come just before the failure line.
    EXPECT_EQ(log.lines[log.lines.size() - 2], "Running E:\\data1.exe /l2057 in  E:") << log.Text();
    EXPECT_EQ(log.LastLine(), "Could not start E:\\data1.exe: error 2.") << log.Text();
    EXPECT_TRUE(log.everyLineEndsWithCrLf) << log.Text();
    EXPECT_FALSE(e2e::InstallerRecordExists(L"E:"));
}

// --- Ways to leave the dialog without an installation -------------------------

enum class Leaving { CancelButton, EscapeKey, CloseBox };
struct LeavingCase {
    const char* name;
    Leaving how;
};
void PrintTo(const LeavingCase& c, std::ostream* os) { *os << c.name; }

// Three ways out of the dialog, each run as its own test.
const LeavingCase kLeavingCases[] = {
    {"CancelButton", Leaving::CancelButton}, {"EscapeKey", Leaving::EscapeKey}, {"CloseBox", Leaving::CloseBox}};

class MainPathLeaving : public LauncherTest, public ::testing::WithParamInterface<LeavingCase> {};

TEST_P(MainPathLeaving, EndsTheLauncherWithoutAnInstaller) {
    StartFromRoot(kFiveLanguages, "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    // Each way must end the run the same: ERROR_INSTALL_USEREXIT and nothing started.
    switch (GetParam().how) {
    case Leaving::CancelButton: ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kCancelButtonId)); break;
    case Leaving::EscapeKey: ASSERT_TRUE(uiauto::PressKey(dialog, VK_ESCAPE)); break;
    case Leaving::CloseBox: ASSERT_TRUE(uiauto::PressCloseBox(dialog)); break;
    }
    ExpectExitCode(ERROR_INSTALL_USEREXIT);
    ExpectNothingStarted();
}

INSTANTIATE_TEST_SUITE_P(Cases, MainPathLeaving, ::testing::ValuesIn(kLeavingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Enter in the language list -----------------------------------------------

struct EnterCase {
    const char* name;
    bool keyDown;
    bool keyUp;
};
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

// Key-down only, key-up only, and both; each must open the box once.
const EnterCase kEnterCases[] = {{"KeyDown", true, false}, {"KeyUp", false, true}, {"KeyPress", true, true}};

class MainPathEnterKey : public LauncherTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(MainPathEnterKey, InTheListAsksForConfirmation) {
    const EnterCase& c = GetParam();
    StartFromRoot(kFiveLanguages, "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    const auto state = uiauto::ReadLanguageDialog(dialog);
    ASSERT_TRUE(state);
    ASSERT_EQ(state->focusedControlId, uiauto::kLanguageListId);
    ASSERT_NE(state->EntryWithData(1040), nullptr);

    if (c.keyDown) {
        // Posted to the dialog rather than typed, so neither focus nor foreground matters here.
        ASSERT_TRUE(uiauto::PostKeyMessage(dialog, WM_KEYDOWN, VK_RETURN));
    }
    if (c.keyUp) {
        ASSERT_TRUE(uiauto::PostKeyMessage(dialog, WM_KEYUP, VK_RETURN));
    }
    const HWND box = WaitForBox();
    ASSERT_NE(box, nullptr) << "Enter did not ask; the launcher shows " << WhatItShows();
    const auto question = uiauto::ReadMessageBox(box);
    ASSERT_TRUE(question);
    // 1040 is preselected under it_IT and confirmed without being selected.
    EXPECT_EQ(question->text, e2e::ExpectedConfirmation(1040, state->EntryWithData(1040)->text));

    ASSERT_TRUE(uiauto::ClickButton(box, IDYES));
    ExpectLauncherEnds();
    ExpectHandedOver(L"E:", {L"E:\\data1.exe /l1040", L"E:\\"}, "Running E:\\data1.exe /l1040 in  E:");
}

INSTANTIATE_TEST_SUITE_P(Cases, MainPathEnterKey, ::testing::ValuesIn(kEnterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Declining with the keyboard ----------------------------------------------

// How Enter goes on "No": pressed and let go at once, or held until the box
// has gone, so that its key-up reaches the list, which has the focus again.
struct DeclineCase {
    const char* name;
    bool heldUntilTheBoxHasGone;
};
void PrintTo(const DeclineCase& c, std::ostream* os) { *os << c.name; }

const DeclineCase kDeclineCases[] = {{"Pressed", false}, {"HeldUntilTheBoxHasGone", true}};

class MainPathKeyboard : public LauncherTest, public ::testing::WithParamInterface<DeclineCase> {};

// Keys typed at the display: the question box closes on the key-down of
// Enter on "No", and the key-up of that press asks nothing.
TEST_P(MainPathKeyboard, TabAndEnterOnNoDeclinesOnce) {
    StartFromRoot(kFiveLanguages, "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    // TypeKey feeds system input, which goes to the focused control of the foreground window, so
    // both are awaited before typing.
    ASSERT_TRUE(uiauto::WaitForForeground(dialog)) << "the dialog is not in the foreground";
    ASSERT_TRUE(uiauto::WaitForFocus(dialog, uiauto::kLanguageListId));

    ASSERT_TRUE(uiauto::TypeKey(VK_RETURN));
    const HWND box = WaitForBox();
    ASSERT_NE(box, nullptr) << "Enter in the list did not ask; the launcher shows " << WhatItShows();
    ASSERT_TRUE(uiauto::WaitForForeground(box)) << "the question box is not in the foreground";
    ASSERT_TRUE(uiauto::TypeKey(VK_TAB));
    ASSERT_TRUE(uiauto::WaitForFocus(box, IDNO)) << "Tab did not reach No";
    if (GetParam().heldUntilTheBoxHasGone) {
        // The key-down alone closes the box; the key-up is sent only once the list has the focus
        // again, so it reaches the list.
        ASSERT_TRUE(uiauto::TypeKey(VK_RETURN, uiauto::KeyStroke::Down));
        ASSERT_TRUE(uiauto::WaitForWindowClosed(box)) << "Enter on No did not close the box";
        ASSERT_TRUE(uiauto::WaitForFocus(dialog, uiauto::kLanguageListId));
        ASSERT_TRUE(uiauto::TypeKey(VK_RETURN, uiauto::KeyStroke::Up));
    } else {
        ASSERT_TRUE(uiauto::TypeKey(VK_RETURN));
        ASSERT_TRUE(uiauto::WaitForWindowClosed(box)) << "Enter on No did not close the box";
    }

    EXPECT_EQ(WaitForBox(kNothingHappensWait), nullptr) << "Enter on No asked again: " << WhatItShows();
    const auto state = uiauto::ReadLanguageDialog(dialog);
    ASSERT_TRUE(state) << "the dialog closed";
    // The preselected 1040 is still selected after declining.
    EXPECT_EQ(SelectedData(*state), 1040);

    // Only that press belonged to the box: the next Enter in the list asks.
    ASSERT_TRUE(uiauto::WaitForFocus(dialog, uiauto::kLanguageListId));
    ASSERT_TRUE(uiauto::TypeKey(VK_RETURN));
    const HWND again = WaitForBox();
    ASSERT_NE(again, nullptr) << "a new Enter did not ask; the launcher shows " << WhatItShows();
    // Declined by click, so the run can end by Cancel.
    ASSERT_TRUE(uiauto::ClickButton(again, IDNO));
    ASSERT_TRUE(uiauto::WaitForWindowClosed(again));

    ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kCancelButtonId));
    ExpectLauncherEnds();
    ExpectNothingStarted();
}

INSTANTIATE_TEST_SUITE_P(Cases, MainPathKeyboard, ::testing::ValuesIn(kDeclineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A second launcher while one runs ----------------------------------------

struct SecondStartCase {
    const char* name;
    const wchar_t* arguments;
    bool whileAsking;  // the running launcher shows its confirmation box over the dialog
};
void PrintTo(const SecondStartCase& c, std::ostream* os) { *os << c.name; }

// A second double-click, and the staging run that a RunOnce entry starts.
const SecondStartCase kSecondStartCases[] = {
    {"Installation", L"", false}, {"StagingRun", L" -car", false}, {"InstallationWhileAsking", L"", true}};

class MainPathSecondLauncher : public LauncherTest, public ::testing::WithParamInterface<SecondStartCase> {};

TEST_P(MainPathSecondLauncher, OnlyBringsTheRunningLauncherToTheFront) {
    // Counts broadcasts: the second launcher must send none.
    const TestWindow receiver(TestWindow::Hidden);
    ASSERT_TRUE(receiver.Handle());
    StartFromRoot(kFiveLanguages, "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    // The window the second launcher must bring forward: the dialog, or the confirmation box when
    // asking.
    HWND front = dialog;
    if (GetParam().whileAsking) {
        ASSERT_TRUE(uiauto::ClickButton(dialog, uiauto::kOkButtonId));
        front = WaitForBox();
        ASSERT_NE(front, nullptr) << "no confirmation box; the launcher shows " << WhatItShows();
    }
    // Something else in front, as when the user went back to the medium's folder.
    const TestWindow other(TestWindow::Shown);
    ::SetForegroundWindow(other.Handle());
    ASSERT_TRUE(uiauto::WaitForForeground(other.Handle()));

    const e2e::LauncherProcess second(
        e2e::LauncherProcess::ExactCommandLine{L"E:\\Setup.exe" + std::wstring(GetParam().arguments)}, L"E:\\");
    ASSERT_TRUE(second.Started());
    bool ownWindow = false;
    // Polled with a zero wait, so each turn also looks for windows the second launcher shows
    // before it ends.
    const bool ended = uiauto::WaitUntil(
        [&] {
            if (!uiauto::DialogWindowsOf(second.Id()).empty()) ownWindow = true;
            return second.WaitForEnd(uiauto::Milliseconds{0});
        },
        uiauto::Milliseconds{10000});
    EXPECT_TRUE(ended) << "the second launcher did not end";
    EXPECT_EQ(second.ExitCode(), static_cast<DWORD>(ERROR_INSTALL_ALREADY_RUNNING));
    EXPECT_FALSE(ownWindow) << "the second launcher showed a window of its own";
    EXPECT_TRUE(uiauto::WaitForForeground(front)) << "the running launcher's window was not brought to the front";
    EXPECT_FALSE(e2e::InstallerRecordExists(e2e::kMediumRoot)) << "the second launcher started an installer";

    // The first run goes on as if alone.
    if (GetParam().whileAsking) {
        // When asking, the box is still up and Yes hands over at once.
        ASSERT_TRUE(uiauto::ClickButton(front, IDYES));
    } else {
        ConfirmWithYes(dialog);
    }
    ExpectLauncherEnds();
    ExpectHandedOver(L"E:", {L"E:\\data1.exe /l1040", L"E:\\"}, "Running E:\\data1.exe /l1040 in  E:");
    const e2e::SetupLog log = e2e::ReadSetupLog();
    ASSERT_FALSE(log.lines.empty());
    // The log's first line appears once, so the second launcher began no log of its own; the
    // dialog line likewise appears once.
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), log.lines.front()), 1) << log.Text();
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), kStartingDialogLine), 1) << log.Text();
    EXPECT_EQ(receiver.TakeSetupMessages(), 1) << "the second launcher broadcast too";
}

INSTANTIATE_TEST_SUITE_P(Cases, MainPathSecondLauncher, ::testing::ValuesIn(kSecondStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Where the launcher lies --------------------------------------------------

struct DirectoryCase {
    const char* name;
    const wchar_t* directory;       // the launcher directory as laid out
    const wchar_t* startDirectory;  // the current directory it is started in
    const wchar_t* decoy;           // a program that a command line split at a blank would run, or null
    HandOver expected;
    const char* logLine;
};
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

// Blanks: an unquoted split at the blank would run E:\MY.exe. Cyrillic: the nine letters of the
// folder name become nine '?' in the log.
const DirectoryCase kDirectoryCases[] = {
    {"Blanks", L"E:\\MY SETUP", e2e::kMediumRoot, L"E:\\MY.exe",
     {L"E:\\MY SETUP\\data1.exe /l1040", L"E:\\MY SETUP"}, "Running E:\\MY SETUP\\data1.exe /l1040 in  E:\\MY SETUP"},
    // The directory is upper-cased; the installer's file name is not.
    {"LowerCase", L"E:\\Setup Files", e2e::kMediumRoot, nullptr,
     {L"E:\\SETUP FILES\\data1.exe /l1040", L"E:\\SETUP FILES"},
     "Running E:\\SETUP FILES\\data1.exe /l1040 in  E:\\SETUP FILES"},
    // The log holds one byte per character: the Cyrillic letters become '?'.
    {"Cyrillic", L"E:\\Установка", e2e::kMediumRoot, nullptr,
     {L"E:\\Установка\\data1.exe /l1040", L"E:\\Установка"},
     "Running E:\\?????????\\data1.exe /l1040 in  E:\\?????????"},
    // At the root, the installer runs in the drive's root, not in the
    // current directory that the drive has for the launcher; the log names
    // the bare drive.
    {"RootStartedFromASubfolder", e2e::kMediumRoot, L"E:\\docs", nullptr, {L"E:\\data1.exe /l1040", L"E:\\"},
     "Running E:\\data1.exe /l1040 in  E:"},
};

class MainPathLauncherDirectory : public LauncherTest, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(MainPathLauncherDirectory, StartsTheInstallerBesideTheLauncher) {
    const DirectoryCase& c = GetParam();
    e2e::MediumLayout layout;
    layout.launcherDirectory = c.directory;
    // Started from elsewhere: the installer still runs in its own directory.
    layout.currentDirectory = c.startDirectory;
    layout.langs = kFiveLanguages;
    // The decoy lies in place before the start, so it is there when the launcher starts the
    // installer.
    if (c.decoy) e2e::CopyInstallerDouble(c.decoy);
    Start(layout, "it_IT");
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    ConfirmWithYes(dialog);
    ExpectLauncherEnds();

    // Record and log are looked for in the directory as laid out, e.g. E:\Setup Files, though the
    // expected paths are upper-cased.
    ExpectHandedOver(c.directory, c.expected, c.logLine);
    if (c.decoy) {
        for (const auto& child : m_launcher->Children()) {
            EXPECT_NE(child.image, L"MY.exe") << "the decoy runs";
        }
        // The decoy lies in E:, so a record there would mean it ran instead of the installer.
        EXPECT_FALSE(e2e::InstallerRecordExists(e2e::kMediumRoot)) << "the decoy ran";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MainPathLauncherDirectory, ::testing::ValuesIn(kDirectoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A run ended by force -------------------------------------------------------

class MainPathEndedByForce : public LauncherTest {};

TEST_F(MainPathEndedByForce, LogKeepsEveryLineWrittenBeforeTheEnd) {
    StartFromRoot(kFiveLanguages, "it_IT");
    ASSERT_NE(WaitForDialog(), nullptr) << "no language dialog; the launcher shows " << WhatItShows();
    // Ended as "End task" or a crash would end it, with the dialog up.
    m_launcher.reset();

    // The system lets go of the file once the process is gone.
    std::string log;
    // Polls up to kNothingHappensWait; an empty read counts as not there yet.
    uiauto::WaitUntil([&] { return !(log = testing_support::ReadFileBytes(testing_support::kLogPath)).empty(); },
                      kNothingHappensWait);
    // The whole file is compared: the brand line, the installation code 60 from the default
    // id_file, and the dialog line, each ended by CR LF, with nothing after.
    EXPECT_EQ(log,
              "Loaded brand E2eBrand from E:\\brand\\cd_cfg.ini.\r\n"
              "Installazione :60\r\n"
              "Starting languages dialog.\r\n");
}

}  // namespace

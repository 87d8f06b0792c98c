// The Windows window in both languages: every text measured against its control in the window's
// font, the switch of "Язык / Language", its memory in the registry, a run in English.

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/win32_text.h"
#include "form/catalogue.h"
#include "form/window_layout.h"
#include "win32/control_ids.h"
#include "win32/main_window.h"
#include "win32/window_systems.h"

using namespace tabtransform;
using namespace tabtransform::win32;

namespace {

// Keeps the last code written so that a test can read it back. Until the first Write the value is
// empty, which reads like a choice that was never made.
struct MemoryStore : LanguageStore {
    std::optional<std::string> code;
    std::optional<std::string> Read() const override { return code; }
    void Write(const std::string& written) override { code = written; }
};

class LanguageWindowTest : public ::testing::Test {
  protected:
    // Can be called several times in one test, for instance once per language: the earlier window
    // is destroyed first. The fixture's other members live on between calls, so messages and
    // titles pile up unless a test clears them.
    void Open(Language language) {
        if (main_ != nullptr)
            DestroyWindow(main_);
        WindowSeams seams;
        seams.language = language;
        // The window gets a pointer to a member of the fixture, and the lambdas below capture the
        // fixture itself, so the window must be gone before the fixture is. TearDown sees to that.
        seams.languages = &store_;
        seams.chooseFiles = [this](const std::wstring& title) {
            titles_.push_back(Utf8(title));
            return files_;
        };
        seams.showMessage = [this](const std::wstring& text, bool) { messages_.push_back(text); };
        // Read at the moment of opening, so a test that wants its own systems must set systems_
        // before it calls Open.
        seams.systems = systems_;
        main_ = CreateMainWindow(GetModuleHandleW(nullptr), seams);
    }
    void TearDown() override {
        // Null when a test ended before its first Open.
        if (main_ != nullptr)
            DestroyWindow(main_);
    }

    HWND Control(const char* name) const { return GetDlgItem(main_, ControlId(name)); }
    static std::string TextOf(HWND control) {
        // Longer texts are cut to 511 characters and the terminating zero.
        wchar_t text[512] = {};
        GetWindowTextW(control, text, 512);
        return Utf8(text);
    }
    std::string Read(const char* name) const { return TextOf(Control(name)); }
    void Command(const char* name) {
        // A zero high word and a zero LPARAM are what a menu choice sends. SendMessageW returns
        // only after the window has handled the command, so its effects can be checked on the next
        // line.
        SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId(name), 0), 0);
    }
    // The title of the menu bar's menu at `position`, and of an item of it.
    std::string Menu(int position, int item = -1) const {
        HMENU menu = GetMenu(main_);
        // With an item given, `position` picks the menu and `item` the entry in it: Menu(0, 2) is
        // the third entry of the first menu. Without one, the title is read from the bar itself.
        // Positions count separators too.
        if (item >= 0)
            menu = GetSubMenu(menu, position);
        wchar_t text[128] = {};
        GetMenuStringW(menu, item >= 0 ? item : position, text, 128, MF_BYPOSITION);
        return Utf8(text);
    }

    HWND main_ = nullptr;
    MemoryStore store_;
    std::vector<std::string> files_;
    std::vector<std::string> titles_;  // of the file dialogs asked for
    std::vector<std::wstring> messages_;
    std::function<std::unique_ptr<CoordinateSystems>()> systems_;  // none: the DLL beside
};

// Puts `text` on the clipboard, as a spreadsheet's copy does.
void CopyToClipboard(const std::wstring& text) {
    // A failed ASSERT leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard takes movable memory only, and CF_UNICODETEXT ends at a zero character, hence
    // the one extra.
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(data), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(data);
    // Once this succeeds the system owns the memory, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
}

// The width `text` takes in the font of `control`.
int TextWidth(HWND control, const std::wstring& text) {
    HDC dc = GetDC(control);
    // A fresh DC holds the system font, whose widths differ from those of the control's font. The
    // old font goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

}  // namespace

// Every caption, heading, button and the note fit their controls in either language, the menu bar
// stays one row, and the status bar's last panel holds the line of a fitted key.
TEST_F(LanguageWindowTest, EveryTextFitsItsControlInBothLanguages) {
    for (const Language language : {Language::Russian, Language::English}) {
        Open(language);
        const char* in = language == Language::English ? "English" : "Russian";
        // The two tables are viewed as spans so that arrays of different lengths can share one
        // loop. The list is built after Open, so both handles belong to the window of this
        // language.
        for (const auto& [table, window] :
             {std::pair{std::span<const LayoutControl>(kMainLayout), main_},
              std::pair{std::span<const LayoutControl>(kProgressLayout), ProgressWindowOf(main_)}}) {
            for (const LayoutControl& row : table) {
                int margin = 0;
                // Only kinds whose text is fixed wording are measured. The `continue` in the
                // default case goes on to the next row of the table, past all the checks below.
                switch (row.kind) {
                    case ControlKind::Heading:
                    case ControlKind::Caption:
                    case ControlKind::WrappedCaption:
                        break;
                    case ControlKind::Note:
                        margin = 4;  // the edit control's own margins
                        break;
                    case ControlKind::SpeedButton:
                    case ControlKind::Button:
                        margin = 8;  // the button's frame and a little air
                        break;
                    default:
                        continue;
                }
                HWND control = GetDlgItem(window, ControlId(row.name));
                ASSERT_NE(control, nullptr) << row.name;
                // The text is read from the control, not from the table, so the wording and the
                // width are both checked on what the window really shows.
                const std::wstring text = Utf16(TextOf(control));
                EXPECT_EQ(Utf8(text), LayoutWording(row.text, language)) << in << ": " << row.name;
                RECT client{};
                GetClientRect(control, &client);
                // A client rectangle starts at 0, so its right edge is its width: a button 75
                // pixels wide inside may hold a text of at most 67. Wrapped captions are held to
                // the width of one line as well.
                EXPECT_LE(TextWidth(control, text) + margin, client.right)
                    << in << ": " << row.name << " \"" << Utf8(text) << "\"";
            }
        }
        // One row of menus: the last title stands on the first one's line.
        HMENU bar = GetMenu(main_);
        RECT first{}, last{};
        GetMenuItemRect(main_, bar, 0, &first);
        GetMenuItemRect(main_, bar, GetMenuItemCount(bar) - 1, &last);
        EXPECT_EQ(first.top, last.top) << in;

        // A sample line with a three-digit count of points and a four-decimal error, worded
        // without running a fit.
        const std::string key =
            Filled(Wording(Phrase::FittedKey, language),
                   {FitSummaryText({FitModel::Similarity, 128, "0.0037"}, language)});
        HWND status = Control("StatusBar1");
        RECT panel{};
        // Panels count from 0, so 3 is the fourth. Its rectangle is relative to the status bar, so
        // the width is the difference of its edges.
        SendMessageW(status, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&panel));
        EXPECT_LE(TextWidth(status, Utf16(key)), panel.right - panel.left) << in << ": " << key;
    }
}

// One window goes from Russian to English and back without being opened again, so each text
// checked here was changed in place.
TEST_F(LanguageWindowTest, TheLanguageMenuSwitchesEveryTextAtOnceAndRemembersTheChoice) {
    Open(Language::Russian);
    EXPECT_EQ(Menu(0), "Файл");
    Command("EnglishCommand");
    EXPECT_EQ(store_.code, "en");
    EXPECT_EQ(Read("Label12"), "rounding");
    EXPECT_EQ(Read("Label10"), "turn");
    EXPECT_EQ(Read("SpeedButton2"), "Convert");
    EXPECT_EQ(TextOf(main_), "Transformation of raster georeferencing in MapInfo TAB files");
    // The progress window is separate from the main one and must be reworded too, though no run is
    // working.
    EXPECT_EQ(TextOf(GetDlgItem(ProgressWindowOf(main_), ControlId("ProgressCancel"))), "Cancel");
    EXPECT_EQ(Menu(0), "File");
    EXPECT_EQ(Menu(0, 2), "Undo the last conversion");
    EXPECT_EQ(Menu(2), "Help");
    EXPECT_EQ(Menu(2, 3), "Язык / Language");
    HMENU languages = GetSubMenu(GetSubMenu(GetMenu(main_), 2), 3);
    // The state holds several flags, so the check mark is masked out of it.
    EXPECT_EQ(GetMenuState(languages, ControlId("EnglishCommand"), MF_BYCOMMAND) & MF_CHECKED,
              static_cast<UINT>(MF_CHECKED));
    wchar_t key[128] = {};
    // SB_GETTEXTW is not told the size of the buffer, so the buffer must be larger than the
    // longest line the panel can hold.
    SendMessageW(Control("StatusBar1"), SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(key));
    EXPECT_EQ(Utf8(key), "Two-point key");

    // What was typed stays; back in Russian every text is the layout table's again.
    SendMessageW(Control("EX1"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"10"));
    Command("RussianCommand");
    EXPECT_EQ(store_.code, "ru");
    EXPECT_EQ(Read("EX1"), "10");
    for (const LayoutControl& row : kMainLayout) {
        // Left out are rows without a text, rows that have no control of their own in the main
        // window, and fields and values, whose content is the user's or computed: EX1 now holds
        // "10".
        if (row.text == nullptr || row.kind == ControlKind::Field ||
            row.kind == ControlKind::Value || Control(row.name) == nullptr)
            continue;
        EXPECT_EQ(Read(row.name), row.text) << row.name;
    }
    EXPECT_EQ(TextOf(main_), Utf8(kMainCaption));
    EXPECT_EQ(Menu(0), "Файл");
    EXPECT_EQ(Menu(2, 5), "О программе");
}

TEST_F(LanguageWindowTest, AFittedKeysLineIsWordedAgainWhenTheLanguageChanges) {
    Open(Language::English);
    Command("KeyFromCommonPoints");
    // Found by its class with any title, so the same lookup works in both languages.
    HWND fit = FindWindowW(L"TFitWindow", nullptr);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(TextOf(fit), "Key from common points");
    EXPECT_EQ(TextOf(GetDlgItem(fit, ControlId("FitApply"))), "Apply");
    // Every button and the note of the window fit, and the grid's first column is named.
    for (const char* name : {"FitPointsLabel", "FitPaste", "FitRemoveRow", "FitLoad", "FitSave",
                             "FitApply", "FitClose"}) {
        HWND control = GetDlgItem(fit, ControlId(name));
        RECT client{};
        GetClientRect(control, &client);
        const int margin = std::string(name) == "FitPointsLabel" ? 0 : 8;
        EXPECT_LE(TextWidth(control, Utf16(TextOf(control))) + margin, client.right)
            << name << " \"" << TextOf(control) << "\"";
    }
    wchar_t heading[32] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = heading;
    column.cchTextMax = 32;
    SendMessageW(GetDlgItem(fit, ControlId("FitPoints")), LVM_GETCOLUMNW, 0,
                 reinterpret_cast<LPARAM>(&column));
    EXPECT_EQ(Utf8(heading), "Name");
    // Each row is a name, two old coordinates and two new ones. From A to B the old step is (100,
    // 0) and the new one (0, 100): the same length turned by 90 degrees. Two points fit exactly,
    // hence the RMS of 0 below.
    CopyToClipboard(L"A\t0\t0\t1000\t2000\r\nB\t100\t0\t1000\t2100\r\n");
    SendMessageW(GetDlgItem(fit, ControlId("FitPaste")), BM_CLICK, 0, 0);
    EXPECT_NE(TextOf(GetDlgItem(fit, ControlId("FitResult"))).find("Rotation: 90 (90° 0′ 0″)"),
              std::string::npos);
    // Apply comes before Close: it is what makes the fitted key the window's key, and the status
    // line read below depends on it.
    SendMessageW(GetDlgItem(fit, ControlId("FitApply")), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(fit, ControlId("FitClose")), BM_CLICK, 0, 0);
    wchar_t key[128] = {};
    SendMessageW(Control("StatusBar1"), SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(key));
    EXPECT_EQ(Utf8(key), "Key from common points: rigid, N = 2, RMS = 0");
    // The line was composed in English when the key was applied. The switch has to word it anew
    // from the key, keeping its model, count and error.
    Command("RussianCommand");
    SendMessageW(Control("StatusBar1"), SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(key));
    EXPECT_EQ(Utf8(key), "Ключ по общим точкам: жёсткая, N = 2, СКО = 0");
    // Opened again, the window of common points speaks the new language and keeps its points.
    Command("KeyFromCommonPoints");
    // Looked up again, so the test does not depend on whether the old window was shown once more
    // or a new one was made.
    fit = FindWindowW(L"TFitWindow", nullptr);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(TextOf(GetDlgItem(fit, ControlId("FitApply"))), "Применить");
    EXPECT_EQ(TextOf(GetDlgItem(fit, ControlId("FitPaste"))), "Вставить");
    EXPECT_NE(TextOf(GetDlgItem(fit, ControlId("FitResult"))).find("Поворот: 90 (90° 0′ 0″)"),
              std::string::npos);
    SendMessageW(GetDlgItem(fit, ControlId("FitClose")), BM_CLICK, 0, 0);
}

TEST_F(LanguageWindowTest, InEnglishARunEndsInAnEnglishMessage) {
    Open(Language::English);
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    // GetTempPathW ends its path with a backslash, so the name is simply appended.
    const std::string path = Utf8(folder) + "tabtransform-language-test.TAB";
    HANDLE h = CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    const char table[] = "  (150,250) (0,0)\r\n";
    DWORD written = 0;
    // The size leaves out the string's terminating zero, which is no part of the table.
    WriteFile(h, table, sizeof table - 1, &written, nullptr);
    // The file was opened without sharing, so the run could not open it while this handle is held.
    CloseHandle(h);
    files_ = {path};
    SendMessageW(Control("EX1"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"1000"));
    messages_.clear();
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("SpeedButton2"), BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control("SpeedButton2")));
    const ULONGLONG end = GetTickCount64() + 60'000;
    // The run goes on after the click has returned, so messages must be dispatched here until the
    // seam records one. After 60 seconds the loop gives up, and the size check below fails instead
    // of the test hanging.
    while (messages_.empty() && GetTickCount64() < end) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            // Sleeps until a message arrives, but for 50 ms at most, so that the deadline is
            // looked at even when nothing comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }
    // Deleted before the assertions, because a failed ASSERT leaves the test at once and the file
    // would stay behind.
    DeleteFileW(Utf16(path).c_str());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(Utf8(messages_[0]), "Conversion completed for 1 file(s)");
    EXPECT_EQ(titles_, std::vector<std::string>{"Choose raster tables"});
}

// Without the DLL of moves between systems beside the program, "Системы координат…" says they are
// not available, in the window's language, and opens no window.
TEST_F(LanguageWindowTest, WithoutItsDllTheCoordinateSystemsCommandSaysMovesAreNotAvailable) {
    systems_ = [] {
        return GeodesyDllSystems("Z:\\tabtransform-no-such-folder\\tabtransform-geodesy.dll");
    };
    for (const Language language : {Language::Russian, Language::English}) {
        Open(language);
        EXPECT_EQ(Menu(1, 1), language == Language::English ? "Coordinate systems…"
                                                            : "Системы координат…");
        // The list outlives the first window. Without this the second pass would count two
        // messages and compare the Russian one.
        messages_.clear();
        Command("CoordinateSystemsCommand");
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(Utf8(messages_[0]), language == Language::English
                                          ? "Moves between coordinate systems are not available "
                                            "in this build"
                                          : "Переносы между системами координат в этой сборке "
                                            "недоступны");
        EXPECT_EQ(FindWindowW(L"TCrsWindow", nullptr), nullptr);
    }
}

TEST(LanguageRegistry, TheChoiceIsKeptForTheNextStart) {
    RegistryLanguageStore registry;
    // This test works on the real registry of the current user, so the existing choice is read
    // first and put back at the end. The checks are EXPECT, not ASSERT, so that a failed one does
    // not skip the restoring.
    const std::optional<std::string> before = registry.Read();
    registry.Write("en");
    EXPECT_EQ(registry.Read(), "en");
    EXPECT_EQ(StartLanguage(), Language::English);
    registry.Write("ru");
    EXPECT_EQ(StartLanguage(), Language::Russian);
    // Without a choice, the user's own interface language decides.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\tabtransform", L"Language");
    EXPECT_EQ(registry.Read(), std::nullopt);
    EXPECT_FALSE(UserUiLanguage().empty());
    EXPECT_EQ(StartLanguage(), LanguageOfUser({UserUiLanguage()}));
    if (before)
        registry.Write(*before);
}

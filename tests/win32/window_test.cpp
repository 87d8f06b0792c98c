// The Windows window driven through its controls, found by name through the ID table: texts set
// with WM_SETTEXT, buttons clicked with BM_CLICK, displays read back. Needs a display (under Wine,
// an X server).

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "files/system_files.h"
#include "files/win32_text.h"
#include "form/window_layout.h"
#include "journal/journal.h"
#include "win32/control_ids.h"
#include "win32/main_window.h"
#include "win32/preview_window.h"

using namespace tabtransform;
using namespace tabtransform::win32;

namespace {

struct Seen {
    std::vector<std::wstring> questions, links;
    std::vector<std::wstring> messages;
    std::vector<bool> errors;
    std::vector<std::string> files;
    std::vector<std::wstring> chooserTitles;  // the file dialog's, each time it was shown
};

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        seen_ = Seen{};
        WindowSeams seams;
        seams.chooseFiles = [this](const std::wstring& title) {
            seen_.chooserTitles.push_back(title);
            return seen_.files;
        };
        seams.showMessage = [this](const std::wstring& text, bool error) {
            seen_.messages.push_back(text);
            seen_.errors.push_back(error);
        };
        seams.confirm = [this](const std::wstring& question) {
            seen_.questions.push_back(question);
            return true;
        };
        seams.openLink = [this](const std::wstring& link) {
            seen_.links.push_back(link);
            return true;
        };
        seams.previewShown = [this](HWND preview) {
            if (onPreview_)
                onPreview_(preview);
        };
        main_ = CreateMainWindow(GetModuleHandleW(nullptr), seams);
    }
    void TearDown() override { DestroyWindow(main_); }

    HWND Control(const char* name) const {
        HWND control = GetDlgItem(main_, ControlId(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void Type(const char* name, const std::string& text) {
        SendMessageW(Control(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Utf16(text).c_str()));
    }
    std::string Read(const char* name) const {
        wchar_t text[256] = {};
        GetWindowTextW(Control(name), text, 256);
        return Utf8(text);
    }
    std::string Row(const char* a, const char* b, const char* c, const char* d) const {
        return Read(a) + " " + Read(b) + " " + Read(c) + " " + Read(d);
    }
    HWND Progress(const char* name) const {
        HWND control = GetDlgItem(ProgressWindowOf(main_), ControlId(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    int Gauge() const { return static_cast<int>(SendMessageW(Progress("PBar"), PBM_GETPOS, 0, 0)); }

    // Turns the event loop while a run works (the main window takes no input then), calling
    // `each` after every message; true once the run has ended, false after five minutes.
    bool WaitForRun(const std::function<void(const MSG&)>& each = {}) {
        const ULONGLONG end = GetTickCount64() + 300'000;
        while (!IsWindowEnabled(main_)) {
            if (GetTickCount64() > end)
                return false;
            MSG message;
            if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (each)
                each(message);
        }
        return true;
    }

    HWND main_ = nullptr;
    Seen seen_;
    std::function<void(HWND)> onPreview_;
};

std::string ReadFileText(const std::string& path) {
    HANDLE h = CreateFileW(Utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    // Reads at most 4096 bytes, enough for the small tables here, and is then shortened to what
    // was read. A longer file would be cut without notice.
    std::string text(4096, '\0');
    DWORD got = 0;
    ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
    CloseHandle(h);
    text.resize(got);
    return text;
}

void WriteFileText(const std::string& path, const std::string& text) {
    HANDLE h = CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
}

std::wstring TextOf(HWND control) {
    wchar_t text[512] = {};
    GetWindowTextW(control, text, 512);
    return text;
}

}  // namespace

TEST_F(WindowTest, OpensWithItsCaptionLayoutAndZeros) {
    wchar_t caption[128] = {};
    GetWindowTextW(main_, caption, 128);
    EXPECT_EQ(std::wstring(caption), kMainCaption);
    RECT client;
    GetClientRect(main_, &client);
    EXPECT_EQ(client.right, 601);
    EXPECT_EQ(client.bottom, 373);
    // The screen position of the client area's corner. It is subtracted from the control's screen
    // rectangle below to get a place within the window.
    POINT origin{0, 0};
    ClientToScreen(main_, &origin);
    RECT frame;
    GetWindowRect(main_, &frame);
    EXPECT_EQ(frame.left, 120);
    EXPECT_EQ(frame.top, 110);
    for (const char* name : {"LX1", "EY2", "ED1", "ED2", "EdRound", "LD1", "LD10"})
        EXPECT_EQ(Read(name), "0") << name;
    EXPECT_EQ(GetFocus(), Control("ED1"));
    EXPECT_EQ(Read("SpeedButton2"), "Преобразовать");
    EXPECT_EQ(Read("Label2"), "Приведённые коорднаты точек");
    EXPECT_EQ(Read("Label30"), "*             '             \"");
    RECT place;
    GetWindowRect(Control("LX2"), &place);
    EXPECT_EQ(place.left - origin.x, 168);
    EXPECT_EQ(place.top - origin.y, 78);
    // The progress window exists from the start and is merely hidden.
    EXPECT_FALSE(IsWindowVisible(ProgressWindowOf(main_)));
}

TEST_F(WindowTest, EveryControlStandsWhereTheLayoutTablePutsIt) {
    POINT origin{0, 0};
    ClientToScreen(main_, &origin);
    for (const LayoutControl& row : kMainLayout) {
        // The buttons stand straight in the client area; the status bar places itself.
        if (row.kind == ControlKind::ButtonPanel || row.kind == ControlKind::HiddenMemo ||
            row.kind == ControlKind::StatusBar)
            continue;
        RECT place{};
        GetWindowRect(Control(row.name), &place);
        // The note's one line is drawn 4 pixels lower, in the middle of its band.
        const int inset = row.kind == ControlKind::Note ? 4 : 0;
        EXPECT_EQ(place.left - origin.x, row.place.left) << row.name;
        EXPECT_EQ(place.top - origin.y, row.place.top + inset) << row.name;
        EXPECT_EQ(place.right - place.left, row.place.width) << row.name;
        EXPECT_EQ(place.bottom - place.top, row.place.height - inset) << row.name;
        if (row.text) {
            EXPECT_EQ(Read(row.name), row.text) << row.name;
        }
    }

    HWND progress = ProgressWindowOf(main_);
    RECT client{};
    GetClientRect(progress, &client);
    EXPECT_EQ(client.right, 374);
    EXPECT_EQ(client.bottom, 68);
    for (const LayoutControl& row : kProgressLayout) {
        RECT place{};
        GetWindowRect(Progress(row.name), &place);
        MapWindowPoints(nullptr, progress, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, row.place.left) << row.name;
        EXPECT_EQ(place.top, row.place.top) << row.name;
        EXPECT_EQ(place.right - place.left, row.place.width) << row.name;
        EXPECT_EQ(place.bottom - place.top, row.place.height) << row.name;
    }
    EXPECT_EQ(TextOf(Progress("ProgressCancel")), L"Отмена");
    EXPECT_FALSE(IsWindowEnabled(Progress("ProgressCancel"))) << "no run works";
}

// From 0,0 to 3,4 the direction is atan(4/3) = 53.1301°, that is 53° 7′ 48.37″. The second pair
// has equal X, so its direction is 90°, the case where a plain dy/dx would divide by zero. The
// third row is the difference, 90 - 53.13 = 36.87. The displayed 90 is a rounded value: the
// seconds beside it read 89° 59′ 59.79″, and the last row carries the same small difference.
TEST_F(WindowTest, WorkedExampleShowsTheAngles) {
    Type("LX2", "3");
    Type("LY2", "4");
    Type("EX1", "10");
    Type("EY1", "10");
    Type("EX2", "10");
    Type("EY2", "20");
    EXPECT_EQ(Row("LD1", "LD2", "LD3", "LD4"), "53.13 53 7 48.37");
    EXPECT_EQ(Row("ED1", "LD5", "LD6", "LD7"), "90 89 59 59.79");
    EXPECT_EQ(Row("ED2", "LD8", "LD9", "LD10"), "36.87 36 52 11.43");
    EXPECT_TRUE(seen_.messages.empty());
}

TEST_F(WindowTest, RejectedNumberShowsTheErrorBox) {
    Type("LX1", "abc");
    // One rejected text must give exactly one box, not one for each field that is recalculated.
    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_TRUE(seen_.errors[0]);
    EXPECT_EQ(Utf8(seen_.messages[0]), "'abc' is not a valid floating point value.");
}

TEST_F(WindowTest, RoundingMenuItemsSetTheRoundingField) {
    // A zero high word and a zero lParam are what Windows sends when a menu item is chosen.
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("N31"), 0), 0);
    EXPECT_EQ(Read("EdRound"), "3");
    EXPECT_EQ(Read("LD1"), "0");
}

TEST_F(WindowTest, ConversionRunWithChosenFiles) {
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    const std::string base = Utf8(folder) + "Окно " + std::to_string(GetCurrentProcessId());
    const std::string table = base + ".TAB", text = base + ".txt";
    for (const std::string& path : {table, text}) {
        HANDLE h = CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        const char bytes[] = "  (100,200) (0,0) Label \"1\"\n";
        DWORD written = 0;
        WriteFile(h, bytes, sizeof bytes - 1, &written, nullptr);
        CloseHandle(h);
    }
    Type("LX1", "100");
    Type("LY1", "200");
    Type("EX1", "1100");
    Type("EY1", "2200");
    seen_.files = {table, text};
    SendMessageW(Control("SpeedButton2"), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitForRun());
    EXPECT_EQ(seen_.chooserTitles, std::vector<std::wstring>{L"Выбор растрового изображения"});

    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_FALSE(seen_.errors[0]);
    EXPECT_EQ(Utf8(seen_.messages[0]),
              "Операция преобразования успешно выполнена для 1 фйлов\n\nНе преобразованы:\n" +
                  text + " — пропущен: по имени не таблица .TAB, не файл привязки, не .aux.xml и не GeoTIFF");
    EXPECT_FALSE(IsWindowVisible(ProgressWindowOf(main_)));
    EXPECT_EQ(
        SendMessageW(GetDlgItem(ProgressWindowOf(main_), ControlId("PBar")), PBM_GETPOS, 0, 0), 2);
    HANDLE h = CreateFileW(Utf16(table).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    char bytes[256] = {};
    DWORD got = 0;
    ReadFile(h, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(h);
    EXPECT_EQ(std::string(bytes, got), "  (1100,2200) (0,0) Label \"1\"\r\n");

    // A cancelled dialog changes nothing and shows nothing.
    seen_.files.clear();
    SendMessageW(Control("SpeedButton2"), BM_CLICK, 0, 0);
    EXPECT_EQ(seen_.messages.size(), 1u);

    // The menu's undo asks, naming the run, and puts the old text back.
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("UndoCommand"), 0), 0);
    ASSERT_EQ(seen_.questions.size(), 1u);
    EXPECT_NE(Utf8(seen_.questions[0]).find("Файлов: 1"), std::string::npos)
        << Utf8(seen_.questions[0]);
    ASSERT_EQ(seen_.messages.size(), 2u);
    EXPECT_EQ(Utf8(seen_.messages[1]), "Восстановлено файлов: 1 из 1.");
    h = CreateFileW(Utf16(table).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                    nullptr);
    got = 0;
    ReadFile(h, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(h);
    EXPECT_EQ(std::string(bytes, got), "  (100,200) (0,0) Label \"1\"\n");
    DeleteFileW(Utf16(table).c_str());
    DeleteFileW(Utf16(text).c_str());
}

namespace {

// Puts `text` on the clipboard, as a spreadsheet's copy does.
void CopyToClipboard(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(data), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(data);
    SetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
}

// Runs the messages already waiting, as the window's event loop would between keystrokes.
void RunWaitingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::string CellOf(HWND grid, int row, int column) {
    wchar_t text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(grid, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return Utf8(text);
}

// The colour a control's text is drawn in, as its parent answers when the control asks.
COLORREF TextColourOf(HWND control) {
    HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, RGB(1, 2, 3));
    const bool edit = SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL;
    SendMessageW(GetParent(control), edit ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                 reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    const COLORREF colour = GetTextColor(dc);
    DeleteDC(dc);
    return colour;
}

// The tooltip the window gives a control; empty for none.
std::wstring TooltipOf(HWND main, HWND control) {
    std::wstring found;
    for (HWND tips = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tips != nullptr;
         tips = FindWindowExW(nullptr, tips, TOOLTIPS_CLASSW, nullptr)) {
        if (GetWindow(tips, GW_OWNER) != main)
            continue;
        wchar_t text[256] = {};
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = main;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = text;
        if (SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)))
            found = text;
    }
    return found;
}

}  // namespace

// Rows pasted into the grid give the key at once; "Применить" makes it the key of the next run
// and shows its rotation in the main window, the two-point fields greyed with a tooltip; typing
// into one brings the two-point key back, as it was.
TEST_F(WindowTest, AKeyFromCommonPointsHoldsUntilAFieldIsTyped) {
    Type("LX2", "3");
    Type("LY2", "4");
    Type("EX1", "10");
    Type("EY1", "10");
    Type("EX2", "10");
    Type("EY2", "20");
    EXPECT_EQ(Read("ED2"), "36.87");
    const COLORREF typed = TextColourOf(Control("LX1"));
    const COLORREF value = TextColourOf(Control("LD1"));

    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("KeyFromCommonPoints"), 0), 0);
    HWND fit = FindWindowW(L"TFitWindow", nullptr);
    ASSERT_NE(fit, nullptr);
    EXPECT_TRUE(IsWindowVisible(fit));
    auto item = [fit](const char* name) { return GetDlgItem(fit, ControlId(name)); };
    CopyToClipboard(L"A\t0\t0\t1000\t2000\r\nB\t100\t0\t1000\t2100\r\nC\t0\t100\t900\t2000\r\n");
    SendMessageW(item("FitPaste"), BM_CLICK, 0, 0);
    EXPECT_EQ(CellOf(item("FitPoints"), 2, 0), "C");
    EXPECT_EQ(CellOf(item("FitPoints"), 2, 3), "900");
    wchar_t shown[1024] = {};
    GetWindowTextW(item("FitResult"), shown, 1024);
    EXPECT_NE(Utf8(shown).find("Поворот: 90 (90° 0′ 0″)"), std::string::npos) << Utf8(shown);
    EXPECT_TRUE(IsWindowEnabled(item("FitApply")));
    SendMessageW(item("FitApply"), BM_CLICK, 0, 0);
    SendMessageW(Control("StatusBar1"), SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(shown));
    EXPECT_EQ(Utf8(shown), "Ключ по общим точкам: жёсткая, N = 3, СКО = 0");
    SendMessageW(item("FitClose"), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowVisible(fit));

    EXPECT_EQ(Row("ED2", "LD8", "LD9", "LD10"), "90 90 0 0");
    for (const char* name : {"LX1", "EY2", "ED1"}) {
        EXPECT_EQ(TextColourOf(Control(name)), GetSysColor(COLOR_GRAYTEXT)) << name;
        EXPECT_NE(TooltipOf(main_, Control(name)), L"") << name;
        EXPECT_TRUE(IsWindowEnabled(Control(name))) << name;
    }
    EXPECT_EQ(TextColourOf(Control("LD1")), GetSysColor(COLOR_GRAYTEXT));
    EXPECT_NE(TextColourOf(Control("ED2")), GetSysColor(COLOR_GRAYTEXT));

    Type("LX1", "0.0");
    SendMessageW(Control("StatusBar1"), SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(shown));
    EXPECT_EQ(Utf8(shown), "Ключ по двум точкам");
    EXPECT_EQ(Row("ED2", "LD8", "LD9", "LD10"), "36.87 36 52 11.43");
    EXPECT_EQ(TextColourOf(Control("LX1")), typed);
    EXPECT_EQ(TextColourOf(Control("LD1")), value);
    EXPECT_EQ(TooltipOf(main_, Control("LX1")), L"");
    EXPECT_TRUE(seen_.messages.empty());
}

// The grid of common points is typed into cell by cell as a spreadsheet is: F2 or a printable key
// opens the cell, Tab keeps the text and goes to the next cell (the next row after the last
// column), Enter keeps it, Escape drops it; a row typed into the last one brings a new one; a
// row can be removed; the key follows every kept cell.
TEST_F(WindowTest, TheGridOfCommonPointsIsTypedIntoCellByCell) {
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("KeyFromCommonPoints"), 0), 0);
    HWND fit = FindWindowW(L"TFitWindow", nullptr);
    ASSERT_NE(fit, nullptr);
    HWND grid = GetDlgItem(fit, ControlId("FitPoints"));
    ASSERT_NE(grid, nullptr);
    wchar_t className[64] = {};
    GetClassNameW(grid, className, 64);
    EXPECT_EQ(std::wstring(className), WC_LISTVIEWW);
    // Every column of the grid is in sight: together they are not wider than the grid.
    RECT inside{};
    GetClientRect(grid, &inside);
    int columns = 0;
    for (int c = 0; c < 5; ++c)
        columns += static_cast<int>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, c, 0));
    EXPECT_LE(columns, inside.right - inside.left);

    auto editor = [grid] {
        HWND box = GetDlgItem(grid, ControlId("FitCellEdit"));
        return box != nullptr && IsWindowVisible(box) ? box : nullptr;
    };
    // Types `text` into the open cell and ends it with `key`.
    auto typeCell = [&](const std::string& text, WPARAM key) {
        HWND box = editor();
        ASSERT_NE(box, nullptr) << "no cell open for " << text;
        SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Utf16(text).c_str()));
        SendMessageW(box, WM_KEYDOWN, key, 0);
        RunWaitingMessages();
    };
    SetFocus(grid);
    LVITEMW focus{};
    focus.stateMask = focus.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessageW(grid, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));
    SendMessageW(grid, WM_KEYDOWN, VK_F2, 0);
    for (const char* text : {"A", "0", "0", "1000", "2000", "B", "100", "0", "1000"})
        typeCell(text, VK_TAB);
    typeCell("2100", VK_RETURN);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(CellOf(grid, 1, 0), "B");
    EXPECT_EQ(CellOf(grid, 1, 4), "2100");
    wchar_t shown[1024] = {};
    GetWindowTextW(GetDlgItem(fit, ControlId("FitResult")), shown, 1024);
    EXPECT_NE(Utf8(shown).find("Поворот: 90 (90° 0′ 0″)"), std::string::npos) << Utf8(shown);

    // Enter went down a row: a printable key there opens the cell of the current column
    // (the last one typed) with that key; Escape drops what was typed.
    SendMessageW(grid, WM_CHAR, L'7', 0);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(TextOf(editor()), L"7");
    SendMessageW(editor(), WM_KEYDOWN, VK_ESCAPE, 0);
    RunWaitingMessages();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(CellOf(grid, 2, 4), "");

    // A bad number names its row and column; the last row typed brings a new row below it.
    const int rows = static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0));
    focus.stateMask = focus.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(rows - 1),
                 reinterpret_cast<LPARAM>(&focus));
    SendMessageW(grid, WM_KEYDOWN, VK_F2, 0);
    typeCell("12x", VK_RETURN);
    GetWindowTextW(GetDlgItem(fit, ControlId("FitResult")), shown, 1024);
    EXPECT_EQ(Utf8(shown).rfind("Строка " + std::to_string(rows), 0), 0u) << Utf8(shown);
    EXPECT_EQ(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0), rows + 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(fit, ControlId("FitApply"))));

    // "Удалить строку" removes the selected row; the rows below move up.
    SendMessageW(grid, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));
    SendMessageW(GetDlgItem(fit, ControlId("FitRemoveRow")), BM_CLICK, 0, 0);
    EXPECT_EQ(CellOf(grid, 0, 0), "B");
    SendMessageW(GetDlgItem(fit, ControlId("FitClose")), BM_CLICK, 0, 0);
}

TEST_F(WindowTest, TheMenuBarAndTheStatusBarReachTheForm) {
    HMENU bar = GetMenu(main_);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 3);
    wchar_t text[64] = {};
    GetMenuStringW(bar, 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"Файл");
    // By command, the search goes into the submenus as well, so the item's place in the menu does
    // not matter.
    GetMenuStringW(bar, ControlId("UndoCommand"), text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), L"Отменить последнее преобразование");

    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("AboutCommand"), 0), 0);
    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_EQ(Utf8(seen_.messages[0]).rfind("Трансформирование TAB файлов, версия ", 0), 0u);

    // Only X decides which link a released button opens.
    for (const int x : {50, 150, 101, 230}) {
        SendMessageW(Control("StatusBar1"), WM_LBUTTONUP, 0, MAKELPARAM(x, 9));
    }
    // Four clicks, two links: the other two positions open nothing.
    ASSERT_EQ(seen_.links.size(), 2u);
    EXPECT_EQ(Utf8(seen_.links[1]).rfind("mailto:", 0), 0u);

    SendMessageW(Control("StatusBar1"), SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(Utf8(text), "Ключ по двум точкам");
}

TEST_F(WindowTest, ThePreviewWindowShowsThePictureAndConvertsOnlyWhenAsked) {
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    const std::string base = Utf8(folder) + "Просмотр " + std::to_string(GetCurrentProcessId());
    const std::string table = base + ".TAB", text = base + ".txt";
    const std::string old =
        "  (100,200) (0,0) Label \"1\"\r\n  (150,200) (1,0) Label \"2\"\r\n"
        "  (150,260) (1,1) Label \"3\"\r\n";
    WriteFileText(table, old);
    WriteFileText(text, old);
    Type("LX1", "100");
    Type("LY1", "200");
    Type("EX1", "1100");
    Type("EY1", "2200");
    seen_.files = {table, text};

    const char* button = "PreviewClose";
    int shows = 0;
    onPreview_ = [&](HWND preview) {
        ++shows;
        EXPECT_FALSE(IsWindowEnabled(main_)) << "the main window waits for the preview";
        EXPECT_EQ(TextOf(preview), L"Просмотр");
        RECT picture{};
        GetClientRect(GetDlgItem(preview, ControlId("PreviewPicture")), &picture);
        EXPECT_GE(picture.right, 450);
        EXPECT_GE(picture.bottom, 300);
        const std::wstring note = TextOf(GetDlgItem(preview, ControlId("PreviewNote")));
        EXPECT_NE(note.find(L"Не показаны"), std::wstring::npos);
        EXPECT_NE(note.find(Utf16(text)), std::wstring::npos);
        EXPECT_EQ(note.find(Utf16(table)), std::wstring::npos) << "the table is drawn";
        EXPECT_EQ(TextOf(GetDlgItem(preview, ControlId("PreviewConvert"))), L"Преобразовать");
        EXPECT_EQ(TextOf(GetDlgItem(preview, ControlId("PreviewClose"))), L"Закрыть");
        // Paints the window and its picture now, through WM_PAINT.
        RedrawWindow(preview, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (button == nullptr)
            SendMessageW(preview, WM_CLOSE, 0, 0);
        else
            SendMessageW(GetDlgItem(preview, ControlId(button)), BM_CLICK, 0, 0);
    };

    // "Закрыть" and the close box leave every file as it was.
    for (const char* closing : {"PreviewClose", static_cast<const char*>(nullptr)}) {
        button = closing;
        SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("PreviewCommand"), 0), 0);
        EXPECT_TRUE(IsWindowEnabled(main_));
        EXPECT_TRUE(seen_.messages.empty());
        EXPECT_EQ(ReadFileText(table), old);
    }
    EXPECT_EQ(shows, 2);

    // "Преобразовать" converts the files shown, as the convert button would.
    button = "PreviewConvert";
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("PreviewCommand"), 0), 0);
    ASSERT_TRUE(WaitForRun());
    EXPECT_EQ(shows, 3);
    // The preview asks for its files under a title of its own.
    EXPECT_EQ(seen_.chooserTitles,
              std::vector<std::wstring>(3, L"Выбор файлов для просмотра"));
    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_EQ(Utf8(seen_.messages[0]).rfind("Операция преобразования успешно выполнена для 1 ", 0),
              0u);
    EXPECT_EQ(ReadFileText(table),
              "  (1100,2200) (0,0) Label \"1\"\r\n  (1150,2200) (1,0) Label \"2\"\r\n"
              "  (1150,2260) (1,1) Label \"3\"\r\n");
    EXPECT_EQ(ReadFileText(text), old);
    DeleteFileW(Utf16(table).c_str());
    DeleteFileW(Utf16(text).c_str());
}

TEST(PreviewPicture, GreyWhereThePointsAreAndBlueWhereTheRunPutsThem) {
    // A triangle on the left, carried to the right by the key.
    PreviewPlan plan;
    // The points before the run come first, then the same points after it, each 300 further right.
    plan.files.push_back(
        PreviewFile{"a.TAB", {{0, 0}, {100, 0}, {0, 100}}, {{300, 0}, {400, 0}, {300, 100}}});
    plan.params.conditional.station.x = 0;
    plan.params.reduced.station.x = 300;
    constexpr int kWidth = 900, kHeight = 700;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    // A negative height stores the top row first, so y in the loop below counts down from the top
    // edge.
    info.bmiHeader.biHeight = -kHeight;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT area{0, 0, kWidth, kHeight};
    PaintPreview(dc, area, plan);
    // GDI may hold drawing calls back in a batch; they must be carried out before the bitmap's
    // memory is read directly.
    GdiFlush();

    // Below the legend: the mean column of the grey pixels and of the blue ones.
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    double greyX = 0, blueX = 0;
    int grey = 0, blue = 0, white = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // At 32 bits a pixel the rows need no padding, so the index is simply y * kWidth + x.
            // Each value reads 0x00RRGGBB.
            const std::uint32_t p = pixels[y * kWidth + x];
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // Counted before the legend is skipped, so the white share refers to the whole
            // picture.
            white += r == 255 && g == 255 && b == 255;
            // The legend has its own samples of both colours, which would pull the mean columns
            // off.
            if (y < 60)
                continue;
            // Ranges instead of exact colours, so smoothed edges do little harm: blue is strong
            // with little red, grey is a middle value whose channels differ by less than 6.
            if (b > 180 && r < 90) {
                ++blue;
                blueX += x;
            } else if (r > 110 && r < 150 && std::abs(r - g) < 6 && std::abs(g - b) < 6) {
                ++grey;
                greyX += x;
            }
        }
    }
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first. All is released before the checks that may end the test.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    EXPECT_GT(white, kWidth * kHeight / 2) << "a white picture";
    // Besides proving that something was drawn, these two keep the divisions below from dividing
    // by zero.
    ASSERT_GT(grey, 100);
    ASSERT_GT(blue, 100);
    // Compares mean columns with a margin of 100 pixels, so the test does not depend on the exact
    // scale of the drawing.
    EXPECT_GT(blueX / blue, greyX / grey + 100) << "after lies to the right of before";
}

namespace {

// A folder of small tables made for one test, and removed with it.
struct ManyTables {
    static constexpr char kText[] = "  (100,200) (0,0) Label \"1\"\n";
    std::string folder;
    std::vector<std::string> paths;

    explicit ManyTables(int count) {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        folder = Utf8(temp) + "Много " + std::to_string(GetCurrentProcessId()) + " " +
                 std::to_string(GetTickCount64());
        CreateDirectoryW(Utf16(folder).c_str(), nullptr);
        for (int i = 0; i < count; ++i) {
            paths.push_back(folder + "\\T" + std::to_string(i) + ".TAB");
            WriteFileText(paths.back(), kText);
        }
    }
    ~ManyTables() {
        for (const std::string& name : Entries())
            DeleteFileW(Utf16(folder + "\\" + name).c_str());
        RemoveDirectoryW(Utf16(folder).c_str());
    }

    // The names in the folder.
    std::vector<std::string> Entries() const { return tabtransform::FolderNames(folder); }
    // How many of the tables no longer hold kText.
    int Changed() const {
        int changed = 0;
        for (const std::string& path : paths)
            changed += ReadFileText(path) != kText;
        return changed;
    }
};

}  // namespace

namespace {

// The number of the newest complete entry of the journal, 0 when there is none. The journal
// keeps only its last runs, so a count of entries stops growing while this number does not.
std::uint64_t NewestRun(const Journal& journal) {
    const std::vector<JournalRun> runs = journal.Runs();
    return runs.empty() ? 0 : runs.back().number;
}

}  // namespace

TEST_F(WindowTest, ALongRunLeavesTheWindowPaintingAndTakingNoInput) {
    ManyTables tables(300);
    Type("LX1", "100");
    Type("LY1", "200");
    Type("EX1", "1100");
    Type("EY1", "2200");
    seen_.files = tables.paths;
    const std::uint64_t newest = NewestRun(Journal());
    SendMessageW(Control("SpeedButton2"), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(main_)) << "the click waited for the run, or let input in";
    // A timer of the test's own fires while the run works, and sees the gauge move.
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, nullptr);
    std::vector<int> seen;
    ASSERT_TRUE(WaitForRun([&](const MSG& message) {
        if (message.message == WM_TIMER && message.hwnd == nullptr && !IsWindowEnabled(main_))
            seen.push_back(Gauge());
    }));
    KillTimer(nullptr, timer);

    ASSERT_FALSE(seen.empty()) << "the event loop did not turn during the run";
    EXPECT_GT(std::set<int>(seen.begin(), seen.end()).size(), 1u) << "the gauge did not move";
    EXPECT_EQ(Gauge(), 300);
    EXPECT_EQ(tables.Changed(), 300);
    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_EQ(Utf8(seen_.messages[0]), "Операция преобразования успешно выполнена для 300 фйлов");
    EXPECT_EQ(NewestRun(Journal()), newest + 1);
    EXPECT_FALSE(IsWindowVisible(ProgressWindowOf(main_)));
}

TEST_F(WindowTest, OtmenaBeforeTheFirstReplacementLeavesEveryFileAndRecordsNothing) {
    ManyTables tables(300);
    Type("EX1", "1000");
    seen_.files = tables.paths;
    const std::uint64_t newest = NewestRun(Journal());
    HWND cancel = Progress("ProgressCancel");
    SendMessageW(Control("SpeedButton2"), BM_CLICK, 0, 0);
    // Pressed as soon as the gauge moves.
    bool pressed = false;
    ASSERT_TRUE(WaitForRun([&](const MSG&) {
        if (pressed || Gauge() == 0)
            return;
        pressed = true;
        EXPECT_TRUE(IsWindowEnabled(cancel));
        SendMessageW(cancel, BM_CLICK, 0, 0);
        EXPECT_FALSE(IsWindowEnabled(cancel)) << "pressed once";
    }));

    EXPECT_TRUE(pressed);
    EXPECT_EQ(tables.Changed(), 0);
    // Neither a temporary file nor an entry in the journal is left.
    EXPECT_EQ(tables.Entries().size(), 300u);
    EXPECT_EQ(NewestRun(Journal()), newest);
    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_FALSE(seen_.errors[0]);
    EXPECT_EQ(Utf8(seen_.messages[0]), "Преобразование отменено, файлы не изменены");
    EXPECT_FALSE(IsWindowVisible(ProgressWindowOf(main_)));
    EXPECT_FALSE(IsWindowEnabled(cancel));
}

#include "win32/main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "formats/file_kind.h"
#include "journal/journal.h"
#include "files/win32_text.h"
#include "core/errors.h"
#include "form/main_form.h"
#include "win32/control_ids.h"
#include "win32/fit_window.h"
#include "win32/preview_window.h"
#include "win32/window_text.h"

namespace tabtransform::win32 {

namespace {

constexpr int kClientWidth = 601;
constexpr int kClientHeight = 373;
constexpr int kTopPanelHeight = 25;
constexpr int kStatusBarHeight = 19;
constexpr int kBottomPanelHeight = 41;
constexpr COLORREF kHeadingColour = RGB(0, 0, 160);
constexpr wchar_t kMainClass[] = L"TMain";
constexpr wchar_t kProgressClass[] = L"TGreed";
constexpr wchar_t kMarks[] = L"*             '             \"";

// The user's decimal separator from the regional settings; '.' where it is not one byte.
char RegionalDecimalSeparator() {
    wchar_t text[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, text, 8) > 0 && text[0] > 0 &&
        text[0] < 0x80 && text[1] == 0)
        return static_cast<char>(text[0]);
    return '.';
}

bool HasFont(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// "MS Sans Serif" 8 points where the system has it, else the nearest sans-serif face of about
// its width, else the system's own message font.
HFONT WindowFont(bool bold) {
    LOGFONTW font{};
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    font = metrics.lfMessageFont;
    for (const wchar_t* face : {L"MS Sans Serif", L"Microsoft Sans Serif", L"Arial",
                                L"Liberation Sans", L"Nimbus Sans", L"Nimbus Sans L"}) {
        if (HasFont(face)) {
            lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
            break;
        }
    }
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfHeight = -11;  // 8 points at 96 pixels per inch
    font.lfWidth = 0;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    return CreateFontIndirectW(&font);
}

// The names of the displays and entry fields, in the order of Display and Field.
constexpr const char* kDisplayNames[kDisplayCount] = {"LD1", "LD2", "LD3", "LD4", "LD5",
                                                      "LD6", "LD7", "LD8", "LD9", "LD10"};
constexpr const char* kFieldNames[kFieldCount] = {"LX1", "LY1", "LZ1", "LX2", "LY2", "LZ2", "EX1",
                                                  "EY1", "EZ1", "EX2", "EY2", "EZ2", "ED1", "ED2"};
constexpr const char* kRoundingItemNames[] = {"N1", "N11", "N21", "N31", "N41", "N51"};

// The window: it builds the controls, hands every edit, click and drop to the form, and shows
// what the form hands back.
struct Window : MainFormView {
    HWND main = nullptr;
    HWND progress = nullptr;
    WindowSeams seams;
    HFONT font = nullptr;
    HFONT bold = nullptr;
    HBRUSH infoBrush = GetSysColorBrush(COLOR_INFOBK);
    HMENU roundingMenu = nullptr;
    std::array<HWND, kFieldCount> fields{};
    Journal journal;
    std::unique_ptr<MainForm> form;  // made once the controls exist

    HWND Item(const char* name) const { return GetDlgItem(main, ControlId(name)); }

    void Box(const std::string& text, bool error) {
        // A run that ends in a box gives the window back its input.
        EnableWindow(main, TRUE);
        if (seams.showMessage) {
            seams.showMessage(Utf16(text), error);
            return;
        }
        MessageBoxW(main, Utf16(text).c_str(), kApplicationTitle,
                    MB_OK | (error ? MB_ICONERROR : 0) | MB_TASKMODAL);
    }

    void ShowDisplay(Display display, const std::string& text) override {
        SetWindowTextW(Item(kDisplayNames[static_cast<std::size_t>(display)]), Utf16(text).c_str());
    }
    void ShowField(Field field, const std::string& text) override {
        SetWindowTextW(fields[static_cast<std::size_t>(field)], Utf16(text).c_str());
    }
    void ShowRounding(const std::string& text) override {
        SetWindowTextW(Item("EdRound"), Utf16(text).c_str());
    }
    void ShowKey(const std::string& text) override {
        SendMessageW(Item("StatusBar1"), SB_SETTEXTW, 3,
                     reinterpret_cast<LPARAM>(Utf16(text).c_str()));
    }
    void ShowError(const std::string& text) override { Box(text, true); }
    void ShowMessage(const std::string& text) override { Box(text, false); }
    bool Confirm(const std::string& question) override {
        EnableWindow(main, TRUE);
        if (seams.confirm)
            return seams.confirm(Utf16(question));
        return MessageBoxW(main, Utf16(question).c_str(), kApplicationTitle,
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES;
    }

    std::vector<std::string> ChooseFiles() override {
        if (seams.chooseFiles)
            return seams.chooseFiles();
        std::wstring buffer(64 * 1024, L'\0');
        // The tables first; beside them every kind of georeferencing file a run takes.
        const std::wstring patterns = Utf16(KindPatterns());
        std::wstring filter = L"Mapinfo tab (*.tab)";
        filter += L'\0';
        filter += L"*.tab";
        filter += L'\0';
        filter += L"Файлы привязки растров (" + patterns + L")";
        filter += L'\0';
        for (wchar_t c : patterns)
            filter += c == L' ' ? L';' : c;
        filter += L'\0';
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = main;
        dialog.lpstrFilter = filter.c_str();
        dialog.lpstrFile = buffer.data();
        dialog.nMaxFile = static_cast<DWORD>(buffer.size());
        dialog.lpstrInitialDir = L".";
        dialog.lpstrTitle = L"Выбор растрового изображения";
        dialog.lpstrDefExt = L"tab";
        dialog.Flags = OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST |
                       OFN_FILEMUSTEXIST | OFN_ENABLESIZING | OFN_EXPLORER | OFN_NOCHANGEDIR;
        if (!GetOpenFileNameW(&dialog))
            return {};
        // One name is a full path; several come as the folder and then the names.
        std::vector<std::wstring> parts;
        for (const wchar_t* p = buffer.c_str(); *p != 0; p += wcslen(p) + 1)
            parts.emplace_back(p);
        std::vector<std::string> paths;
        if (parts.size() == 1) {
            paths.push_back(Utf8(parts[0]));
        } else {
            std::wstring folder = parts[0];
            if (!folder.empty() && folder.back() != L'\\')
                folder += L'\\';
            for (std::size_t i = 1; i < parts.size(); ++i)
                paths.push_back(Utf8(folder + parts[i]));
        }
        return paths;
    }

    bool OpenLink(const std::string& link) override {
        if (seams.openLink)
            return seams.openLink(Utf16(link));
        const auto opened = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", Utf16(link).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        return opened > 32;
    }

    void ProgressStarted(std::size_t count) override {
        HWND pbar = GetDlgItem(progress, ControlId("PBar"));
        if (!IsWindowVisible(progress)) {
            SendMessageW(pbar, PBM_SETPOS, 0, 0);
            SendMessageW(GetDlgItem(progress, ControlId("PSubBar")), PBM_SETPOS, 0, 0);
        }
        ShowWindow(progress, SW_SHOW);
        SetForegroundWindow(progress);
        UpdateWindow(progress);
        // No input reaches the main window while the run works.
        EnableWindow(main, FALSE);
        SendMessageW(pbar, PBM_SETRANGE32, 0, static_cast<LPARAM>(count));
    }
    void ProgressAt(std::size_t position) override {
        HWND pbar = GetDlgItem(progress, ControlId("PBar"));
        SendMessageW(pbar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
        UpdateWindow(pbar);
    }
    void ProgressEnded() override {
        EnableWindow(main, TRUE);
        ShowWindow(progress, SW_HIDE);
    }

    bool ShowPreview(const PreviewPlan& plan, const std::string& note) override {
        if (seams.preview)
            return seams.preview(plan.Svg(), Utf16(note));
        return ShowPreviewWindow(main, plan, note, seams.previewShown);
    }

    void CloseWindow() override { PostMessageW(main, WM_CLOSE, 0, 0); }

    void OpenRoundingMenu() {
        POINT corner{165, 287};  // Bevel1's bottom-left corner
        ClientToScreen(main, &corner);
        TrackPopupMenu(roundingMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, corner.x,
                       corner.y, 0, main, nullptr);
    }
};

Window* Of(HWND hwnd) {
    return reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Mouse buttons released over the rounding button and the status bar, whichever button it is.
LRESULT CALLBACK ReleasedOver(HWND control, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                              DWORD_PTR data) {
    if (message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP) {
        auto* w = reinterpret_cast<Window*>(data);
        const LRESULT result = DefSubclassProc(control, message, wparam, lparam);
        const int x = static_cast<short>(LOWORD(lparam));
        if (GetDlgCtrlID(control) == ControlId("StatusBar1"))
            w->form->StatusBarClicked(x);
        else
            w->OpenRoundingMenu();
        return result;
    }
    return DefSubclassProc(control, message, wparam, lparam);
}

// Entry fields select their whole text when Tab brings the focus in.
LRESULT CALLBACK EntryField(HWND control, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                            DWORD_PTR) {
    if (message == WM_SETFOCUS && (GetKeyState(VK_TAB) & 0x8000) != 0) {
        const LRESULT result = DefSubclassProc(control, message, wparam, lparam);
        SendMessageW(control, EM_SETSEL, 0, -1);
        return result;
    }
    return DefSubclassProc(control, message, wparam, lparam);
}

// The note at the top passes Tab on, like the entry fields, though it holds several lines.
LRESULT CALLBACK NoteField(HWND control, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                           DWORD_PTR) {
    if (message == WM_GETDLGCODE)
        return DefSubclassProc(control, message, wparam, lparam) &
               ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
    return DefSubclassProc(control, message, wparam, lparam);
}

HWND Add(Window& w, const wchar_t* kind, const char* name, const wchar_t* text, DWORD style, int x,
         int y, int width, int height, DWORD extended = 0, HWND parent = nullptr) {
    HWND control = CreateWindowExW(
        extended, kind, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, x, y, width, height,
        parent ? parent : w.main, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(name))),
        GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(w.font), FALSE);
    return control;
}

HWND AddLabel(Window& w, const char* name, const wchar_t* text, int x, int y, int width,
              int height = 13, DWORD style = 0) {
    return Add(w, L"STATIC", name, text, SS_NOPREFIX | style, x, y, width, height);
}

HWND AddField(Window& w, const char* name, int x, int y, int width) {
    HWND field = Add(w, L"EDIT", name, L"0", WS_TABSTOP | ES_AUTOHSCROLL, x, y, width, 14);
    SetWindowSubclass(field, EntryField, 1, 0);
    return field;
}

void BuildLayout(Window& w) {
    // Top band: the note in a lowered panel.
    HWND panel = Add(w, L"STATIC", "Panel2", L"", SS_SUNKEN, 0, 0, kClientWidth, kTopPanelHeight);
    HWND note = Add(
        w, L"EDIT", "Memo1",
        L"При нулевых значениях приведённых координат можно ввести дирекционный угол или "
        L"угол вращения",
        WS_TABSTOP | ES_MULTILINE | ES_CENTER, 1, 1 + 4, kClientWidth - 2, kTopPanelHeight - 2 - 4);
    SetWindowSubclass(note, NoteField, 4, 0);
    SetWindowPos(panel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    HWND headings[] = {
        AddLabel(w, "Label1", L"Условные координаты точек", 16, 32, 173),
        AddLabel(w, "Label2", L"Приведённые коорднаты точек", 16, 128, 187),
        AddLabel(w, "Label9", L"Вращение условных координат", 16, 224, 187),
    };
    for (HWND h : headings)
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(w.bold), FALSE);

    struct Row {
        int top;
        const char* caption;
        const wchar_t* captionText;
        int captionWidth;
        const char* names[6];  // X caption, X field, Y caption, Y field, Z caption, Z field
        const wchar_t* axes[3];
    };
    const Row rows[] = {
        {56,
         "Label3",
         L"стояния",
         41,
         {"Label20", "LX1", "Label21", "LY1", "Label35", "LZ1"},
         {L"Х1 =", L"Y1 =", L"Z1 ="}},
        {78,
         "Label4",
         L"наведения",
         54,
         {"Label22", "LX2", "Label23", "LY2", "Label36", "LZ2"},
         {L"Х2 =", L"Y2 =", L"Z2 ="}},
        {152,
         "Label13",
         L"стояния",
         41,
         {"Label5", "EX1", "Label6", "EY1", "Label39", "EZ1"},
         {L"Х1 =", L"Y1 =", L"Z1 ="}},
        {174,
         "Label14",
         L"наведения",
         54,
         {"Label7", "EX2", "Label8", "EY2", "Label40", "EZ2"},
         {L"Х2 =", L"Y2 =", L"Z2 ="}},
    };
    const int captionLeft[] = {136, 272, 408};
    const int fieldLeft[] = {168, 302, 438};
    const int fieldWidth[] = {90, 90, 51};
    for (const Row& row : rows) {
        AddLabel(w, row.caption, row.captionText, 48, row.top, row.captionWidth);
        for (int axis = 0; axis < 3; ++axis) {
            AddLabel(w, row.names[2 * axis], row.axes[axis], captionLeft[axis], row.top, 22);
            AddField(w, row.names[2 * axis + 1], fieldLeft[axis], row.top, fieldWidth[axis]);
        }
    }

    struct AngleRow {
        int top;
        const char* caption;
        const wchar_t* captionText;
        int captionWidth;
        const char* value;  // LD1, ED1 or ED2
        const char* dms[3];
        const char* marks;
    };
    const AngleRow angles[] = {
        {100, "Label16", L"дирекционный угол", 99, "LD1", {"LD2", "LD3", "LD4"}, "Label30"},
        {196, "Label15", L"дирекционный угол", 99, "ED1", {"LD5", "LD6", "LD7"}, "Label32"},
        {248, "Label10", L"угол", 22, "ED2", {"LD8", "LD9", "LD10"}, "Label11"},
    };
    for (const AngleRow& row : angles) {
        AddLabel(w, row.caption, row.captionText, 48, row.top, row.captionWidth);
        HWND marks = AddLabel(w, row.marks, kMarks, 266, row.top, 89);
        if (row.value[0] == 'L')
            AddLabel(w, row.value, L"0", 168, row.top, 50, 13, SS_RIGHT);
        else
            AddField(w, row.value, 168, row.top, 50);
        const int left[] = {232, 274, 316};
        for (int k = 0; k < 3; ++k)
            AddLabel(w, row.dms[k], L"0", left[k], row.top, 33, 13, SS_RIGHT);
        // The marks show in the gaps between the value labels, beneath them.
        SetWindowPos(marks, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    // The rounding row: a field and a button in a lowered frame, looking like one drop-down field.
    AddLabel(w, "Label12", L"окуругление", 47, 271, 63);
    HWND bevel = Add(w, L"STATIC", "Bevel1", L"", SS_SUNKEN, 165, 267, 81, 20);
    AddField(w, "EdRound", 168, 270, 62);
    HWND drop = Add(w, L"BUTTON", "SpeedButton8", L"", BS_OWNERDRAW, 232, 268, 13, 18);
    SetWindowSubclass(drop, ReleasedOver, 2, reinterpret_cast<DWORD_PTR>(&w));
    SetWindowPos(bevel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // Bottom band.
    const int panelTop = kClientHeight - kStatusBarHeight - kBottomPanelHeight;
    Add(w, L"BUTTON", "SpeedButton2", L"Преобразовать", BS_PUSHBUTTON, 160, panelTop + 6, 113, 25);
    Add(w, L"BUTTON", "SpeedButton1", L"Выход", BS_PUSHBUTTON, 328, panelTop + 6, 113, 25);
    HWND status = Add(w, STATUSCLASSNAMEW, "StatusBar1", L"", 0, 0, 0, 0, 0);
    // The web page, the mail address, an empty panel, and the key the next run uses.
    int parts[] = {100, 200, 250, -1};
    SendMessageW(status, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
    // Centred by a leading tab; the first two panels raised, the third lowered.
    SendMessageW(status, SB_SETTEXTW, 0 | SBT_POPOUT,
                 reinterpret_cast<LPARAM>((L"\t" + Utf16(HostOf(WebPage()))).c_str()));
    SendMessageW(status, SB_SETTEXTW, 1 | SBT_POPOUT,
                 reinterpret_cast<LPARAM>((L"\t" + Utf16(MailAddress())).c_str()));
    SendMessageW(status, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(L""));
    SendMessageW(status, SB_SETTEXTW, 3 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(L""));
    SetWindowSubclass(status, ReleasedOver, 3, reinterpret_cast<DWORD_PTR>(&w));

    for (std::size_t i = 0; i < kFieldCount; ++i)
        w.fields[i] = w.Item(kFieldNames[i]);

    // Tab order: the reduced fields and angles first, then the conditional ones, then the note.
    const char* order[] = {"ED1",     "EX1", "EY1", "EZ1", "EX2", "EY2", "EZ2", "ED2",
                           "EdRound", "LX1", "LX2", "LY1", "LY2", "LZ1", "LZ2", "Memo1"};
    HWND after = HWND_TOP;
    for (const char* name : order) {
        HWND control = w.Item(name);
        SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = control;
    }

    w.roundingMenu = CreatePopupMenu();
    const std::vector<std::string>& items = RoundingItems();
    for (std::size_t k = 0; k < items.size(); ++k) {
        // The first item carries a cross, as the menu's picture for "no decimal places".
        AppendMenuW(w.roundingMenu, MF_STRING | (k == 0 ? MF_CHECKED : 0),
                    static_cast<UINT_PTR>(ControlId(kRoundingItemNames[k])),
                    Utf16(items[k]).c_str());
    }
}

// The menu bar above the client area.
HMENU BuildMenuBar() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    auto add = [](HMENU menu, const char* name, const wchar_t* text) {
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(ControlId(name)), text);
    };
    add(file, "ConvertFilesCommand", L"Преобразовать файлы…");
    add(file, "PreviewCommand", L"Просмотр…");
    add(file, "UndoCommand", L"Отменить последнее преобразование");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    add(file, "ExitCommand", L"Выход");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"Файл");
    HMENU key = CreatePopupMenu();
    add(key, "KeyFromCommonPoints", L"Ключ по общим точкам…");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(key), L"Ключ");
    HMENU help = CreatePopupMenu();
    add(help, "WebPageCommand", Utf16(HostOf(WebPage())).c_str());
    add(help, "MailCommand", Utf16(MailAddress()).c_str());
    AppendMenuW(help, MF_SEPARATOR, 0, nullptr);
    add(help, "AboutCommand", L"О программе");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"Справка");
    return bar;
}

void DrawTriangle(const DRAWITEMSTRUCT& item) {
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if ((item.itemState & ODS_SELECTED) != 0)
        DrawEdge(item.hDC, const_cast<RECT*>(&item.rcItem), BDR_SUNKENOUTER, BF_RECT);
    const int cx = (item.rcItem.left + item.rcItem.right) / 2;
    const int cy = (item.rcItem.top + item.rcItem.bottom) / 2;
    const POINT triangle[] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldBrush = SelectObject(item.hDC, black);
    HGDIOBJ oldPen = SelectObject(item.hDC, GetStockObject(BLACK_PEN));
    Polygon(item.hDC, triangle, 3);
    SelectObject(item.hDC, oldPen);
    SelectObject(item.hDC, oldBrush);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = Of(hwnd);
    switch (message) {
        case WM_NCCREATE: {
            auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(created->lpCreateParams));
            break;
        }
        case WM_COMMAND: {
            if (w == nullptr || !w->form)
                break;
            const int id = LOWORD(wparam);
            const int code = HIWORD(wparam);
            MainForm& form = *w->form;
            if (code == EN_CHANGE && id >= ControlId("LX1") && id <= ControlId("ED2")) {
                const auto field = static_cast<std::size_t>(id - ControlId("LX1"));
                form.FieldEdited(static_cast<Field>(field), WindowText(w->fields[field]));
                return 0;
            }
            if (code == EN_CHANGE && id == ControlId("EdRound")) {
                form.RoundingEdited(WindowText(w->Item("EdRound")));
                return 0;
            }
            if (lparam == 0) {  // a menu item
                if (id >= ControlId("N1") && id <= ControlId("N51")) {
                    form.RoundingItemChosen(static_cast<std::size_t>(id - ControlId("N1")));
                    return 0;
                }
                const struct {
                    const char* name;
                    void (MainForm::*action)();
                } commands[] = {
                    {"ConvertFilesCommand", &MainForm::ConvertClicked},
                    {"PreviewCommand", &MainForm::PreviewClicked},
                    {"UndoCommand", &MainForm::UndoClicked},
                    {"ExitCommand", &MainForm::ExitClicked},
                    {"WebPageCommand", &MainForm::WebPageClicked},
                    {"MailCommand", &MainForm::MailClicked},
                    {"AboutCommand", &MainForm::AboutClicked},
                };
                for (const auto& command : commands) {
                    if (id == ControlId(command.name)) {
                        (form.*command.action)();
                        return 0;
                    }
                }
                if (id == ControlId("KeyFromCommonPoints")) {
                    ShowFitWindow(
                        hwnd, form.Separator(),
                        [&form](const AffineKey& key, const std::string& summary) {
                            form.ApplyFittedKey(key, summary);
                        },
                        w->seams.fit);
                    return 0;
                }
            }
            if (id == ControlId("SpeedButton2") && code == BN_CLICKED) {
                form.ConvertClicked();
                return 0;
            }
            if (id == ControlId("SpeedButton1") && code == BN_CLICKED) {
                form.ExitClicked();
                return 0;
            }
            break;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
            if (item->CtlID == static_cast<UINT>(ControlId("SpeedButton8"))) {
                DrawTriangle(*item);
                return TRUE;
            }
            break;
        }
        case WM_CTLCOLORSTATIC: {
            if (w == nullptr)
                break;
            HDC dc = reinterpret_cast<HDC>(wparam);
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
            if (id >= ControlId("LD1") && id <= ControlId("LD10")) {
                SetBkColor(dc, GetSysColor(COLOR_INFOBK));
                SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
                return reinterpret_cast<LRESULT>(w->infoBrush);
            }
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            if (id == ControlId("Label1") || id == ControlId("Label2") || id == ControlId("Label9"))
                SetTextColor(dc, kHeadingColour);
            if (id == ControlId("Memo1"))  // a read-only look is not wanted: the note is editable
                break;
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_CTLCOLOREDIT:
            if (w != nullptr &&
                GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) == ControlId("Memo1")) {
                SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
            break;
        case WM_DROPFILES: {
            auto drop = reinterpret_cast<HDROP>(wparam);
            std::vector<std::string> paths;
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
                DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size()));
                path.resize(path.size() - 1);
                paths.push_back(Utf8(path));
            }
            DragFinish(drop);
            w->form->ConvertFiles(paths);
            return 0;
        }
        case WM_SETTINGCHANGE:
            if (w != nullptr && w->form)
                w->form->SetSeparator(RegionalDecimalSeparator());
            break;
        case WM_SIZE: {
            const int width = LOWORD(lparam);
            const int height = HIWORD(lparam);
            if (w == nullptr || w->fields[0] == nullptr)
                break;
            SendMessageW(w->Item("StatusBar1"), WM_SIZE, 0, 0);
            // A wrapped menu bar takes its rows from the client area; the frame grows to keep it.
            RECT client;
            GetClientRect(hwnd, &client);
            if (client.bottom < kClientHeight && !IsZoomed(hwnd) && !IsIconic(hwnd)) {
                RECT window;
                GetWindowRect(hwnd, &window);
                SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left,
                             window.bottom - window.top + kClientHeight - client.bottom,
                             SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
                return 0;
            }
            SetWindowPos(w->Item("Panel2"), nullptr, 0, 0, width, kTopPanelHeight,
                         SWP_NOZORDER | SWP_NOMOVE);
            SetWindowPos(w->Item("Memo1"), nullptr, 0, 0, width - 2, kTopPanelHeight - 6,
                         SWP_NOZORDER | SWP_NOMOVE);
            const int panelTop = height - kStatusBarHeight - kBottomPanelHeight;
            SetWindowPos(w->Item("SpeedButton2"), nullptr, 160, panelTop + 6, 0, 0,
                         SWP_NOZORDER | SWP_NOSIZE);
            SetWindowPos(w->Item("SpeedButton1"), nullptr, 328, panelTop + 6, 0, 0,
                         SWP_NOZORDER | SWP_NOSIZE);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) {
        ShowWindow(hwnd, SW_HIDE);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND CreateProgressWindow(Window& w, HINSTANCE instance) {
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    RECT frame{0, 0, 374, 33};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    HWND progress = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, L"Градусник процесса",
                                    style, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                    (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                                    w.main, nullptr, instance, nullptr);
    for (const char* name : {"PBar", "PSubBar"}) {
        const int top = name[1] == 'B' ? 0 : 33 - 16;
        CreateWindowExW(
            0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, top, 374, 16, progress,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(name))), instance, nullptr);
    }
    return progress;
}

}  // namespace

HWND CreateMainWindow(HINSTANCE instance, WindowSeams seams) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW main{};
    main.cbSize = sizeof main;
    main.lpfnWndProc = MainProc;
    main.hInstance = instance;
    main.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    main.hIconSm =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0));
    main.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    main.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    main.lpszClassName = kMainClass;
    RegisterClassExW(&main);
    WNDCLASSEXW progress = main;
    progress.lpfnWndProc = ProgressProc;
    progress.lpszClassName = kProgressClass;
    RegisterClassExW(&progress);

    auto* w = new Window;  // lives as long as the program
    w->seams = std::move(seams);
    w->font = WindowFont(false);
    w->bold = WindowFont(true);

    // The client area keeps its size; the menu bar comes on top of it.
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    HMENU menu = BuildMenuBar();
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, TRUE, WS_EX_ACCEPTFILES);
    w->main = CreateWindowExW(WS_EX_ACCEPTFILES, kMainClass, kMainCaption, style, 120, 110,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, menu,
                              instance, w);
    BuildLayout(*w);
    w->progress = CreateProgressWindow(*w, instance);
    w->form = std::make_unique<MainForm>(*w, RegionalDecimalSeparator(), w->journal);
    w->ShowKey(w->form->KeyText());
    ShowWindow(w->main, SW_SHOWNORMAL);
    UpdateWindow(w->main);
    SetFocus(w->Item("ED1"));
    return w->main;
}

HWND ProgressWindowOf(HWND main) {
    return Of(main)->progress;
}

int RunEventLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        if (root != nullptr && IsDialogMessageW(root, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace tabtransform::win32

/*
 * Builds the main and the progress window from the layout tables, turns Windows messages into
 * calls on a MainForm, and shows what the form hands back through the MainFormView overrides of
 * Window. Both window procedures work on one Window object, fetched from the window handle.
 * CreateMainWindow keeps an order: fonts, main window, controls, progress window, then the form;
 * several handlers therefore test whether the controls or the form exist yet. Events posted by a
 * run go through a locked queue and are run by the window procedure on one wake-up message.
 * RunEventLoop drives the windows and gives dialog keys their turn before dispatch.
 */
#include "win32/main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <array>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "formats/file_kind.h"
#include "journal/journal.h"
#include "files/win32_text.h"
#include "core/errors.h"
#include "form/catalogue.h"
#include "form/main_form.h"
#include "form/window_layout.h"
#include "win32/control_ids.h"
#include "win32/crs_window.h"
#include "win32/fit_window.h"
#include "win32/preview_window.h"
#include "win32/window_class.h"
#include "win32/window_systems.h"
#include "win32/window_text.h"

namespace tabtransform::win32 {

namespace {

constexpr COLORREF kHeadingRgb = RGB(kHeadingColour[0], kHeadingColour[1], kHeadingColour[2]);
constexpr wchar_t kMainClass[] = L"TMain";
constexpr wchar_t kProgressClass[] = L"TGreed";
// An edit control draws its one line at its top; this much lower, the note stands in the middle
// of its band as the Qt window shows it.
constexpr int kNoteInset = 4;
// The events a run posts wait in the window's queue; this message tells the window to run them.
constexpr UINT kRunEvents = WM_APP + 1;

// The user's decimal separator from the regional settings; '.' where it is not one byte.
char RegionalDecimalSeparator() {
    wchar_t text[8] = {};
    // The call returns 0 on failure and otherwise a count that includes the closing null. The
    // separator must be one character below 0x80, so that it is one byte in UTF-8 as well: ","
    // gives ',', while the Arabic separator U+066B gives '.'.
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, text, 8) > 0 && text[0] > 0 &&
        text[0] < 0x80 && text[1] == 0)
        return static_cast<char>(text[0]);
    return '.';
}

// GDI calls the callback for fonts that match the name, so its being called at all is the answer.
// The flag travels to the captureless lambda through the LPARAM.
bool HasFont(const wchar_t* face) {
    LOGFONTW wanted{};
    // With this character set the match goes by the face name, whatever scripts the font covers.
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            // Zero ends the enumeration; the first match is enough.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    // A screen DC from GetDC must be given back, or it stays taken.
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
    // The base for the case where no listed face is installed: its name then stays, while the
    // height, width and weight are still set below.
    font = metrics.lfMessageFont;
    for (const wchar_t* face : {L"MS Sans Serif", L"Microsoft Sans Serif", L"Arial",
                                L"Liberation Sans", L"Nimbus Sans", L"Nimbus Sans L"}) {
        if (HasFont(face)) {
            lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
            break;
        }
    }
    font.lfCharSet = DEFAULT_CHARSET;
    // 8 * 96 / 72 is 10.67, rounded to 11. The minus sign asks for the height of the characters; a
    // plus would mean the whole cell with its leading, and smaller letters.
    font.lfHeight = -11;  // 8 points at 96 pixels per inch
    font.lfWidth = 0;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    return CreateFontIndirectW(&font);
}

// The place in this list is the number of the rounding choice. MainProc takes the id of the chosen
// item less ControlId("N1") as that number, so the ids must run on in this order without a gap,
// and RoundingItems may not hold more entries than there are names here.
constexpr const char* kRoundingItemNames[] = {"N1", "N11", "N21", "N31", "N41", "N51"};

// The window: it builds the controls, hands every edit, click and drop to the form, and shows
// what the form hands back.
std::wstring Worded(Phrase phrase, Language language) {
    return Utf16(std::string(Wording(phrase, language)));
}

// The form is given this object as its view and calls back into it, often from inside a call that
// MainProc has just made on the form. The subclass procedures and the window procedures keep plain
// pointers to it, so it has to outlive both windows.
struct Window : MainFormView {
    HWND main = nullptr;
    HWND progress = nullptr;
    WindowSeams seams;
    HFONT font = nullptr;
    HFONT bold = nullptr;
    // A system brush: it belongs to Windows and must not be deleted.
    HBRUSH infoBrush = GetSysColorBrush(COLOR_INFOBK);
    HMENU roundingMenu = nullptr;
    // Filled by BuildLayout once the controls exist; a null first entry tells WM_SIZE that there
    // is nothing to place yet.
    std::array<HWND, kFieldCount> fields{};
    bool setAside = false;  // a fitted key is active: the two-point controls are greyed
    HWND tips = nullptr;    // their tooltips, made when first needed
    // Set by ProgressStarted and cleared by RunEnded; it decides whether the close box of the
    // progress window cancels the run or hides the window.
    bool working = false;  // a run works
    // Guards `events`. Post and RunEvents hold it while they touch the queue, and not while an
    // event runs.
    std::mutex eventsLock;
    std::deque<std::function<void()>> events;  // posted by a run, not yet run
    // Handed to the constructor of the form, and therefore declared before it: members are built
    // in this order and destroyed in the reverse one.
    Journal journal;
    std::unique_ptr<MainForm> form;  // made once the controls exist
    Language language = Language::Russian;
    RegistryLanguageStore registry;
    // The coordinate systems, found when "Системы координат…" is first chosen; none where the
    // build has no moves between systems.
    std::unique_ptr<CoordinateSystems> systems;
    // Set before the search, so that a search which found nothing is not repeated at the next
    // choice.
    bool systemsSought = false;

    std::wstring Words(Phrase phrase) const { return Worded(phrase, language); }
    LanguageStore& Languages() { return seams.languages ? *seams.languages : registry; }

    // GetDlgItem looks among the direct children, which is why the progress window has a lookup of
    // its own. The result is null for layout rows that AddControl does not make, such as a
    // ButtonPanel.
    HWND Item(const char* name) const { return GetDlgItem(main, ControlId(name)); }
    HWND ProgressItem(const char* name) const { return GetDlgItem(progress, ControlId(name)); }

    // A showMessage seam takes the place of the message box, so that no modal loop starts and the
    // caller goes on at once.
    void Box(const std::string& text, bool error) {
        if (seams.showMessage) {
            seams.showMessage(Utf16(text), error);
            return;
        }
        MessageBoxW(main, Utf16(text).c_str(), Words(Phrase::ApplicationTitle).c_str(),
                    MB_OK | (error ? MB_ICONERROR : 0) | MB_TASKMODAL);
    }

    void ShowDisplay(Display display, const std::string& text) override {
        SetWindowTextW(Item(kDisplayControls[static_cast<std::size_t>(display)]),
                       Utf16(text).c_str());
    }
    // Setting the text of a one-line edit raises EN_CHANGE before SetWindowTextW returns, so
    // MainProc calls form.FieldEdited while the form may still be inside the call that led here.
    // Texts shown from the constructor of the form do not come back, because `form` is still null
    // then.
    void ShowField(Field field, const std::string& text) override {
        SetWindowTextW(fields[static_cast<std::size_t>(field)], Utf16(text).c_str());
    }
    void ShowRounding(const std::string& text) override {
        SetWindowTextW(Item("EdRound"), Utf16(text).c_str());
    }
    // Part 3 is the last of the four parts that BuildLayout sets up. The temporary string lives
    // until SendMessageW returns, by when the status bar has its own copy.
    void ShowKey(const std::string& text) override {
        SendMessageW(Item("StatusBar1"), SB_SETTEXTW, 3,
                     reinterpret_cast<LPARAM>(Utf16(text).c_str()));
    }
    // The two-point key's controls, as MainFormView::ShowTwoPointKeySetAside names them: the
    // coordinates, the reduced angle and the angles they give; then the rotation's row.
    std::vector<HWND> TwoPointControls(bool withRotation) const {
        // Leans on the order of the enum: the fields numbered below Field::Rotation are the
        // coordinates.
        std::vector<HWND> controls(fields.begin(),
                                   fields.begin() + static_cast<std::size_t>(Field::Rotation));
        // The same reliance on order: displays numbered below Display::RotationDegrees belong to
        // the coordinates and the angles. With the rotation included, the range runs to
        // kDisplayCount instead.
        const std::size_t displays = static_cast<std::size_t>(
            withRotation ? kDisplayCount : static_cast<std::size_t>(Display::RotationDegrees));
        for (std::size_t i = 0; i < displays; ++i)
            controls.push_back(Item(kDisplayControls[i]));
        if (withRotation)
            controls.push_back(fields[static_cast<std::size_t>(Field::Rotation)]);
        return controls;
    }
    // Asks without the rotation, so the row of the rotation keeps its normal colours although it
    // carries the tooltip as well.
    bool IsSetAside(HWND control) const {
        if (!setAside)
            return false;
        for (HWND c : TwoPointControls(false))
            if (c == control)
                return true;
        return false;
    }
    // Nothing is disabled here. The flag changes the colours that MainProc answers with, the
    // repaint makes the controls ask for them, and the tooltip tells the user why they are grey.
    // An empty hint undoes both the grey and the tooltips.
    void ShowTwoPointKeySetAside(const std::string& hint) override {
        setAside = !hint.empty();
        if (tips == nullptr)
            tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP |
                                   TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, main, nullptr, GetModuleHandleW(nullptr), nullptr);
        // A copy that can be written to, since lpszText is a pointer to non-const characters.
        std::wstring text = Utf16(hint);
        for (HWND control : TwoPointControls(true)) {
            TOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            // uId holds a window handle rather than a number, and the tooltip listens to the mouse
            // messages of that window by itself, so none are relayed from here.
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = main;
            tool.uId = reinterpret_cast<UINT_PTR>(control);
            tool.lpszText = text.data();
            // Removed first in both cases: a second hint then replaces the first instead of
            // registering the control twice, and an empty hint is left with no tool. A tool is
            // found by hwnd and uId together, and deleting one that is not registered does
            // nothing.
            SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
            if (setAside)
                SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
            // The colours are asked for when a control paints, so without this the old ones would
            // stay until something else caused a repaint.
            InvalidateRect(control, nullptr, TRUE);
        }
    }
    void ShowError(const std::string& text) override { Box(text, true); }
    void ShowMessage(const std::string& text) override { Box(text, false); }
    bool Confirm(const std::string& question) override {
        if (seams.confirm)
            return seams.confirm(Utf16(question));
        // "No" is the default button, so an Enter pressed without reading does not agree.
        return MessageBoxW(main, Utf16(question).c_str(), Words(Phrase::ApplicationTitle).c_str(),
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES;
    }

    std::vector<std::string> ChooseFiles(const std::string& title) override {
        const std::wstring caption = Utf16(title);
        if (seams.chooseFiles)
            return seams.chooseFiles(caption);
        // Room for 65536 characters, since one call may return many names. It starts with a null,
        // which also tells the dialog that no file is chosen beforehand.
        std::wstring buffer(64 * 1024, L'\0');
        // The tables first; beside them every kind of georeferencing file a run takes.
        const std::wstring patterns = Utf16(KindPatterns());
        // The filter is a run of pairs, a description and then its patterns, each string closed by
        // a null. This is why the nulls are added one by one: `+=` with a literal stops at the
        // null of the literal.
        std::wstring filter = L"Mapinfo tab (*.tab)";
        filter += L'\0';
        filter += L"*.tab";
        filter += L'\0';
        // The description shows the patterns parted by spaces; the loop below writes the same list
        // with semicolons, the form in which the dialog takes several patterns. "*.a *.b" becomes
        // "*.a;*.b".
        filter += Utf16(Filled(Wording(Phrase::GeoreferencingFilter, language), {Utf8(patterns)}));
        filter += L'\0';
        for (wchar_t c : patterns)
            filter += c == L' ' ? L';' : c;
        // Closes the last string. The list itself needs one more null after it, which c_str()
        // supplies.
        filter += L'\0';
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = main;
        dialog.lpstrFilter = filter.c_str();
        dialog.lpstrFile = buffer.data();
        dialog.nMaxFile = static_cast<DWORD>(buffer.size());
        dialog.lpstrInitialDir = L".";
        dialog.lpstrTitle = caption.c_str();
        dialog.lpstrDefExt = L"tab";
        // The parsing below needs OFN_EXPLORER: together with OFN_ALLOWMULTISELECT it makes the
        // dialog part the names by nulls, where the old style used spaces.
        dialog.Flags = OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST |
                       OFN_FILEMUSTEXIST | OFN_ENABLESIZING | OFN_EXPLORER | OFN_NOCHANGEDIR;
        if (!GetOpenFileNameW(&dialog))
            return {};
        // One name is a full path; several come as the folder and then the names.
        std::vector<std::wstring> parts;
        // A step passes one name and its null; an empty string, that is two nulls in a row, ends
        // the walk.
        for (const wchar_t* p = buffer.c_str(); *p != 0; p += wcslen(p) + 1)
            parts.emplace_back(p);
        std::vector<std::string> paths;
        if (parts.size() == 1) {
            paths.push_back(Utf8(parts[0]));
        } else {
            std::wstring folder = parts[0];
            // The root of a drive comes with its backslash ("C:\"), other folders without:
            // "C:\maps" with "a.tab" and "b.tab" gives "C:\maps\a.tab" and "C:\maps\b.tab".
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
        // ShellExecuteW returns a number dressed as a handle; values up to 32 are error codes.
        return opened > 32;
    }

    void ProgressStarted(std::size_t count) override {
        HWND pbar = ProgressItem("PBar");
        // A progress window that is still up keeps its bars where they stand; one that was hidden
        // starts from zero, so that the end of the last run does not flash up.
        if (!IsWindowVisible(progress)) {
            SendMessageW(pbar, PBM_SETPOS, 0, 0);
            SendMessageW(ProgressItem("PSubBar"), PBM_SETPOS, 0, 0);
        }
        working = true;
        EnableWindow(ProgressItem("ProgressCancel"), TRUE);
        ShowWindow(progress, SW_SHOW);
        SetForegroundWindow(progress);
        // Paints now rather than when the message queue runs empty.
        UpdateWindow(progress);
        // No input reaches the main window while the run works.
        EnableWindow(main, FALSE);
        SendMessageW(pbar, PBM_SETRANGE32, 0, static_cast<LPARAM>(count));
    }
    void ProgressAt(std::size_t position) override {
        HWND pbar = ProgressItem("PBar");
        SendMessageW(pbar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
        UpdateWindow(pbar);
    }
    void CancelDisabled() override { EnableWindow(ProgressItem("ProgressCancel"), FALSE); }
    // Apart from ProgressEnded for a reason of order: the main window has to be enabled again
    // before the progress window hides. With its owner still disabled, Windows would pass the
    // activation to some other window, perhaps of another program.
    void RunEnded() override {
        working = false;
        EnableWindow(ProgressItem("ProgressCancel"), FALSE);
        EnableWindow(main, TRUE);
    }
    void ProgressEnded() override { ShowWindow(progress, SW_HIDE); }

    // The run's events wait in a queue of their own; one message wakes the window for all those
    // that come before it runs them, so that a long run never fills the window's message queue.
    void Post(std::function<void()> event) override {
        bool wake = false;
        {
            std::lock_guard lock(eventsLock);
            // Holds the rule of the queue: while it is not empty, one wake-up has been or is about
            // to be posted. Three events posted before the window gets its turn therefore cost one
            // message, the first finding the queue empty and the other two not.
            wake = events.empty();
            events.push_back(std::move(event));
        }
        // Posted after the lock is released, so a window that wakes at once does not have to wait
        // for it.
        if (wake)
            PostMessageW(main, kRunEvents, 0, 0);
    }
    // Runs the events waiting now; those posted meanwhile wake the window again, so that painting
    // and timers get their turn between.
    void RunEvents() {
        std::deque<std::function<void()>> waiting;
        {
            std::lock_guard lock(eventsLock);
            // Taking the whole queue leaves it empty, so the next Post wakes the window again. The
            // events run after the lock is released: one that calls Post itself would otherwise
            // lock a mutex its own thread already holds.
            waiting.swap(events);
        }
        for (std::function<void()>& event : waiting)
            event();
    }

    // "Отмена", and the progress window's close box and Escape while a run works.
    void CancelPressed() {
        // The state of the button stands for the question whether a cancel still counts. The close
        // box and Escape thus obey CancelDisabled too, and before the first run, with the button
        // disabled, nothing happens.
        if (IsWindowEnabled(ProgressItem("ProgressCancel")))
            form->CancelClicked();
    }

    bool ShowPreview(const PreviewPlan& plan, const std::string& note) override {
        if (seams.preview)
            return seams.preview(plan.Svg(), Utf16(note));
        return ShowPreviewWindow(main, plan, note, seams.previewShown);
    }

    // Posted, not sent: the method of the form that asks for it returns before the window is
    // destroyed. MainProc leaves WM_CLOSE to DefWindowProcW, which destroys the window, and
    // WM_DESTROY then ends the event loop.
    void CloseWindow() override { PostMessageW(main, WM_CLOSE, 0, 0); }

    void OpenRoundingMenu() {
        // Opens the menu under the lower left corner of Bevel1, which has to be in kMainLayout
        // since the result is not tested. TrackPopupMenu wants screen coordinates, hence the
        // conversion; the choice comes back to MainProc as WM_COMMAND.
        const LayoutRect bevel = FindControl(kMainLayout, "Bevel1")->place;
        POINT corner{bevel.left, bevel.Bottom()};
        ClientToScreen(main, &corner);
        TrackPopupMenu(roundingMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, corner.x,
                       corner.y, 0, main, nullptr);
    }
};

// Mouse buttons released over the rounding button and the status bar, whichever button it is.
LRESULT CALLBACK ReleasedOver(HWND control, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                              DWORD_PTR data) {
    if (message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP) {
        auto* w = reinterpret_cast<Window*>(data);
        // The control finishes its own work first: a pressed button gives up the mouse capture and
        // draws itself released before the menu starts its own loop.
        const LRESULT result = DefSubclassProc(control, message, wparam, lparam);
        // The cast to short keeps the sign. While a button holds the capture the mouse may be
        // released to the left of it: 0xFFFB is then -5, not 65531.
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
    // The high bit tells that Tab is down at this moment, with or without Shift. After a mouse
    // click it is not, so the caret goes where the user clicked.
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
    // A multi-line edit asks for these keys, and IsDialogMessageW in RunEventLoop would then leave
    // Tab to it as a character. The other bits of the answer, such as the one for the arrow keys,
    // pass unchanged.
    if (message == WM_GETDLGCODE)
        return DefSubclassProc(control, message, wparam, lparam) &
               ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
    return DefSubclassProc(control, message, wparam, lparam);
}

// Without a `parent` the control goes into w.main, which must exist by then; w.font must be made
// as well. For a child window the menu argument of CreateWindowExW carries the control id, by
// which Item and WM_COMMAND find it again.
HWND Add(Window& w, const wchar_t* kind, const char* name, const wchar_t* text, DWORD style, int x,
         int y, int width, int height, HWND parent = nullptr) {
    HWND control = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                                   x, y, width, height, parent ? parent : w.main,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(name))),
                                   GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(w.font), FALSE);
    return control;
}

// The place of a control in a client area of `width` x `height`, as this window puts it.
LayoutRect PlaceOf(const LayoutControl& control, int width, int height) {
    // Used both when a control is made and when the window is resized, so the inset of the note
    // survives a resize. The lower edge stays: top 10 and height 20 become 14 and 16, both ending
    // at 30.
    LayoutRect place = PlaceIn(control, width, height);
    if (control.kind == ControlKind::Note) {
        place.top += kNoteInset;
        place.height -= kNoteInset;
    }
    return place;
}

// Makes the control of one row of a layout table in `parent`. The frameless band of the buttons
// and the hidden text box are not made: the buttons stand straight in the client area, and
// nothing here needs the text box. A status bar places itself.
void AddControl(Window& w, const LayoutControl& c, HWND parent) {
    // Null for a row without words; the control is then made with an empty text.
    const char* worded = LayoutWording(c.text, w.language);
    const std::wstring text = worded ? Utf16(worded) : std::wstring();
    const LayoutRect r = PlaceOf(c, kClientWidth, kClientHeight);
    auto add = [&](const wchar_t* kind, DWORD style) {
        return Add(w, kind, c.name, text.c_str(), style, r.left, r.top, r.width, r.height, parent);
    };
    switch (c.kind) {
        case ControlKind::Panel:
            add(L"STATIC", SS_SUNKEN);
            break;
        case ControlKind::ButtonPanel:
        case ControlKind::HiddenMemo:
            break;
        case ControlKind::Note:
            SetWindowSubclass(add(L"EDIT", WS_TABSTOP | ES_MULTILINE | ES_CENTER), NoteField, 4, 0);
            break;
        case ControlKind::Heading:
            SendMessageW(add(L"STATIC", SS_NOPREFIX), WM_SETFONT, reinterpret_cast<WPARAM>(w.bold),
                         FALSE);
            break;
        case ControlKind::Caption:
        case ControlKind::WrappedCaption:
        case ControlKind::Marks:
            add(L"STATIC", SS_NOPREFIX);
            break;
        case ControlKind::Value:
            add(L"STATIC", SS_NOPREFIX | SS_RIGHT);
            break;
        case ControlKind::Field:
            SetWindowSubclass(add(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL), EntryField, 1, 0);
            break;
        case ControlKind::DropButton:
            // Owner-drawn, so it paints through WM_DRAWITEM and DrawTriangle. The menu opens from
            // the released mouse button in ReleasedOver, which is why BN_CLICKED of this button is
            // not handled in MainProc.
            SetWindowSubclass(add(L"BUTTON", BS_OWNERDRAW), ReleasedOver, 2,
                              reinterpret_cast<DWORD_PTR>(&w));
            break;
        case ControlKind::SpeedButton:
            // Without WS_TABSTOP, unlike the kind below: Tab passes this button by.
            add(L"BUTTON", BS_PUSHBUTTON);
            break;
        case ControlKind::Button:
            add(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP);
            break;
        case ControlKind::Gauge:
            add(PROGRESS_CLASSW, PBS_SMOOTH);
            break;
        case ControlKind::StatusBar:
            Add(w, STATUSCLASSNAMEW, c.name, L"", 0, 0, 0, 0, 0, parent);
            break;
    }
}

void BuildLayout(Window& w) {
    for (const LayoutControl& control : kMainLayout)
        AddControl(w, control, w.main);
    // The frames and the marks lie beneath the controls that stand on them.
    for (const LayoutControl& control : kMainLayout) {
        // A window sent to the bottom goes beneath those sent before it, so where two of these
        // overlap, the earlier row of the table lies on top.
        if (control.kind == ControlKind::Panel || control.kind == ControlKind::Marks)
            SetWindowPos(w.Item(control.name), HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    HWND status = w.Item("StatusBar1");
    // The web page, the mail address, an empty panel, and the key the next run uses.
    int parts[std::size(kStatusPanelWidths) + 1] = {};
    // SB_SETPARTS takes right edges, not widths, so the widths are summed: 100, 80 and 50 would
    // give 100, 180 and 230.
    for (std::size_t i = 0, right = 0; i < std::size(kStatusPanelWidths); ++i) {
        right += kStatusPanelWidths[i];
        parts[i] = static_cast<int>(right);
    }
    // -1 stretches the last part to the right border, however wide the window becomes.
    parts[std::size(kStatusPanelWidths)] = -1;
    SendMessageW(status, SB_SETPARTS, std::size(parts), reinterpret_cast<LPARAM>(parts));
    // Centred by a leading tab; the first two panels raised, the third lowered.
    SendMessageW(status, SB_SETTEXTW, 0 | SBT_POPOUT,
                 reinterpret_cast<LPARAM>((L"\t" + Utf16(HostOf(WebPage()))).c_str()));
    SendMessageW(status, SB_SETTEXTW, 1 | SBT_POPOUT,
                 reinterpret_cast<LPARAM>((L"\t" + Utf16(MailAddress())).c_str()));
    SendMessageW(status, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(L""));
    SendMessageW(status, SB_SETTEXTW, 3 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(L""));
    SetWindowSubclass(status, ReleasedOver, 3, reinterpret_cast<DWORD_PTR>(&w));

    // The index is the value of Field, as ShowField and MainProc use it.
    for (std::size_t i = 0; i < kFieldCount; ++i)
        w.fields[i] = w.Item(kFieldControls[i]);

    // Tab order.
    HWND after = HWND_TOP;
    for (const char* name : kTabOrder) {
        HWND control = w.Item(name);
        // IsDialogMessageW moves the focus in the stacking order of the children. The second
        // argument names the window to stand behind, so the first name goes to the top and the
        // others follow one below the other.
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

// The menu bar above the client area, in `language`.
HMENU BuildMenuBar(Language language) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    auto add = [](HMENU menu, const char* name, const std::wstring& text, UINT flags = 0) {
        AppendMenuW(menu, MF_STRING | flags, static_cast<UINT_PTR>(ControlId(name)), text.c_str());
    };
    auto words = [language](Phrase phrase) { return Worded(phrase, language); };
    add(file, "ConvertFilesCommand", words(Phrase::ConvertFilesCommand));
    add(file, "PreviewCommand", words(Phrase::PreviewCommand));
    add(file, "UndoCommand", words(Phrase::UndoCommand));
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    add(file, "ExitCommand", words(Phrase::ExitCommand));
    // With MF_POPUP the submenu becomes part of the bar and is destroyed with it; no handle to it
    // needs keeping.
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), words(Phrase::FileMenu).c_str());
    HMENU key = CreatePopupMenu();
    add(key, "KeyFromCommonPoints", words(Phrase::KeyFromCommonPointsCommand));
    // This build has no library of coordinate systems: the command says so when chosen.
    add(key, "CoordinateSystemsCommand", words(Phrase::CoordinateSystemsCommand));
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(key), words(Phrase::KeyMenu).c_str());
    HMENU help = CreatePopupMenu();
    add(help, "WebPageCommand", Utf16(HostOf(WebPage())));
    add(help, "MailCommand", Utf16(MailAddress()));
    AppendMenuW(help, MF_SEPARATOR, 0, nullptr);
    // Named in both languages, so that a user who cannot read the other finds it.
    HMENU languages = CreatePopupMenu();
    add(languages, "RussianCommand", words(Phrase::RussianLanguage),
        language == Language::Russian ? MF_CHECKED : 0);
    add(languages, "EnglishCommand", words(Phrase::EnglishLanguage),
        language == Language::English ? MF_CHECKED : 0);
    AppendMenuW(help, MF_POPUP, reinterpret_cast<UINT_PTR>(languages),
                words(Phrase::LanguageMenu).c_str());
    AppendMenuW(help, MF_SEPARATOR, 0, nullptr);
    add(help, "AboutCommand", words(Phrase::AboutCommand));
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), words(Phrase::HelpMenu).c_str());
    return bar;
}

// The texts of the main and the progress window's controls, captions and menu bar in
// w.language; what the user typed stays.
void WordWindow(Window& w) {
    SetWindowTextW(w.main, w.Words(Phrase::MainWindowTitle).c_str());
    SetWindowTextW(w.progress, w.Words(Phrase::ProgressTitle).c_str());
    const auto word = [&w](std::span<const LayoutControl> table, HWND parent) {
        for (const LayoutControl& c : table) {
            // Fields and values show what the user typed or the form worked out, so they are
            // passed over here; ChooseLanguage tells the form of the new language by itself.
            if (c.text == nullptr || c.kind == ControlKind::Field || c.kind == ControlKind::Value)
                continue;
            // Null for the rows that AddControl does not make.
            if (HWND item = GetDlgItem(parent, ControlId(c.name)))
                SetWindowTextW(item, Utf16(LayoutWording(c.text, w.language)).c_str());
        }
    };
    word(kMainLayout, w.main);
    word(kProgressLayout, w.progress);
    HMENU old = GetMenu(w.main);
    // The new bar is attached before the old one is destroyed, since a menu still on a window must
    // not go. SetMenu does not free the bar it replaces, so the old handle is fetched beforehand.
    // Building anew also moves the check mark to the chosen language.
    SetMenu(w.main, BuildMenuBar(w.language));
    if (old != nullptr)
        DestroyMenu(old);
    DrawMenuBar(w.main);
}

// "Язык / Language": the window speaks `language` at once, and the choice is remembered.
void ChooseLanguage(Window& w, Language language) {
    RememberLanguage(w.Languages(), language);
    // Set before WordWindow, which reads the words through it.
    w.language = language;
    w.form->SetLanguage(language);
    WordWindow(w);
    // The fit window is not told here; it gets the language with the next ShowFitWindow.
    WordCrsWindow(w.main, language);
}

void DrawTriangle(const DRAWITEMSTRUCT& item) {
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if ((item.itemState & ODS_SELECTED) != 0)
        DrawEdge(item.hDC, const_cast<RECT*>(&item.rcItem), BDR_SUNKENOUTER, BF_RECT);
    const int cx = (item.rcItem.left + item.rcItem.right) / 2;
    const int cy = (item.rcItem.top + item.rcItem.bottom) / 2;
    // Points down around the middle: in a button of 20 by 20 the centre is (10, 10) and the
    // corners are (7, 9), (13, 9) and (10, 12).
    const POINT triangle[] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldBrush = SelectObject(item.hDC, black);
    HGDIOBJ oldPen = SelectObject(item.hDC, GetStockObject(BLACK_PEN));
    Polygon(item.hDC, triangle, 3);
    // The DC is lent for this one message and must go back with the objects it came with. The
    // stock brush and pen need no deleting.
    SelectObject(item.hDC, oldPen);
    SelectObject(item.hDC, oldBrush);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null until WM_NCCREATE has stored it; Windows sends WM_GETMINMAXINFO to a new window even
    // before that. A `break` below leads to DefWindowProcW, a `return` means the message is dealt
    // with.
    auto* w = WindowObject<Window>(hwnd);
    switch (message) {
        case WM_NCCREATE:
            // Goes on to DefWindowProcW, whose nonzero answer lets the creation continue and which
            // also sets the title.
            KeepWindowObject(hwnd, lparam);
            break;
        case WM_COMMAND: {
            // The controls send notices while they are being built, and so do texts the form shows
            // from its constructor; with no form to take them they are left alone.
            if (w == nullptr || !w->form)
                break;
            const int id = LOWORD(wparam);
            const int code = HIWORD(wparam);
            MainForm& form = *w->form;
            if (code == EN_CHANGE) {
                for (std::size_t field = 0; field < kFieldCount; ++field) {
                    if (id != ControlId(kFieldControls[field]))
                        continue;
                    form.FieldEdited(static_cast<Field>(field), WindowText(w->fields[field]));
                    return 0;
                }
            }
            if (code == EN_CHANGE && id == ControlId("EdRound")) {
                form.RoundingEdited(WindowText(w->Item("EdRound")));
                return 0;
            }
            // A control puts its window handle here, a menu puts zero.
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
                if (id == ControlId("RussianCommand") || id == ControlId("EnglishCommand")) {
                    ChooseLanguage(*w, id == ControlId("RussianCommand") ? Language::Russian
                                                                         : Language::English);
                    return 0;
                }
                if (id == ControlId("CoordinateSystemsCommand")) {
                    if (!w->systemsSought) {
                        w->systemsSought = true;
                        // A seam given by the caller replaces the search for the geodesy DLL;
                        // either way a null result leads to the message below.
                        w->systems = w->seams.systems ? w->seams.systems()
                                                      : GeodesyDllSystems(GeodesyDllPath());
                    }
                    if (!w->systems) {
                        w->Box(std::string(Wording(Phrase::CrsNotAvailable, w->language)), false);
                        return 0;
                    }
                    CrsWindowActions actions;
                    // These callbacks are kept beyond this message, as long as the window may use
                    // them. The reference holds because the form belongs to the Window object,
                    // which lives as long as the program.
                    actions.apply = [&form](std::shared_ptr<SystemMove> move,
                                            const SystemChoice& choice) {
                        form.ApplySystemMove(std::move(move), choice);
                    };
                    actions.drop = [&form] { form.DropSystemMove(); };
                    ShowCrsWindow(hwnd, *w->systems, std::move(actions), w->language);
                    return 0;
                }
                if (id == ControlId("KeyFromCommonPoints")) {
                    // The separator is the one in force now. As above, the callback refers to a
                    // form that outlives the window it is given to.
                    ShowFitWindow(
                        hwnd, form.Separator(),
                        [&form](const FitResult& fit, const FitSummary& summary) {
                            form.ApplyFittedKey(fit, summary);
                        },
                        w->seams.fit, w->language);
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
            const LayoutControl* control =
                MainControlOf(GetDlgCtrlID(reinterpret_cast<HWND>(lparam)));
            // A static control that the main layout does not know is coloured like a caption.
            const ControlKind kind = control ? control->kind : ControlKind::Caption;
            if (kind == ControlKind::Value) {
                // The colour behind the letters and the returned brush must agree, or the text
                // would stand in a box of another colour.
                SetBkColor(dc, GetSysColor(COLOR_INFOBK));
                SetTextColor(dc, GetSysColor(w->IsSetAside(reinterpret_cast<HWND>(lparam))
                                                 ? COLOR_GRAYTEXT
                                                 : COLOR_INFOTEXT));
                return reinterpret_cast<LRESULT>(w->infoBrush);
            }
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            if (kind == ControlKind::Heading)
                SetTextColor(dc, kHeadingRgb);
            if (kind == ControlKind::Note)  // a read-only look is not wanted: the note is editable
                break;
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_CTLCOLOREDIT:
            if (w != nullptr &&
                GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) == ControlId("Memo1")) {
                SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
            if (w != nullptr && w->IsSetAside(reinterpret_cast<HWND>(lparam))) {
                SetTextColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_GRAYTEXT));
                // Since the message is answered here, DefWindowProcW does not set its colours, so
                // the background has to be set along with the grey text.
                SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOW));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
            }
            break;
        case WM_DROPFILES: {
            auto drop = reinterpret_cast<HDROP>(wparam);
            std::vector<std::string> paths;
            // This index asks for the number of files instead of a name.
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                // Without a buffer the call returns the length less the closing null. A path of 12
                // characters gets a buffer of 13 and is cut back to 12 below, so that the null
                // does not become part of the name.
                std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
                DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size()));
                path.resize(path.size() - 1);
                paths.push_back(Utf8(path));
            }
            // Frees the memory of the drop. The paths have been copied by then, and the conversion
            // need not hold on to it.
            DragFinish(drop);
            w->form->ConvertFiles(paths);
            return 0;
        }
        case WM_SETTINGCHANGE:
            // Sent for many kinds of settings; the separator is read anew without asking which one
            // changed.
            if (w != nullptr && w->form)
                w->form->SetSeparator(RegionalDecimalSeparator());
            break;
        case WM_SIZE: {
            const int width = LOWORD(lparam);
            const int height = HIWORD(lparam);
            // The first WM_SIZE comes while CreateWindowExW is still running, before there are
            // controls.
            if (w == nullptr || w->fields[0] == nullptr)
                break;
            // A status bar puts itself along the lower edge when it gets this message, whatever
            // the parameters.
            SendMessageW(w->Item("StatusBar1"), WM_SIZE, 0, 0);
            // A wrapped menu bar takes its rows from the client area; the frame grows to keep it.
            RECT client;
            GetClientRect(hwnd, &client);
            // If the client area lacks 20 pixels, the frame grows by 20. SetWindowPos brings a new
            // WM_SIZE, which finds the height sufficient and places the controls, so this one can
            // return. For the same reason the user cannot drag the window lower than
            // kClientHeight. Maximised and minimised windows are left out, as their size comes
            // from the system.
            if (client.bottom < kClientHeight && !IsZoomed(hwnd) && !IsIconic(hwnd)) {
                RECT window;
                GetWindowRect(hwnd, &window);
                SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left,
                             window.bottom - window.top + kClientHeight - client.bottom,
                             SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
                return 0;
            }
            // The controls on an edge follow it; the status bar has placed itself.
            for (const LayoutControl& control : kMainLayout) {
                HWND item = w->Item(control.name);
                // Controls tied to the top left corner do not move, and rows that were not made
                // have no window.
                if (control.edges == Edges::TopLeft || control.kind == ControlKind::StatusBar ||
                    item == nullptr)
                    continue;
                const LayoutRect place = PlaceOf(control, width, height);
                SetWindowPos(item, nullptr, place.left, place.top, place.width, place.height,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        }
        case kRunEvents:
            if (w != nullptr)
                w->RunEvents();
            return 0;

        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NCCREATE:
            KeepWindowObject(hwnd, lparam);
            break;
        case WM_COMMAND:
            // "Отмена", and Escape, which the dialog keys make IDCANCEL.
            if (LOWORD(wparam) == ControlId("ProgressCancel") || LOWORD(wparam) == IDCANCEL) {
                WindowObject<Window>(hwnd)->CancelPressed();
                return 0;
            }
            break;
        case WM_CLOSE:
            // While a run works the close box does what "Отмена" does, and the window stays.
            if (Window* w = WindowObject<Window>(hwnd); w != nullptr && w->working)
                w->CancelPressed();
            else
                ShowWindow(hwnd, SW_HIDE);
            // Not passed to DefWindowProcW, which would destroy the window; it is hidden and
            // serves the next run again.
            return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND CreateProgressWindow(Window& w, HINSTANCE instance) {
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    RECT frame{0, 0, kProgressWidth, kProgressHeight};
    // The layout gives the client area; this adds the caption and the frame around it.
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // Owned by the main window, so it stays in front of it and is destroyed with it. Without
    // WS_VISIBLE it stays hidden until ProgressStarted; `&w` reaches ProgressProc through
    // WM_NCCREATE.
    HWND progress = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass,
                                    w.Words(Phrase::ProgressTitle).c_str(),
                                    style, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                    (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                                    w.main, nullptr, instance, &w);
    for (const LayoutControl& control : kProgressLayout)
        AddControl(w, control, progress);
    EnableWindow(GetDlgItem(progress, ControlId("ProgressCancel")), FALSE);
    return progress;
}

}  // namespace

HWND CreateMainWindow(HINSTANCE instance, WindowSeams seams) {
    // Registers the classes of the status bar, the tooltips and the progress bars; creating these
    // controls needs them.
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
    // The same class but for its procedure and its name, so both windows share icon, cursor and
    // background.
    WNDCLASSEXW progress = main;
    progress.lpfnWndProc = ProgressProc;
    progress.lpszClassName = kProgressClass;
    RegisterClassExW(&progress);

    auto* w = new Window;  // lives as long as the program
    w->seams = std::move(seams);
    // Set before the menu bar and the title are worded from it.
    w->language = w->seams.language;
    w->font = WindowFont(false);
    w->bold = WindowFont(true);

    // The client area keeps its size; the menu bar comes on top of it.
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    HMENU menu = BuildMenuBar(w->language);
    RECT frame{0, 0, kClientWidth, kClientHeight};
    // TRUE allows for a menu bar of one row; if it wraps into more, WM_SIZE makes up the
    // difference.
    AdjustWindowRectEx(&frame, style, TRUE, WS_EX_ACCEPTFILES);
    // `w` is stored by WM_NCCREATE during this call, while w->main is set when the call returns;
    // messages in between find a Window without handles.
    w->main = CreateWindowExW(WS_EX_ACCEPTFILES, kMainClass,
                              w->Words(Phrase::MainWindowTitle).c_str(), style, 120, 110,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, menu,
                              instance, w);
    BuildLayout(*w);
    w->progress = CreateProgressWindow(*w, instance);
    // The last part to be made, because the form may show texts in the controls of either window
    // as soon as it has its view.
    w->form = std::make_unique<MainForm>(*w, RegionalDecimalSeparator(), w->journal);
    w->form->SetLanguage(w->language);
    // Looks for the DLL when the form calls this, not at the start of the program.
    w->form->SetGeoTiffs([] { return GeodesyDllGeoTiffs(GeodesyDllPath()); });
    w->ShowKey(w->form->KeyText());
    ShowWindow(w->main, SW_SHOWNORMAL);
    UpdateWindow(w->main);
    SetFocus(w->Item("ED1"));
    return w->main;
}

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\tabtransform";
constexpr wchar_t kLanguageValue[] = L"Language";

}  // namespace

std::optional<std::string> RegistryLanguageStore::Read() const {
    wchar_t code[16] = {};
    DWORD size = sizeof code;
    // The size is in bytes and covers 15 characters and the null. A missing value, one that is not
    // a string and one that does not fit all come back as no stored choice.
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kLanguageValue, RRF_RT_REG_SZ, nullptr, code,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    return Utf8(code);
}

void RegistryLanguageStore::Write(const std::string& code) {
    const std::wstring text = Utf16(code);
    // Makes the key if it is not there. The size is in bytes and counts the null: "ru" is (2 + 1)
    // * 2 = 6. The result is not looked at; if the write fails, the chosen language still holds
    // until the program ends.
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kLanguageValue, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

std::string UserUiLanguage() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    // Gives a name such as "ru-RU". Where the system has no name for the language, the line below
    // falls back to the bare "ru" or "en".
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name,
                         LOCALE_NAME_MAX_LENGTH, 0) > 0)
        return Utf8(name);
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN ? "ru" : "en";
}

Language StartLanguage() {
    const RegistryLanguageStore registry;
    // The qualified name reaches the function of the outer namespace, which the one defined here
    // hides.
    return tabtransform::StartLanguage(registry, {UserUiLanguage()});
}

HWND ProgressWindowOf(HWND main) {
    // `main` must come from CreateMainWindow: the stored object is used without a test.
    return WindowObject<Window>(main)->progress;
}

int RunEventLoop() {
    MSG message;
    // WM_QUIT gives 0 and an error -1; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // The top-level window the message belongs to, so that Tab, Enter and Escape work in
        // whichever window of the program has the focus. Escape thus reaches ProgressProc as
        // IDCANCEL. A message without a window has no root and is dispatched as usual.
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        // A true answer means the message has been handled, dispatch included; passing it on would
        // handle it twice.
        if (root != nullptr && IsDialogMessageW(root, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace tabtransform::win32

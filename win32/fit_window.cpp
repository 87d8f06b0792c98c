/*
 * Runs a window in which points are typed, pasted or loaded into a list-view grid, a key is fitted
 * to them, and the fitted key is handed to a callback. The points and the fit live in a FitForm;
 * the grid is a picture of it, so each edit goes to the form first and the changed cells and the
 * result text are shown afterwards. Typing happens in a temporary text box laid over one cell,
 * opened by BeginEdit and closed by EndEdit. The grid and that box are subclassed to catch keys,
 * and FitProc handles the buttons, the model list and mouse clicks. ShowFitWindow builds the
 * window, keeps it between calls and moves the form over when the window must be remade.
 */
#include "win32/fit_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "formats/points_file.h"
#include "files/win32_text.h"
#include "form/fit_form.h"
#include "win32/control_ids.h"
#include "win32/window_class.h"
#include "win32/window_text.h"

namespace tabtransform::win32 {

namespace {

constexpr wchar_t kFitClass[] = L"TFitWindow";
// The size of the client area, to which AdjustWindowRectEx adds the frame. The controls are placed
// against it: the right-hand ones end at 448 + 344 = 792 and the lowest at 406 + 26 = 432, which
// leaves a margin of 8 on both sides.
constexpr int kWidth = 800;
constexpr int kHeight = 440;
// The grid shows at least this many rows, and one empty row below the last point.
constexpr int kEmptyRows = 10;
// The widths of the grid's columns: the name, then the four coordinates.
constexpr int kColumnWidths[kFitColumns] = {64, 86, 86, 86, 86};

// The state behind the one window. The window and its subclassed controls hold raw pointers to
// this object, so it must keep its address and outlive them: it is made on the heap and deleted
// only after the window is destroyed.
struct FitWindow {
    HWND window = nullptr;
    // Borrowed from the owner window or from the stock objects, so it is not deleted here.
    HFONT font = nullptr;
    // Called without a test for emptiness when the apply button is clicked, so it must hold a
    // target.
    ApplyFittedKey apply;
    FitWindowSeams seams;
    std::unique_ptr<FitForm> form;
    // The separator that `form` was made with; ShowFitWindow compares it with the one it is given
    // to decide whether the form must be made again.
    char separator = '.';
    Language language = Language::Russian;
    // The cell being typed into: its row, its column and the text box over it.
    int column = 0;  // the column typing goes to, from the last click or arrow key
    // Meaningful only while `editor` is not null; EndEdit leaves the old numbers in place.
    int editRow = -1, editColumn = -1;
    // Null when no cell is being typed into. EndEdit and the box's WM_KILLFOCUS handler both rely
    // on this to tell whether there is still an edit to end.
    HWND editor = nullptr;

    std::wstring Words(Phrase phrase) const {
        return Utf16(std::string(Wording(phrase, language)));
    }
    // Finds direct children of the window only. The cell's text box is a child of the grid and is
    // reached through `editor` instead.
    HWND Item(const char* name) const { return GetDlgItem(window, ControlId(name)); }
    HWND Grid() const { return Item("FitPoints"); }

    // The key and its residuals as FitStateText words them, after every change.
    void ShowState() {
        SetWindowTextW(Item("FitResult"), Utf16(FitStateText(form->State(), language)).c_str());
        // Without a fitted key there is nothing to hand over, so the button is greyed until the
        // form's state holds one.
        EnableWindow(Item("FitApply"), form->State().fit.has_value());
    }

    void SetCellText(int row, int column, const std::string& text) {
        // A named, writable copy, because pszText is a non-const pointer and must stay valid while
        // the message is handled.
        std::wstring wide = Utf16(text);
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = wide.data();
        SendMessageW(Grid(), LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
    }

    // Rows enough for the form's points and one empty row more.
    void EnsureRows(int rows) {
        // Only adds rows, never removes them. With 12 points the callers pass 13, so rows up to
        // index 12 exist and the last is empty; with 3 points they pass 4 and the grid still gets
        // 10.
        const int wanted = std::max(rows, kEmptyRows);
        HWND grid = Grid();
        for (int row = static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0)); row < wanted;
             ++row) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = row;
            item.pszText = const_cast<wchar_t*>(L"");
            SendMessageW(grid, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    }

    // Shows the form's rows in the grid, and then its state.
    void ShowRows() {
        HWND grid = Grid();
        // Painting is switched off while every cell is rewritten, which avoids flicker. Nothing is
        // redrawn by itself for that time, hence the InvalidateRect after it is switched on again.
        SendMessageW(grid, WM_SETREDRAW, FALSE, 0);
        const int rows = static_cast<int>(form->RowCount());
        const int count = static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0));
        // Surplus rows go from the bottom up, so that a deletion does not shift the indices still
        // to be visited. With 3 points and 15 rows shown, rows 14 down to 10 are deleted and 10
        // stay.
        for (int row = count - 1; row >= std::max(rows + 1, kEmptyRows); --row)
            SendMessageW(grid, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
        EnsureRows(rows + 1);
        const int shown = static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0));
        // Rows past the form's last one are written as empty strings, which clears what an
        // earlier, longer table left in them.
        for (int row = 0; row < shown; ++row) {
            for (int c = 0; c < static_cast<int>(kFitColumns); ++c)
                SetCellText(row, c,
                            row < rows ? form->Row(static_cast<std::size_t>(row))
                                             [static_cast<std::size_t>(c)]
                                       : std::string());
        }
        SendMessageW(grid, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(grid, nullptr, TRUE);
        ShowState();
    }

    // The search starts from -1, that is, before the first row. When no row has the focus the
    // answer is -1 and row 0 is taken, so typing and pasting have a place to go.
    int CurrentRow() const {
        const auto row = SendMessageW(Grid(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                      LVNI_FOCUSED);
        return row < 0 ? 0 : static_cast<int>(row);
    }

    // The grid allows a single selection, so selecting this row also deselects the one before.
    // Focus and selection are set together because CurrentRow reads the first and RemoveRow the
    // second.
    void Focus(int row) {
        LVITEMW state{};
        state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        state.state = LVIS_FOCUSED | LVIS_SELECTED;
        SendMessageW(Grid(), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&state));
        SendMessageW(Grid(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    }

    // A text box over the cell, holding its text (or `typed`, the key that started the typing).
    void BeginEdit(int row, int cellColumn, const std::wstring* typed = nullptr);
    // Ends the typing into a cell: `keep` hands the text to the form, else it is dropped. The
    // box is hidden at once and closed once the message that ended it is handled, for it may be
    // that message's own window; the grid takes the focus back unless it went elsewhere.
    void EndEdit(bool keep, bool refocus = true) {
        if (editor == nullptr)
            return;
        HWND box = editor;
        editor = nullptr;  // the box's losing the focus below ends nothing more
        if (keep) {
            const std::string text = WindowText(box);
            // The row may lie past the form's rows, as the grid shows empty ones; its old text
            // then counts as empty.
            const std::size_t row = static_cast<std::size_t>(editRow);
            const std::string old =
                row < form->RowCount() ? form->Row(row)[static_cast<std::size_t>(editColumn)]
                                       : std::string();
            // Unchanged text is not handed to the form, so opening an empty cell and leaving it
            // again calls no SetCell and starts no new fit.
            if (text != old) {
                form->SetCell(row, static_cast<FitColumn>(editColumn), text);
                // A row typed into the last one brings a new empty row below it.
                EnsureRows(static_cast<int>(form->RowCount()) + 1);
                SetCellText(editRow, editColumn, text);
                ShowState();
            }
        }
        ShowWindow(box, SW_HIDE);
        PostMessageW(box, WM_CLOSE, 0, 0);
        // When the box is closing because the focus has moved to another control, the caller
        // passes false; taking the focus back would undo the user's click.
        if (refocus)
            SetFocus(Grid());
    }

    // Takes the clipboard's Unicode text and lets PasteRows lay it in from the current row. The
    // text is copied out and the clipboard closed before the form works on it, since other
    // programs cannot open the clipboard meanwhile. The data handle stays the clipboard's own, so
    // it is unlocked but not freed.
    void Paste() {
        if (!OpenClipboard(window))
            return;
        std::string text;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
                text = Utf8(wide);
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        if (text.empty())
            return;
        form->PasteRows(static_cast<std::size_t>(CurrentRow()), text);
        ShowRows();
    }

    void RemoveRow() {
        const auto row = SendMessageW(Grid(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                      LVNI_SELECTED);
        // The grid's empty rows stand for no point in the form, so there is nothing to remove
        // there.
        if (row < 0 || static_cast<std::size_t>(row) >= form->RowCount())
            return;
        form->RemoveRow(static_cast<std::size_t>(row));
        ShowRows();
        // The same index now holds the next point, so Delete can be pressed repeatedly. After the
        // last of 3 points (index 2) is removed, index 2 is the empty row below the remaining two.
        Focus(static_cast<int>(row));
    }

    // Returns the chosen path in UTF-8, or an empty string when the dialog gives none; Load and
    // Save take the empty string as "do nothing". A function in `seams` answers in place of the
    // dialog when it is set.
    std::string ChoosePointsFile(bool save) {
        if (seams.choosePointsFile)
            return seams.choosePointsFile(save);
        std::wstring buffer(MAX_PATH * 4, L'\0');
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = window;
        // The filter is a list of pairs, a caption and its patterns, each string ended by a zero
        // and the list by one more. The zeros are appended one by one because a literal passed to
        // += would stop at its first zero; c_str() supplies the final one.
        std::wstring filter = Words(Phrase::FitPointsFilter) + L" (*.txt;*.csv)";
        filter += L'\0';
        filter += L"*.txt;*.csv";
        filter += L'\0';
        filter += Words(Phrase::FitAllFilesFilter) + L" (*.*)";
        filter += L'\0';
        filter += L"*.*";
        filter += L'\0';
        dialog.lpstrFilter = filter.c_str();
        dialog.lpstrFile = buffer.data();
        dialog.nMaxFile = static_cast<DWORD>(buffer.size());
        dialog.lpstrDefExt = L"txt";
        dialog.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING | OFN_EXPLORER |
                       (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
        if (!(save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog)))
            return {};
        return Utf8(buffer.c_str());
    }

    void Fail(const std::string& text) {
        MessageBoxW(window, Utf16(text).c_str(), Words(Phrase::FitTitle).c_str(),
                    MB_OK | MB_ICONERROR);
    }

    void Load() {
        const std::string path = ChoosePointsFile(false);
        if (path.empty())
            return;
        try {
            form->Load(path);
        } catch (const PointsFileError& e) {
            // The grid is left as it was: ShowRows runs only after a load that did not throw.
            Fail(path + ": " + e.what());
            return;
        }
        ShowRows();
    }

    void Save() {
        const std::string path = ChoosePointsFile(true);
        if (path.empty())
            return;
        try {
            form->Save(path);
        } catch (const PointsFileError& e) {
            Fail(path + ": " + e.what());
        }
    }
};

// The text box over a cell: Enter keeps the text and goes down a row, Tab keeps it and goes to
// the next cell, Escape drops it; leaving the box keeps it.
LRESULT CALLBACK CellEditorProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam,
                                UINT_PTR, DWORD_PTR data) {
    auto* w = reinterpret_cast<FitWindow*>(data);
    switch (message) {
        // In a dialog-style message loop Enter, Tab and Escape would be taken for moving between
        // controls and pressing buttons; asking for all keys brings them to the handler below.
        case WM_GETDLGCODE:
            return DefSubclassProc(box, message, wparam, lparam) | DLGC_WANTALLKEYS;
        case WM_KEYDOWN: {
            const int row = w->editRow, column = w->editColumn;
            if (wparam == VK_ESCAPE) {
                w->EndEdit(false);
                return 0;
            }
            if (wparam == VK_RETURN) {
                w->EndEdit(true);
                w->Focus(row + 1);
                return 0;
            }
            if (wparam == VK_TAB) {
                const bool back = GetKeyState(VK_SHIFT) < 0;
                // Tab from column 4 of row 2 gives 5, past the end, and becomes column 0 of row 3.
                // Shift+Tab from column 0 of row 3 gives -1 and becomes column 4 of row 2; the row
                // does not go below 0.
                int next = column + (back ? -1 : 1), nextRow = row;
                if (next >= static_cast<int>(kFitColumns))
                    next = 0, ++nextRow;
                if (next < 0)
                    next = static_cast<int>(kFitColumns) - 1, nextRow = std::max(0, row - 1);
                w->EndEdit(true);
                w->Focus(nextRow);
                w->BeginEdit(nextRow, next);
                return 0;
            }
            break;
        }
        case WM_CHAR:
            if (wparam == L'\r' || wparam == L'\t' || wparam == 27)
                return 0;  // handled as keys above; no beep
            break;
        // Clicking a button moves the focus first, so the typed text is in the form before the
        // button's command runs. After Enter, Tab or Escape `editor` is already null, and the
        // focus lost through hiding the box must not end the edit again or keep a dropped text.
        case WM_KILLFOCUS:
            if (w->editor == box)
                w->EndEdit(true, false);
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(box, CellEditorProc, 0);
            break;
    }
    return DefSubclassProc(box, message, wparam, lparam);
}

// Works in a fixed order: an earlier edit is ended while `editor` still points to its box, the row
// is made to exist, its rectangle is asked for, and only then is the new box created and given the
// focus.
void FitWindow::BeginEdit(int row, int cellColumn, const std::wstring* typed) {
    EndEdit(true);
    HWND grid = Grid();
    // A count, not an index: editing row 10 needs 11 rows.
    EnsureRows(row + 1);
    column = cellColumn;
    RECT cell{};
    // LVM_GETSUBITEMRECT reads its arguments from the rectangle it fills: the column in `top`, the
    // kind of rectangle in `left`. For column 0 LVIR_BOUNDS would give the whole row, so
    // LVIR_LABEL is asked for there.
    cell.top = cellColumn;
    cell.left = cellColumn == 0 ? LVIR_LABEL : LVIR_BOUNDS;
    SendMessageW(grid, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&cell));
    const std::string text =
        static_cast<std::size_t>(row) < form->RowCount()
            ? form->Row(static_cast<std::size_t>(row))[static_cast<std::size_t>(cellColumn)]
            : std::string();
    editRow = row;
    editColumn = cellColumn;
    // The box is a child of the grid because the rectangle is in the grid's client coordinates.
    editor = CreateWindowExW(0, L"EDIT", typed ? typed->c_str() : Utf16(text).c_str(),
                             WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left,
                             cell.top, cell.right - cell.left, cell.bottom - cell.top, grid,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId("FitCellEdit"))),
                             GetModuleHandleW(nullptr), nullptr);
    SendMessageW(editor, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowSubclass(editor, CellEditorProc, 0, reinterpret_cast<DWORD_PTR>(this));
    const auto end = static_cast<LPARAM>(GetWindowTextLengthW(editor));
    // When a key started the typing, the caret goes after it, so that "7" followed by "5" gives
    // "75". Otherwise the whole text is selected and the first key replaces it.
    SendMessageW(editor, EM_SETSEL, typed ? end : 0, typed ? end : -1);
    SetFocus(editor);
}

// The grid: F2, Enter or a double click types into the current cell, a printable key starts it
// with that key, Left and Right choose the column, Ctrl+V pastes rows, Delete removes the row.
LRESULT CALLBACK GridProc(HWND grid, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                          DWORD_PTR data) {
    auto* w = reinterpret_cast<FitWindow*>(data);
    switch (message) {
        // Of the keys a dialog-style loop would take, only Enter is claimed, so Tab still leaves
        // the grid for the next control. `lparam` is null when the question is not about a
        // particular message, hence the test before reading it.
        case WM_GETDLGCODE:
            return DefSubclassProc(grid, message, wparam, lparam) | DLGC_WANTCHARS |
                   (lparam != 0 && reinterpret_cast<const MSG*>(lparam)->message == WM_KEYDOWN &&
                            reinterpret_cast<const MSG*>(lparam)->wParam == VK_RETURN
                        ? DLGC_WANTALLKEYS
                        : 0);
        case WM_KEYDOWN:
            if (wparam == VK_F2 || wparam == VK_RETURN) {
                w->BeginEdit(w->CurrentRow(), w->column);
                return 0;
            }
            // Returning 0 keeps the arrows from the list view, which would scroll sideways. The
            // column stops at the first and the last one and does not wrap.
            if (wparam == VK_LEFT || wparam == VK_RIGHT) {
                w->column = std::clamp(w->column + (wparam == VK_LEFT ? -1 : 1), 0,
                                       static_cast<int>(kFitColumns) - 1);
                return 0;
            }
            if (wparam == 'V' && GetKeyState(VK_CONTROL) < 0) {
                w->Paste();
                return 0;
            }
            if (wparam == VK_DELETE) {
                w->RemoveRow();
                return 0;
            }
            break;
        case WM_CHAR:
            // Characters below 0x20 are control codes, such as the one Enter leaves behind, and go
            // on to the list view. Printable ones stop here, or the list view would also use them
            // to search for a row by its text.
            if (wparam >= 0x20 && GetKeyState(VK_CONTROL) >= 0) {
                const std::wstring typed(1, static_cast<wchar_t>(wparam));
                w->BeginEdit(w->CurrentRow(), w->column, &typed);
                return 0;
            }
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(grid, GridProc, 0);
            break;
    }
    return DefSubclassProc(grid, message, wparam, lparam);
}

// The name becomes the control's number through ControlId, and that number is how Item finds it
// and how FitProc recognises its messages. Controls are created in the order in which Tab visits
// them.
HWND AddControl(FitWindow& w, const wchar_t* kind, const char* name, const wchar_t* text,
                DWORD style, int x, int y, int width, int height, DWORD extended = 0) {
    HWND control =
        CreateWindowExW(extended, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                        w.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(name))),
                        GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(w.font), FALSE);
    return control;
}

// The columns take 64 + 4 × 86 = 408 of the grid's 432 pixels; the other 24 leave room for the
// border and a vertical scroll bar.
HWND AddGrid(FitWindow& w) {
    HWND grid = AddControl(w, WC_LISTVIEWW, "FitPoints", L"",
                           WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT | LVS_SINGLESEL |
                               LVS_SHOWSELALWAYS,
                           8, 26, 432, 336, WS_EX_CLIENTEDGE);
    SendMessageW(grid, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (std::size_t c = 0; c < kFitColumns; ++c) {
        std::wstring caption = Utf16(FitColumnCaption(static_cast<FitColumn>(c), w.language));
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
        // A list view keeps its first column left-aligned in any case; the coordinates are aligned
        // to the right.
        column.fmt = c == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
        column.cx = kColumnWidths[c];
        column.pszText = caption.data();
        column.iSubItem = static_cast<int>(c);
        SendMessageW(grid, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    SetWindowSubclass(grid, GridProc, 0, reinterpret_cast<DWORD_PTR>(&w));
    return grid;
}

LRESULT CALLBACK FitProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* w = WindowObject<FitWindow>(hwnd);
    switch (message) {
        case WM_NCCREATE:
            // The object's pointer arrives with this message, from the last argument of
            // CreateWindowExW; some messages come earlier, so the handlers below test `w`. The
            // message must still reach DefWindowProcW, whose answer lets the creation go on.
            KeepWindowObject(hwnd, lparam);
            break;
        case WM_NOTIFY: {
            // The form is also absent while a window is being remade: ShowFitWindow takes it out
            // before destroying the old window.
            if (w == nullptr || !w->form)
                break;
            const auto* header = reinterpret_cast<const NMHDR*>(lparam);
            if (header->idFrom != static_cast<UINT_PTR>(ControlId("FitPoints")))
                break;
            const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lparam);
            // A click beside the cells reports -1 and leaves the typing column alone.
            if (header->code == NM_CLICK && click->iSubItem >= 0)
                w->column = click->iSubItem;
            else if (header->code == NM_DBLCLK && click->iItem >= 0)
                w->BeginEdit(click->iItem, std::max(click->iSubItem, 0));
            else if (header->code == LVN_BEGINSCROLL)
                w->EndEdit(true);
            break;
        }
        case WM_COMMAND: {
            if (w == nullptr || !w->form)
                break;
            const int id = LOWORD(wparam);
            const int code = HIWORD(wparam);
            if (id == ControlId("FitModel") && code == CBN_SELCHANGE) {
                const auto chosen = SendMessageW(w->Item("FitModel"), CB_GETCURSEL, 0, 0);
                // The position in the list is cast straight to FitModel, so FitModelCaptions must
                // give its captions in the order of that type's values, starting from 0. No
                // selection (-1) counts as the first.
                w->form->SetModel(static_cast<FitModel>(chosen < 0 ? 0 : chosen));
                w->ShowState();
                return 0;
            }
            if (code != BN_CLICKED)
                break;
            if (id == ControlId("FitPaste"))
                w->Paste();
            else if (id == ControlId("FitRemoveRow"))
                w->RemoveRow();
            else if (id == ControlId("FitLoad"))
                w->Load();
            else if (id == ControlId("FitSave"))
                w->Save();
            else if (id == ControlId("FitApply") && w->form->State().fit)
                w->apply(*w->form->State().fit, w->form->State().summaryParts);
            else if (id == ControlId("FitClose"))
                ShowWindow(hwnd, SW_HIDE);
            return 0;
        }
        // The default handling would destroy the window; hiding it keeps the points for the next
        // time.
        case WM_CLOSE:
            ShowWindow(hwnd, SW_HIDE);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

// Returns the shown window. A call with the same owner, language and separator builds nothing: it
// replaces the callbacks, refreshes the result and brings the window forward.
HWND ShowFitWindow(HWND owner, char separator, ApplyFittedKey apply, FitWindowSeams seams,
                   Language language) {
    // One window at a time, kept while its owner lives; a new owner gets a new one. Another
    // language makes the window anew, with the points typed so far.
    static FitWindow* w = nullptr;
    RegisterWindowClass(kFitClass, FitProc);
    // Windows destroys an owned window along with its owner, so the remembered handle may be dead
    // and is checked before its owner is asked for.
    const bool sameOwner =
        w != nullptr && IsWindow(w->window) && GetWindow(w->window, GW_OWNER) == owner;
    if (!sameOwner || w->language != language) {
        std::unique_ptr<FitForm> kept;
        if (sameOwner) {
            // The form must be taken out before `delete w`, which would destroy it together with
            // the points.
            kept = std::move(w->form);
            kept->SetLanguage(language);
        }
        if (w != nullptr && IsWindow(w->window))
            DestroyWindow(w->window);
        const char keptSeparator = w != nullptr ? w->separator : separator;
        delete w;
        const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        w = new FitWindow;
        w->language = language;
        // A kept form still has its old separator, and this field must say so. If the language
        // changes and the separator goes from '.' to ',' in one call, '.' is stored here and the
        // comparison further down sees the difference and reads the table again.
        w->separator = kept ? keptSeparator : separator;
        w->form = kept ? std::move(kept) : std::make_unique<FitForm>(separator, language);
        w->font = reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0));
        // WM_GETFONT answers null when the owner uses the system font.
        if (w->font == nullptr)
            w->font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        RECT frame{0, 0, kWidth, kHeight};
        AdjustWindowRectEx(&frame, style, FALSE, 0);
        w->window =
            CreateWindowExW(0, kFitClass, w->Words(Phrase::FitTitle).c_str(), style, CW_USEDEFAULT,
                            CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                            owner, nullptr, GetModuleHandleW(nullptr), w);
        AddControl(*w, L"STATIC", "FitPointsLabel", w->Words(Phrase::FitNote).c_str(), 0, 8, 8, 432,
                   16);
        AddGrid(*w);
        AddControl(*w, L"BUTTON", "FitPaste", w->Words(Phrase::FitPaste).c_str(),
                   WS_TABSTOP | BS_PUSHBUTTON, 8, 370, 100, 26);
        AddControl(*w, L"BUTTON", "FitRemoveRow", w->Words(Phrase::FitRemoveRow).c_str(),
                   WS_TABSTOP | BS_PUSHBUTTON, 116, 370, 108, 26);
        AddControl(*w, L"BUTTON", "FitLoad", w->Words(Phrase::FitLoad).c_str(),
                   WS_TABSTOP | BS_PUSHBUTTON, 232, 370, 100, 26);
        AddControl(*w, L"BUTTON", "FitSave", w->Words(Phrase::FitSave).c_str(),
                   WS_TABSTOP | BS_PUSHBUTTON, 340, 370, 100, 26);
        HWND model = AddControl(*w, L"COMBOBOX", "FitModel", L"", WS_TABSTOP | CBS_DROPDOWNLIST,
                                448, 26, 344, 200);
        for (const std::string& caption : FitModelCaptions(language))
            SendMessageW(model, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf16(caption).c_str()));
        SendMessageW(model, CB_SETCURSEL, 0, 0);
        // Lines wrap at the box's edge: a problem is read whole, without scrolling sideways.
        AddControl(*w, L"EDIT", "FitResult", L"", WS_VSCROLL | ES_MULTILINE | ES_READONLY, 448, 56,
                   344, 340, WS_EX_CLIENTEDGE);
        AddControl(*w, L"BUTTON", "FitApply", w->Words(Phrase::FitApply).c_str(),
                   WS_TABSTOP | BS_PUSHBUTTON, 584, 406, 100, 26);
        AddControl(*w, L"BUTTON", "FitClose", w->Words(Phrase::CloseButton).c_str(),
                   WS_TABSTOP | BS_PUSHBUTTON, 692, 406, 100, 26);
        // Comes after all the controls, because it ends in ShowState, which looks up the result
        // box and the apply button by name.
        w->ShowRows();
    }
    if (w->separator != separator) {
        // New regional settings: the table is read again with the new separator.
        auto form = std::make_unique<FitForm>(separator, language);
        // The model and the cells' texts are all that is carried over; the state is worked out by
        // the new form from them.
        form->SetModel(w->form->Model());
        for (std::size_t row = 0; row < w->form->RowCount(); ++row)
            for (std::size_t c = 0; c < kFitColumns; ++c)
                form->SetCell(row, static_cast<FitColumn>(c), w->form->Row(row)[c]);
        w->form = std::move(form);
        w->separator = separator;
    }
    // Replaced on every call, so a window kept from before reports to the latest caller.
    w->apply = std::move(apply);
    w->seams = std::move(seams);
    w->ShowState();
    ShowWindow(w->window, SW_SHOW);
    SetForegroundWindow(w->window);
    return w->window;
}

}  // namespace tabtransform::win32

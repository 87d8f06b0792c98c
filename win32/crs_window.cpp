/*
 * Lets the user pick a source and a target coordinate system and hands the resulting move to the
 * caller through callbacks. Edits arrive as notifications in the window procedure, which passes
 * them to a CrsForm and then shows the form's new state; the form decides what is valid. A single
 * window object is kept in a static pointer, and closing, applying or dropping merely hides the
 * window, so its fields survive until the next call. Another owner or another set of systems makes
 * it start again.
 */
#include "win32/crs_window.h"

#include <commctrl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "files/win32_text.h"
#include "win32/control_ids.h"
#include "win32/window_class.h"
#include "win32/window_text.h"

namespace tabtransform::win32 {

namespace {

constexpr wchar_t kCrsClass[] = L"TCrsWindow";
// Width and height of the client area; the frame is added when the window is created.
constexpr int kWidth = 560;
constexpr int kHeight = 470;

// A multi-line edit box breaks lines at "\r\n" only.
std::wstring WindowsLines(const std::string& text) {
    std::wstring lines;
    for (const wchar_t c : Utf16(text)) {
        if (c == L'\n')
            lines += L'\r';
        lines += c;
    }
    return lines;
}

// The window's state, reached from the window procedure through the pointer given at creation. The
// owner, the systems and the font are borrowed and not freed here; the systems must outlive this
// object, because applying a choice uses them.
struct CrsWindow {
    HWND window = nullptr;
    HWND owner = nullptr;
    HFONT font = nullptr;
    CoordinateSystems* systems = nullptr;
    std::unique_ptr<CrsForm> form;
    CrsWindowActions actions;
    Language language = Language::Russian;
    // Entry i belongs to list row i, which holds because the list box is created without sorting
    // and both are filled together.
    std::vector<std::string> foundCodes;  // the codes of the search list's rows

    std::wstring Words(Phrase phrase) const {
        return Utf16(std::string(Wording(phrase, language)));
    }
    // An unknown name has the ID 0, so a misspelt one finds no control and raises no error.
    HWND Item(const char* name) const { return GetDlgItem(window, ControlId(name)); }
    void SetText(const char* name, const std::wstring& text) const {
        SetWindowTextW(Item(name), text.c_str());
    }

    // Sets the fixed texts only. What the user typed stays, and the texts that depend on the form
    // come from ShowState.
    void WordTexts() {
        SetWindowTextW(window, Words(Phrase::CrsTitle).c_str());
        SetText("CrsSourceLabel", Words(Phrase::CrsSource));
        SendMessageW(Item("CrsSourceEdit"), EM_SETCUEBANNER, TRUE,
                     reinterpret_cast<LPARAM>(Words(Phrase::CrsFromFiles).c_str()));
        SetText("CrsTargetLabel", Words(Phrase::CrsTarget));
        SetText("CrsSearchLabel", Words(Phrase::CrsFind));
        SetText("CrsUseAsSource", Words(Phrase::CrsUseAsSource));
        SetText("CrsUseAsTarget", Words(Phrase::CrsUseAsTarget));
        SetText("CrsAfterKey", Words(Phrase::CrsAfterKey));
        SetText("CrsAllowBallpark", Words(Phrase::CrsAllowBallpark));
        SetText("CrsOperationCaption", Words(Phrase::CrsOperation));
        SetText("CrsApply", Words(Phrase::FitApply));
        SetText("CrsDrop", Words(Phrase::CrsDrop));
        SetText("CrsClose", Words(Phrase::CloseButton));
    }

    // Copies the form's state to the controls. It has to follow a change of the fields or the
    // search, or the names, the message and the enabled buttons would be out of date.
    void ShowState() {
        const CrsForm::FormState& state = form->State();
        // A problem takes the place of the operation's description; a problem of the search is
        // added on a line of its own.
        std::string text = state.problem.empty() ? state.operation : state.problem;
        if (!state.searchProblem.empty())
            text += "\n" + state.searchProblem;
        SetText("CrsOperationLabel", WindowsLines(text));
        // A source field that is empty or holds only blanks and tabs means that the system is
        // taken from the files, so that wording replaces a system's name.
        const bool fromFiles =
            WindowText(Item("CrsSourceEdit")).find_first_not_of(" \t") == std::string::npos;
        SetText("CrsSourceName",
                fromFiles ? Words(Phrase::CrsFromFiles) : Utf16(state.sourceName));
        SetText("CrsTargetName", Utf16(state.targetName));
        EnableWindow(Item("CrsApply"), state.canApply);
        const bool found = !foundCodes.empty();
        EnableWindow(Item("CrsUseAsSource"), found);
        EnableWindow(Item("CrsUseAsTarget"), found);
    }

    // Refills the list from the search field. The old codes go together with the old rows, or a
    // row could yield the code of an earlier search.
    void Search() {
        HWND list = Item("CrsFoundList");
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        foundCodes.clear();
        for (const FoundSystem& found : form->Search(WindowText(Item("CrsSearchEdit")))) {
            SendMessageW(list, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(Utf16(found.code + "  " + found.name).c_str()));
            foundCodes.push_back(found.code);
        }
        // With the first row selected, the two use buttons work at once without a click in the
        // list.
        if (!foundCodes.empty())
            SendMessageW(list, LB_SETCURSEL, 0, 0);
        ShowState();
    }

    // The chosen row's code into a field; the field's change reaches the form as typing does.
    void UseFound(const char* field) {
        // The list answers -1 when no row is selected, so the sign is tested before the cast to an
        // unsigned index.
        const auto row = SendMessageW(Item("CrsFoundList"), LB_GETCURSEL, 0, 0);
        if (row < 0 || static_cast<std::size_t>(row) >= foundCodes.size())
            return;
        SetText(field, Utf16(foundCodes[static_cast<std::size_t>(row)]));
    }

    // Builds the move first and hides the window only when that succeeded. On a ConversionError
    // the window stays open with the reason in the operation box, and the callback does not run.
    void Apply() {
        const std::optional<SystemChoice> choice = form->Choice();
        if (!choice)
            return;
        std::shared_ptr<SystemMove> move;
        try {
            move = systems->MakeMove(choice->from, choice->to, choice->allowBallpark,
                                     std::string(Wording(Phrase::CrsAcceptBallpark, language)));
        } catch (const ConversionError& e) {
            SetText("CrsOperationLabel", WindowsLines(e.what()));
            return;
        }
        ShowWindow(window, SW_HIDE);
        if (actions.apply)
            actions.apply(std::move(move), *choice);
    }
};

// Windows destroys an owned window along with its owner, which leaves this object behind with a
// dead handle. The functions below therefore test IsWindow before using it.
CrsWindow* shown = nullptr;  // one window at a time, kept while its owner lives

// Creates one child whose control ID is looked up from its name. The parent window and the font
// must already be set in the object.
HWND AddControl(CrsWindow& w, const wchar_t* kind, const char* name, DWORD style, int x, int y,
                int width, int height, DWORD extended = 0) {
    HWND control =
        CreateWindowExW(extended, kind, L"", WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                        w.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(name))),
                        GetModuleHandleW(nullptr), nullptr);
    // A new control would otherwise draw with the system font.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(w.font), FALSE);
    return control;
}

void AddControls(CrsWindow& w) {
    // Pixel columns: the fields start at 144 and are 560 - 144 - 8 = 408 wide, and full-width rows
    // take 544, leaving a margin of 8 on both sides.
    constexpr int field = 144, fieldWidth = kWidth - field - 8, whole = kWidth - 16;
    AddControl(w, L"STATIC", "CrsSourceLabel", 0, 8, 11, field - 12, 16);
    AddControl(w, L"EDIT", "CrsSourceEdit", WS_TABSTOP | ES_AUTOHSCROLL, field, 8, fieldWidth, 22,
               WS_EX_CLIENTEDGE);
    AddControl(w, L"STATIC", "CrsSourceName", SS_ENDELLIPSIS, field, 33, fieldWidth, 16);
    AddControl(w, L"STATIC", "CrsTargetLabel", 0, 8, 59, field - 12, 16);
    AddControl(w, L"EDIT", "CrsTargetEdit", WS_TABSTOP | ES_AUTOHSCROLL, field, 56, fieldWidth,
               22, WS_EX_CLIENTEDGE);
    AddControl(w, L"STATIC", "CrsTargetName", SS_ENDELLIPSIS, field, 81, fieldWidth, 16);
    AddControl(w, L"STATIC", "CrsSearchLabel", 0, 8, 106, whole, 16);
    AddControl(w, L"EDIT", "CrsSearchEdit", WS_TABSTOP | ES_AUTOHSCROLL, 8, 124, whole, 22,
               WS_EX_CLIENTEDGE);
    AddControl(w, L"LISTBOX", "CrsFoundList",
               WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 8, 150, whole, 140,
               WS_EX_CLIENTEDGE);
    AddControl(w, L"BUTTON", "CrsUseAsSource", WS_TABSTOP | BS_PUSHBUTTON, 8, 296, 140, 26);
    AddControl(w, L"BUTTON", "CrsUseAsTarget", WS_TABSTOP | BS_PUSHBUTTON, 156, 296, 140, 26);
    HWND afterKey =
        AddControl(w, L"BUTTON", "CrsAfterKey", WS_TABSTOP | BS_AUTOCHECKBOX, 8, 330, whole, 20);
    // Setting the mark from code sends no click notification, so the form is not told here; its
    // own starting value has to agree with this one.
    SendMessageW(afterKey, BM_SETCHECK, BST_CHECKED, 0);
    AddControl(w, L"BUTTON", "CrsAllowBallpark", WS_TABSTOP | BS_AUTOCHECKBOX, 8, 352, whole, 20);
    AddControl(w, L"STATIC", "CrsOperationCaption", 0, 8, 382, field - 12, 16);
    // Lines wrap at the box's edge, and the text may be copied.
    AddControl(w, L"EDIT", "CrsOperationLabel", ES_MULTILINE | ES_READONLY, field, 380,
               fieldWidth, 48, WS_EX_CLIENTEDGE);
    AddControl(w, L"BUTTON", "CrsDrop", WS_TABSTOP | BS_PUSHBUTTON, 8, 436, 140, 26);
    // Counted from the right edge: this button spans 344 to 444 and the next one 452 to 552, which
    // leaves gaps of 8.
    AddControl(w, L"BUTTON", "CrsApply", WS_TABSTOP | BS_PUSHBUTTON, kWidth - 216, 436, 100, 26);
    AddControl(w, L"BUTTON", "CrsClose", WS_TABSTOP | BS_PUSHBUTTON, kWidth - 108, 436, 100, 26);
}

LRESULT CALLBACK CrsProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null until WM_NCCREATE has stored the pointer, since some messages arrive before that.
    auto* w = WindowObject<CrsWindow>(hwnd);
    switch (message) {
        case WM_NCCREATE:
            KeepWindowObject(hwnd, lparam);
            // Leaves the switch for DefWindowProcW, whose answer lets the creation go on.
            break;
        case WM_COMMAND: {
            if (w == nullptr || !w->form)
                break;
            const int id = LOWORD(wparam);
            const int code = HIWORD(wparam);
            // Changes of other edit boxes end here without effect, so writing the operation text
            // cannot start another round of updates.
            if (code == EN_CHANGE) {
                if (id == ControlId("CrsSourceEdit")) {
                    w->form->SetSource(WindowText(w->Item("CrsSourceEdit")));
                    w->ShowState();
                } else if (id == ControlId("CrsTargetEdit")) {
                    w->form->SetTarget(WindowText(w->Item("CrsTargetEdit")));
                    w->ShowState();
                } else if (id == ControlId("CrsSearchEdit")) {
                    // Searches again at every change of the text and refreshes the state itself.
                    w->Search();
                }
                return 0;
            }
            // Notification codes have a meaning only per kind of control, so the list is dealt
            // with before the codes are read as those of buttons.
            if (id == ControlId("CrsFoundList")) {
                if (code == LBN_DBLCLK)
                    w->UseFound("CrsTargetEdit");
                return 0;
            }
            if (code != BN_CLICKED)
                break;
            if (id == ControlId("CrsUseAsSource")) {
                w->UseFound("CrsSourceEdit");
            } else if (id == ControlId("CrsUseAsTarget")) {
                w->UseFound("CrsTargetEdit");
            } else if (id == ControlId("CrsAfterKey")) {
                // An automatic check box has already switched when its click arrives, so this
                // reads the new mark.
                w->form->SetAfterKey(SendMessageW(w->Item("CrsAfterKey"), BM_GETCHECK, 0, 0) ==
                                     BST_CHECKED);
            } else if (id == ControlId("CrsAllowBallpark")) {
                w->form->SetAllowBallpark(
                    SendMessageW(w->Item("CrsAllowBallpark"), BM_GETCHECK, 0, 0) == BST_CHECKED);
            } else if (id == ControlId("CrsApply")) {
                w->Apply();
            } else if (id == ControlId("CrsDrop")) {
                ShowWindow(hwnd, SW_HIDE);
                if (w->actions.drop)
                    w->actions.drop();
            } else if (id == ControlId("CrsClose")) {
                ShowWindow(hwnd, SW_HIDE);
            }
            return 0;
        }
        case WM_CLOSE:
            // Passing the message on would destroy the window; hiding it keeps the fields and the
            // form.
            ShowWindow(hwnd, SW_HIDE);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

HWND ShowCrsWindow(HWND owner, CoordinateSystems& systems, CrsWindowActions actions,
                   Language language) {
    RegisterWindowClass(kCrsClass, CrsProc);
    // The window is used again only if it still exists and belongs to the same owner and the same
    // systems object.
    const bool kept = shown != nullptr && IsWindow(shown->window) && shown->owner == owner &&
                      shown->systems == &systems;
    if (!kept) {
        // The window goes before its object, because the window procedure still reads the object
        // while the window is being destroyed.
        if (shown != nullptr && IsWindow(shown->window))
            DestroyWindow(shown->window);
        delete shown;
        shown = new CrsWindow;
        CrsWindow& w = *shown;
        w.owner = owner;
        w.systems = &systems;
        w.language = language;
        w.form = std::make_unique<CrsForm>(systems, language);
        // Takes over the owner's font. A null answer means the owner uses the system font, and the
        // stock GUI font serves instead.
        w.font = reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0));
        if (w.font == nullptr)
            w.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        RECT frame{0, 0, kWidth, kHeight};
        // Grows the client rectangle by the frame, making left and top negative, so the outer size
        // is a difference of edges.
        AdjustWindowRectEx(&frame, style, FALSE, 0);
        // The address of the object travels with the creation for WM_NCCREATE to store. The handle
        // is known only after the call returns, so the controls are added afterwards.
        w.window = CreateWindowExW(0, kCrsClass, L"", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                   frame.right - frame.left, frame.bottom - frame.top, owner,
                                   nullptr, GetModuleHandleW(nullptr), &w);
        AddControls(w);
        w.WordTexts();
        w.ShowState();
    }
    // Replaced at every call, so a window that was kept reports to the latest caller and not to
    // the first.
    shown->actions = std::move(actions);
    WordCrsWindow(owner, language);
    ShowWindow(shown->window, SW_SHOW);
    SetForegroundWindow(shown->window);
    // A window that was kept does not have its focus put back to the first field.
    if (!kept)
        SetFocus(shown->Item("CrsSourceEdit"));  // the fields in the order they are read
    return shown->window;
}

// Changes the language of the window if it exists and belongs to this owner; otherwise it does
// nothing, so it may be called before the window was ever shown.
void WordCrsWindow(HWND owner, Language language) {
    if (shown == nullptr || !IsWindow(shown->window) || shown->owner != owner)
        return;
    shown->language = language;
    // The form learns the language before ShowState reads its texts, which would otherwise be
    // shown in the old one.
    shown->form->SetLanguage(language);
    shown->WordTexts();
    shown->ShowState();
}

}  // namespace tabtransform::win32

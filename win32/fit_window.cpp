#include "win32/fit_window.h"

#include <commdlg.h>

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
constexpr int kWidth = 640;
constexpr int kHeight = 420;

struct FitWindow {
    HWND window = nullptr;
    HFONT font = nullptr;
    ApplyFittedKey apply;
    FitWindowSeams seams;
    std::unique_ptr<FitForm> form;
    Language language = Language::Russian;

    std::wstring Words(Phrase phrase) const { return Utf16(std::string(Wording(phrase, language))); }

    HWND Item(const char* name) const { return GetDlgItem(window, ControlId(name)); }

    // The table is the text box: every change reads it whole again.
    void Update() {
        const FitModel model = form->Model();
        form = std::make_unique<FitForm>(separator, language);
        form->SetModel(model);
        form->PasteRows(0, WindowText(Item("FitPoints")));
        SetWindowTextW(Item("FitResult"), Utf16(FitStateText(form->State(), language)).c_str());
        EnableWindow(Item("FitApply"), form->State().fit.has_value());
    }

    std::string ChoosePointsFile(bool save) {
        if (seams.choosePointsFile)
            return seams.choosePointsFile(save);
        std::wstring buffer(MAX_PATH * 4, L'\0');
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = window;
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
            FitForm loaded(separator);
            loaded.Load(path);
            std::string text;
            for (std::size_t i = 0; i < loaded.RowCount(); ++i) {
                const FitRow& row = loaded.Row(i);
                text +=
                    row[0] + "\t" + row[1] + "\t" + row[2] + "\t" + row[3] + "\t" + row[4] + "\r\n";
            }
            // A multi-line text box reports no change for a text set as a whole.
            SetWindowTextW(Item("FitPoints"), Utf16(text).c_str());
            Update();
        } catch (const PointsFileError& e) {
            Fail(path + ": " + e.what());
        }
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

    char separator = '.';
};

HWND AddControl(FitWindow& w, const wchar_t* kind, const char* name, const wchar_t* text,
                DWORD style, int x, int y, int width, int height, DWORD extended = 0) {
    HWND control =
        CreateWindowExW(extended, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                        w.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(name))),
                        GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(w.font), FALSE);
    return control;
}

LRESULT CALLBACK FitProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* w = WindowObject<FitWindow>(hwnd);
    switch (message) {
        case WM_NCCREATE:
            KeepWindowObject(hwnd, lparam);
            break;
        case WM_COMMAND: {
            if (w == nullptr || !w->form)
                break;
            const int id = LOWORD(wparam);
            const int code = HIWORD(wparam);
            if (id == ControlId("FitPoints") && code == EN_CHANGE) {
                w->Update();
                return 0;
            }
            if (id == ControlId("FitModel") && code == CBN_SELCHANGE) {
                const auto chosen = SendMessageW(w->Item("FitModel"), CB_GETCURSEL, 0, 0);
                w->form->SetModel(static_cast<FitModel>(chosen < 0 ? 0 : chosen));
                w->Update();
                return 0;
            }
            if (code != BN_CLICKED)
                break;
            if (id == ControlId("FitLoad"))
                w->Load();
            else if (id == ControlId("FitSave"))
                w->Save();
            else if (id == ControlId("FitApply") && w->form->State().fit)
                w->apply(w->form->State().fit->key, w->form->State().summaryParts);
            else if (id == ControlId("FitClose"))
                ShowWindow(hwnd, SW_HIDE);
            return 0;
        }
        case WM_CLOSE:
            ShowWindow(hwnd, SW_HIDE);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

HWND ShowFitWindow(HWND owner, char separator, ApplyFittedKey apply, FitWindowSeams seams,
                   Language language) {
    // One window at a time, kept while its owner lives; a new owner gets a new one.
    static FitWindow* w = nullptr;
    RegisterWindowClass(kFitClass, FitProc);
    if (w == nullptr || !IsWindow(w->window) || GetWindow(w->window, GW_OWNER) != owner ||
        w->language != language) {
        if (w != nullptr && IsWindow(w->window))
            DestroyWindow(w->window);
        delete w;
        w = new FitWindow;
        w->language = language;
        w->font = reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0));
        if (w->font == nullptr)
            w->font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        RECT frame{0, 0, kWidth, kHeight};
        AdjustWindowRectEx(&frame, style, FALSE, 0);
        w->window =
            CreateWindowExW(0, kFitClass, w->Words(Phrase::FitTitle).c_str(), style, CW_USEDEFAULT,
                            CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                            owner, nullptr, GetModuleHandleW(nullptr), w);
        AddControl(*w, L"STATIC", "FitPointsLabel", w->Words(Phrase::FitNote).c_str(), 0, 8, 8,
                   400, 16);
        AddControl(*w, L"EDIT", "FitPoints", L"",
                   WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                       ES_AUTOHSCROLL | ES_WANTRETURN,
                   8, 26, 300, 340, WS_EX_CLIENTEDGE);
        HWND model = AddControl(*w, L"COMBOBOX", "FitModel", L"", WS_TABSTOP | CBS_DROPDOWNLIST,
                                320, 26, 312, 200);
        for (const std::string& caption : FitModelCaptions(language))
            SendMessageW(model, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf16(caption).c_str()));
        SendMessageW(model, CB_SETCURSEL, 0, 0);
        AddControl(*w, L"EDIT", "FitResult", L"",
                   WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL, 320, 56,
                   312, 310, WS_EX_CLIENTEDGE);
        AddControl(*w, L"BUTTON", "FitLoad", w->Words(Phrase::FitLoad).c_str(), WS_TABSTOP | BS_PUSHBUTTON, 8, 378, 100,
                   26);
        AddControl(*w, L"BUTTON", "FitSave", w->Words(Phrase::FitSave).c_str(), WS_TABSTOP | BS_PUSHBUTTON, 116, 378,
                   100, 26);
        AddControl(*w, L"BUTTON", "FitApply", w->Words(Phrase::FitApply).c_str(), WS_TABSTOP | BS_PUSHBUTTON, 424, 378,
                   100, 26);
        AddControl(*w, L"BUTTON", "FitClose", w->Words(Phrase::CloseButton).c_str(), WS_TABSTOP | BS_PUSHBUTTON, 532, 378, 100,
                   26);
        w->form = std::make_unique<FitForm>(separator, language);
    }
    w->separator = separator;
    w->apply = std::move(apply);
    w->seams = std::move(seams);
    w->Update();
    ShowWindow(w->window, SW_SHOW);
    SetForegroundWindow(w->window);
    return w->window;
}

}  // namespace tabtransform::win32

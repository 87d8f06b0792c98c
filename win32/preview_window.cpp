/*
 * Shows a preview plan in a modal window and returns whether the user chose to convert.
 * ShowPreviewWindow keeps a PreviewWindow on its stack, gives its address to the new window, and
 * runs a message loop until Finish sets `done`. The window procedure turns button clicks, Esc and
 * the close box into Finish, while the picture child reaches the same object through its parent
 * and paints with PaintPreview. Painting goes through a GdiPlusPainter into an off-screen bitmap
 * that is then copied to the screen. The plan is held by pointer, so it must outlive the call.
 */
#include "win32/preview_window.h"

#include <gdiplus.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/utf8.h"
#include "preview/preview_svg.h"
#include "files/win32_text.h"
#include "core/errors.h"
#include "win32/control_ids.h"
#include "win32/window_class.h"

namespace tabtransform::win32 {

namespace {

constexpr wchar_t kPreviewClass[] = L"TPreviewWindow";
constexpr wchar_t kPictureClass[] = L"TPreviewPicture";
constexpr UINT kShown = WM_APP + 1;  // posted once the window is on screen
constexpr int kMargin = 8;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 26;
constexpr int kNoteLineHeight = 15;
// Caps the note at 6 * 15 = 90 pixels, so that a long one cannot take the picture's room.
constexpr int kNoteMostLines = 6;

// GDI+ started for the lifetime of the object; starts nest.
class GdiPlusSession {
  public:
    GdiPlusSession() {
        Gdiplus::GdiplusStartupInput input;
        // If this throws, the destructor does not run, so a shutdown is paired only with a start
        // that worked.
        if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok)
            throw ConversionError("Cannot draw the preview: GDI+ did not start");
    }
    ~GdiPlusSession() { Gdiplus::GdiplusShutdown(token_); }
    // A copy would shut the same token down twice.
    GdiPlusSession(const GdiPlusSession&) = delete;
    GdiPlusSession& operator=(const GdiPlusSession&) = delete;

  private:
    ULONG_PTR token_ = 0;
};

Gdiplus::Color Colour(Rgb c, double opacity = 1) {
    // The clamp keeps the product within a BYTE, and the added half rounds to nearest: an opacity
    // of 0.25 gives 63.75 + 0.5, cut to 64, and 1 gives 255.
    const auto alpha = static_cast<BYTE>(std::clamp(opacity, 0.0, 1.0) * 255 + 0.5);
    return Gdiplus::Color(alpha, c.r, c.g, c.b);
}

// Paints the shapes with GDI+ in the canvas's own pixels; the caller sets the transformation
// that fits the canvas to the screen.
class GdiPlusPainter : public PreviewPainter {
  public:
    // The first sans-serif face the system has; without any, the text is left out.
    explicit GdiPlusPainter(Gdiplus::Graphics& graphics) : g_(graphics) {
        for (const wchar_t* face : {L"Segoe UI", L"Tahoma", L"Arial", L"Microsoft Sans Serif",
                                    L"Liberation Sans", L"DejaVu Sans"}) {
            family_ = std::make_unique<Gdiplus::FontFamily>(face);
            if (family_->IsAvailable())
                return;
        }
        // GDI+ owns the generic family it returns, so the painter keeps a clone that its
        // unique_ptr may delete. A null result makes Text draw nothing.
        const Gdiplus::FontFamily* generic = Gdiplus::FontFamily::GenericSansSerif();
        family_.reset(generic != nullptr && generic->IsAvailable() ? generic->Clone() : nullptr);
    }

    // Drawing straight to a device context needs no opening or closing step.
    void Begin(std::string_view, int, std::string_view) override {}
    void End() override {}

    void Line(PixelPoint from, PixelPoint to, const Ink& ink) override {
        if (!ink.stroke)
            return;
        // The width is in canvas units, so the caller's scaling thickens or thins the line along
        // with the picture.
        Gdiplus::Pen pen(Colour(*ink.stroke), static_cast<Gdiplus::REAL>(ink.strokeWidth));
        g_.DrawLine(&pen, Point(from), Point(to));
    }
    void Rectangle(PixelPoint corner, double width, double height, const Ink& ink) override {
        const Gdiplus::RectF area(Real(corner.x), Real(corner.y), Real(width), Real(height));
        // The fill goes first: the outline straddles the edge, and a later fill would cover its
        // inner half. The opacity applies to the fill alone; the outline is opaque.
        if (ink.fill) {
            Gdiplus::SolidBrush brush(Colour(*ink.fill, ink.fillOpacity));
            g_.FillRectangle(&brush, area);
        }
        if (ink.stroke) {
            Gdiplus::Pen pen(Colour(*ink.stroke), Real(ink.strokeWidth));
            g_.DrawRectangle(&pen, area);
        }
    }
    void Polygon(const std::vector<PixelPoint>& corners, const Ink& ink, std::string_view,
                 int) override {
        std::vector<Gdiplus::PointF> points;
        for (const PixelPoint& corner : corners)
            points.push_back(Point(corner));
        const auto count = static_cast<INT>(points.size());
        // An area needs three corners and an outline two; with fewer, that part is skipped.
        if (ink.fill && count >= 3) {
            Gdiplus::SolidBrush brush(Colour(*ink.fill, ink.fillOpacity));
            g_.FillPolygon(&brush, points.data(), count);
        }
        if (ink.stroke && count >= 2) {
            Gdiplus::Pen pen(Colour(*ink.stroke), Real(ink.strokeWidth));
            // Round joins keep sharp corners from growing long spikes beyond the shape.
            pen.SetLineJoin(Gdiplus::LineJoinRound);
            g_.DrawPolygon(&pen, points.data(), count);
        }
    }
    void Circle(PixelPoint centre, double radius, const Ink& ink, std::string_view) override {
        // GDI+ takes an ellipse by its bounding box: centre (50, 40) with radius 3 becomes a 6 x 6
        // box at (47, 37).
        const Gdiplus::RectF box(Real(centre.x - radius), Real(centre.y - radius), Real(2 * radius),
                                 Real(2 * radius));
        if (ink.fill) {
            Gdiplus::SolidBrush brush(Colour(*ink.fill, ink.fillOpacity));
            g_.FillEllipse(&brush, box);
        }
        if (ink.stroke) {
            Gdiplus::Pen pen(Colour(*ink.stroke), Real(ink.strokeWidth));
            g_.DrawEllipse(&pen, box);
        }
    }
    void Text(PixelPoint at, std::string_view text, Anchor anchor, bool bold,
              std::string_view) override {
        if (!family_)
            return;
        const INT style = bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular;
        const Gdiplus::Font font(family_.get(), 12, style, Gdiplus::UnitPixel);
        // The text is placed by its top; the canvas gives its baseline.
        const double ascent = 12.0 * family_->GetCellAscent(style) / family_->GetEmHeight(style);
        Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoClip);
        // The alignment is relative to the x of the point: the text starts there, is centred on
        // it, or ends there.
        format.SetAlignment(anchor == Anchor::Start    ? Gdiplus::StringAlignmentNear
                            : anchor == Anchor::Middle ? Gdiplus::StringAlignmentCenter
                                                       : Gdiplus::StringAlignmentFar);
        const std::wstring wide = Utf16(WellFormedUtf8(text));
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, 0x22, 0x22, 0x22));
        // With a cell ascent of 1800 in an em of 2000 design units, `ascent` is 10.8, so a
        // baseline at y = 100 puts the top at 89.2.
        g_.DrawString(wide.c_str(), static_cast<INT>(wide.size()), &font,
                      Gdiplus::PointF(Real(at.x), Real(at.y - ascent)), &format, &brush);
    }

  private:
    static Gdiplus::REAL Real(double value) { return static_cast<Gdiplus::REAL>(value); }
    static Gdiplus::PointF Point(PixelPoint p) { return Gdiplus::PointF(Real(p.x), Real(p.y)); }

    // Borrowed: the Graphics must outlive the painter.
    Gdiplus::Graphics& g_;
    std::unique_ptr<Gdiplus::FontFamily> family_;
};

// The state that ShowPreviewWindow shares with both window procedures. `window` stays null until
// CreateWindowExW has returned, which tells WM_SIZE that there is nothing to lay out yet. The font
// is the owner's or a stock one, so it is not deleted here.
struct PreviewWindow {
    const PreviewPlan* plan = nullptr;
    std::string note;
    std::function<void(HWND)> shown;
    HWND window = nullptr;
    HFONT font = nullptr;
    bool done = false;
    bool convert = false;

    HWND Item(const char* name) const { return GetDlgItem(window, ControlId(name)); }

    // Only records the answer; ShowPreviewWindow destroys the window once its loop has seen
    // `done`.
    void Finish(bool toConvert) {
        convert = toConvert;
        done = true;
        // GetMessageW sleeps until something is queued, so without this a Finish reached through a
        // sent message could go unnoticed.
        PostMessageW(window, WM_NULL, 0, 0);  // wakes the wait
    }

    // The picture above, the note under it, the buttons at the bottom right.
    void LayOut() {
        RECT client;
        GetClientRect(window, &client);
        const int width = client.right, height = client.bottom;
        const int buttonTop = height - kMargin - kButtonHeight;
        MoveWindow(Item("PreviewClose"), width - kMargin - kButtonWidth, buttonTop, kButtonWidth,
                   kButtonHeight, TRUE);
        // At a client width of 480 the close button starts at 362 and this one at 480 - 236 = 244,
        // which leaves a margin of 8 between them.
        MoveWindow(Item("PreviewConvert"), width - 2 * (kMargin + kButtonWidth), buttonTop,
                   kButtonWidth, kButtonHeight, TRUE);
        int pictureBottom = buttonTop - kMargin;
        if (!note.empty()) {
            // Lines are counted by their breaks: two breaks make three lines, 45 pixels, and the
            // picture gives up 53 with the margin.
            const int lines = std::min<int>(
                kNoteMostLines, 1 + static_cast<int>(std::count(note.begin(), note.end(), '\n')));
            const int noteHeight = lines * kNoteLineHeight;
            pictureBottom -= noteHeight + kMargin;
            MoveWindow(Item("PreviewNote"), kMargin, pictureBottom + kMargin, width - 2 * kMargin,
                       noteHeight, TRUE);
        }
        MoveWindow(Item("PreviewPicture"), 0, 0, width, std::max(pictureBottom, 1), TRUE);
    }
};

LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the painting covers every pixel
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint marks the area as painted, so it is called even with no plan to draw;
            // otherwise WM_PAINT would keep coming.
            HDC dc = BeginPaint(hwnd, &paint);
            RECT area;
            GetClientRect(hwnd, &area);
            const auto* w = WindowObject<PreviewWindow>(GetParent(hwnd));
            if (w != nullptr && w->plan != nullptr)
                PaintPreview(dc, area, *w->plan);
            EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_SIZE:
            // A new size changes the scale of the whole picture, so all of it is repainted, not
            // just the strip uncovered.
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK PreviewProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null until WM_NCCREATE has stored the object, so each case that uses it tests it first.
    auto* w = WindowObject<PreviewWindow>(hwnd);
    switch (message) {
        case WM_NCCREATE:
            KeepWindowObject(hwnd, lparam);
            // Goes on to DefWindowProcW: returning 0 for this message would cancel the creation.
            break;
        case WM_COMMAND: {
            if (w == nullptr)
                break;
            const int id = LOWORD(wparam);
            if (id == ControlId("PreviewConvert") && HIWORD(wparam) == BN_CLICKED) {
                w->Finish(true);
                return 0;
            }
            // "Закрыть", Esc (IDCANCEL) and Enter on no other button (IDOK).
            if (id == ControlId("PreviewClose") || id == IDCANCEL || id == IDOK) {
                w->Finish(false);
                return 0;
            }
            break;
        }
        case WM_SIZE:
            // During creation there are no controls to place; ShowPreviewWindow calls LayOut
            // itself once they exist.
            if (w != nullptr && w->window != nullptr)
                w->LayOut();
            return 0;
        case WM_GETMINMAXINFO: {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
            limits->ptMinTrackSize.x = 480;
            limits->ptMinTrackSize.y = 400;
            return 0;
        }
        // Not passed to DefWindowProcW, which would destroy the window while ShowPreviewWindow
        // still uses it.
        case WM_CLOSE:
            if (w != nullptr)
                w->Finish(false);
            return 0;
        case kShown:
            if (w != nullptr && w->shown)
                w->shown(hwnd);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND AddControl(const PreviewWindow& w, const wchar_t* kind, const char* name, const wchar_t* text,
                DWORD style) {
    // The 10 x 10 size is provisional, as LayOut places the control. For a child window the menu
    // argument carries the control ID, by which Item finds it again.
    HWND control =
        CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, w.window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(name))),
                        GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(w.font), FALSE);
    return control;
}

}  // namespace

void PaintPreview(HDC dc, const RECT& area, const PreviewPlan& plan) {
    // Declared ahead of the Graphics and the painter, so that it ends after them: GDI+ objects
    // must be gone before the shutdown.
    const GdiPlusSession gdiPlus;  // one more start of a started GDI+ costs next to nothing
    // At least one pixel each way, so that an empty area still gives a bitmap and a scale above
    // zero.
    const int width = std::max<int>(area.right - area.left, 1);
    const int height = std::max<int>(area.bottom - area.top, 1);
    // Painted off screen first, so that a resize does not flicker.
    HDC memory = CreateCompatibleDC(dc);
    // Made to match `dc`, not `memory`: a new memory context holds a monochrome bitmap, and a
    // match to that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    {
        // The block ends the Graphics, and with it any drawing still pending, before the bitmap is
        // copied and released.
        Gdiplus::Graphics g(memory);
        g.Clear(Gdiplus::Color(255, 255, 255, 255));
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        // As large as fits, in the canvas's proportions, in the middle.
        const double scale = std::min(static_cast<double>(width) / kPreviewWidth,
                                      static_cast<double>(height) / kPreviewHeight);
        // Each call is applied ahead of the earlier ones, so points are scaled first and then
        // shifted by unscaled pixels. In an area twice the canvas's width and 1.5 times its height
        // the scale is 1.5, and a quarter of the canvas's width is left on each side.
        g.TranslateTransform(static_cast<Gdiplus::REAL>((width - kPreviewWidth * scale) / 2),
                             static_cast<Gdiplus::REAL>((height - kPreviewHeight * scale) / 2));
        g.ScaleTransform(static_cast<Gdiplus::REAL>(scale), static_cast<Gdiplus::REAL>(scale));
        GdiPlusPainter painter(g);
        plan.Draw(painter);
    }
    BitBlt(dc, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a context.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

bool ShowPreviewWindow(HWND owner, const PreviewPlan& plan, const std::string& note,
                       const std::function<void(HWND preview)>& shown) {
    // Held as long as the window, so the session in each PaintPreview only nests inside this one.
    GdiPlusSession gdiPlus;
    RegisterWindowClass(kPreviewClass, PreviewProc);
    RegisterWindowClass(kPictureClass, PictureProc, true);
    PreviewWindow w;
    w.plan = &plan;
    w.note = note;
    w.shown = shown;
    // The answer is null when the owner uses the system font.
    w.font = reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0));
    if (w.font == nullptr)
        w.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

    // The picture at its own size where the screen has room, else as much as fits.
    RECT work{0, 0, 1024, 768};
    // If the call fails, the 1024 x 768 set above stands.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const DWORD style = WS_OVERLAPPEDWINDOW;
    // Without a note this is 42, just what LayOut keeps below the picture, so the picture opens at
    // kPreviewHeight where the screen allows.
    const int band = 2 * kMargin + kButtonHeight + (note.empty() ? 0 : 3 * kNoteLineHeight);
    RECT frame{0, 0, kPreviewWidth, kPreviewHeight + band};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int frameWidth = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int frameHeight = std::min<int>(frame.bottom - frame.top, work.bottom - work.top);
    w.window = CreateWindowExW(0, kPreviewClass,
                               Utf16(Wording(Phrase::PreviewTitle, plan.language)).c_str(), style,
                               work.left + (work.right - work.left - frameWidth) / 2,
                               work.top + (work.bottom - work.top - frameHeight) / 2, frameWidth,
                               frameHeight, owner, nullptr, GetModuleHandleW(nullptr), &w);
    if (w.window == nullptr)
        throw ConversionError("Cannot show the preview: " + SystemMessage(GetLastError()));
    AddControl(w, kPictureClass, "PreviewPicture", L"", 0);
    AddControl(w, L"STATIC", "PreviewNote", Utf16(note).c_str(), SS_LEFT | SS_NOPREFIX);
    ShowWindow(w.Item("PreviewNote"), note.empty() ? SW_HIDE : SW_SHOW);
    // Tab follows the order of creation, so this button comes before the close button.
    AddControl(w, L"BUTTON", "PreviewConvert",
               Utf16(Wording(Phrase::PreviewConvert, plan.language)).c_str(),
               WS_TABSTOP | BS_PUSHBUTTON);
    HWND close = AddControl(w, L"BUTTON", "PreviewClose",
                            Utf16(Wording(Phrase::CloseButton, plan.language)).c_str(),
                            WS_TABSTOP | BS_DEFPUSHBUTTON);
    // Needed here because any WM_SIZE during creation was ignored.
    w.LayOut();

    // Modal to the owner: the owner takes no input until the preview is ended.
    EnableWindow(owner, FALSE);
    ShowWindow(w.window, SW_SHOW);
    UpdateWindow(w.window);
    SetFocus(close);
    if (w.shown)
        PostMessageW(w.window, kShown, 0, 0);
    MSG message;
    while (!w.done) {
        // 0 means WM_QUIT and -1 an error. Both leave the loop with `convert` still false, so
        // neither starts a conversion.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0)  // the program is ending: the loop above must see it too
                PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // Handles Tab, Enter and Esc as in a dialog; Esc reaches PreviewProc as IDCANCEL.
        if (!IsDialogMessageW(w.window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Enabled before the preview is destroyed: with the owner still disabled, Windows would
    // activate some other window.
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
    DestroyWindow(w.window);
    return w.convert;
}

}  // namespace tabtransform::win32

#pragma once

// "Просмотр…" on Windows: a window of its own, over its owner and modal to it, that paints the
// preview picture (PreviewPlan::Draw, with GDI+: smoothed edges, the faint fills see-through)
// as large as fits in its own proportions, whatever the window's size, the note under it (when
// there is one), and two buttons: "Преобразовать" ends it with true, so that the caller converts
// the files shown; "Закрыть" (the default button), Esc or the close box end it with false.
// Controls by name (control_ids.h): PreviewPicture, PreviewNote, PreviewConvert, PreviewClose.

#include <windows.h>

#include <functional>
#include <string>

#include "form/preview_action.h"

namespace tabtransform::win32 {

// Shows the window and waits until it is ended. `shown`, when given, is called with the window
// once it is on screen, from inside the wait: a test looks at it and clicks a button there.
bool ShowPreviewWindow(HWND owner, const PreviewPlan& plan, const std::string& note,
                       const std::function<void(HWND preview)>& shown = {});

// Paints the picture of `plan` into `area` of `dc`: on white, as large as fits in its own
// proportions, in the middle. What the window's picture paints on every WM_PAINT.
void PaintPreview(HDC dc, const RECT& area, const PreviewPlan& plan);

}  // namespace tabtransform::win32

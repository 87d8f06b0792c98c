#pragma once

// "Ключ" → "Системы координат…" on Windows: a window of its own over CrsForm, worked as the Qt
// dialog is. The source system is typed (a code such as "EPSG:28407", a PROJ string) or left
// empty for each file's own; so is the target. The words typed into the search list the systems
// of PROJ's database whose names hold them (or whose code they are); "В исходную" and
// "В целевую" (or a double click, into the target) put the chosen one's code into a field. The
// names of the systems read, the operation between them and its accuracy follow every change.
// "Применить" makes the move and hands it with the choice to the main window and hides the
// window; a move that cannot be made leaves the window open with the reason. "Без переноса"
// drops a move applied before; "Закрыть" hides the window. Controls by name (control_ids.h):
// CrsSourceLabel, CrsSourceEdit, CrsSourceName, CrsTargetLabel, CrsTargetEdit, CrsTargetName,
// CrsSearchLabel, CrsSearchEdit, CrsFoundList, CrsUseAsSource, CrsUseAsTarget, CrsAfterKey,
// CrsAllowBallpark, CrsOperationCaption, CrsOperationLabel, CrsApply, CrsDrop, CrsClose.

#include <windows.h>

#include <functional>
#include <memory>

#include "form/catalogue.h"
#include "form/system_choice.h"

namespace tabtransform::win32 {

struct CrsWindowActions {
    std::function<void(std::shared_ptr<SystemMove> move, const SystemChoice& choice)> apply;
    std::function<void()> drop;
};

// Shows the window (made on first use for `owner` and `systems`, then kept with what was typed
// into it), in front of `owner`, in `language`; returns it. The window's class is "TCrsWindow".
HWND ShowCrsWindow(HWND owner, CoordinateSystems& systems, CrsWindowActions actions,
                   Language language);

// Words the window shown for `owner`, if there is one, in `language`, at once.
void WordCrsWindow(HWND owner, Language language);

}  // namespace tabtransform::win32

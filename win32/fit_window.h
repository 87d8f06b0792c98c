#pragma once

// "Ключ по общим точкам…" on Windows: a window of its own over FitForm, worked as the Qt dialog
// is. The common points stand in a grid of rows (name, X, Y, X′, Y′): F2, Enter, a double click
// or a printable key types into a cell, Enter and Tab keep the text and go on, Escape drops it;
// "Вставить" (or Ctrl+V) writes rows copied from a spreadsheet from the current row on,
// "Удалить строку" (or Delete) removes the selected one. The model is chosen from a list; the
// key, its residuals and the flagged point follow every change, as FitStateText words them.
// "Загрузить…" and "Сохранить…" read and write a points file, "Применить" hands the fitted key to
// the main window, "Закрыть" hides the window. Controls by name (control_ids.h): FitPoints (the
// grid), FitCellEdit (the text box over a cell being typed into, a child of the grid), FitPaste,
// FitRemoveRow, FitModel, FitResult, FitLoad, FitSave, FitApply, FitClose.

#include <windows.h>

#include <functional>
#include <string>

#include "core/fit.h"
#include "form/catalogue.h"
#include "form/fit_form.h"

namespace tabtransform::win32 {

struct FitWindowSeams {
    // Where "Загрузить…" and "Сохранить…" read and write; empty for a cancelled dialog.
    std::function<std::string(bool save)> choosePointsFile;
};

// The fit and what its line in the main window is made of, worded there in the window's language.
using ApplyFittedKey = std::function<void(const FitResult& fit, const FitSummary& summary)>;

// Shows the window (made on first use, then kept; made anew in another language, with the points
// typed so far), in front of `owner`, in `language`; returns it.
HWND ShowFitWindow(HWND owner, char separator, ApplyFittedKey apply, FitWindowSeams seams = {},
                   Language language = Language::Russian);

}  // namespace tabtransform::win32

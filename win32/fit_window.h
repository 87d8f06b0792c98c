#pragma once

// "Ключ по общим точкам…" on Windows: a window of its own over FitForm. The common points are
// typed or pasted as text, one point a line (name, X, Y, X′, Y′, parted by tabs, ';' or blanks,
// as a spreadsheet copies them); the model is chosen from a list; the key, its residuals and the
// flagged point follow every change, as FitStateText words them. "Загрузить…" and "Сохранить…"
// read and write a points file, "Применить" hands the fitted key to the main window, "Закрыть"
// hides the window. Controls by name (control_ids.h): FitPoints, FitModel, FitResult, FitLoad,
// FitSave, FitApply, FitClose.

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

// The key and what its line in the main window is made of, worded there in the window's language.
using ApplyFittedKey = std::function<void(const AffineKey& key, const FitSummary& summary)>;

// Shows the window (made on first use, then kept; made anew in another language), in front of
// `owner`, in `language`; returns it.
HWND ShowFitWindow(HWND owner, char separator, ApplyFittedKey apply, FitWindowSeams seams = {},
                   Language language = Language::Russian);

}  // namespace tabtransform::win32

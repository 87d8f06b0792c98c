#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fit.h"
#include "form/catalogue.h"

namespace tabtransform {

// What the dialog "Ключ по общим точкам…" does, without any window: a table of common points
// that the user types, pastes, loads and saves, the model, and the key with its residuals worked
// out again after every change. The view shows State() after each call; all texts are UTF-8,
// numbers shown with the decimal separator given.
//
//   FitForm form('.');
//   form.PasteRows(0, "A\t0\t0\t1000\t2000\nB\t100\t0\t1000\t2100\n");
//   form.State().rotation == "90", form.State().summary ==
//       "по общим точкам: жёсткая, N = 2, СКО = 0"
//   form.SetCell(1, FitColumn::ReducedY, "21x0") -> State().problem ==
//       "Строка 2, Y′: «21x0» — не число"; no key

enum class FitColumn : std::size_t { Name, X, Y, ReducedX, ReducedY };
inline constexpr std::size_t kFitColumns = 5;

// The column captions, in the order of FitColumn.
inline constexpr std::array<const char*, kFitColumns> kFitColumnCaptions = {"Имя", "X", "Y", "X′",
                                                                            "Y′"};

// The models as the dialog offers them, in the order of FitModel.
//   "Жёсткая (поворот и сдвиг)", "Подобие (поворот, масштаб и сдвиг)",
//   "Аффинная (шесть коэффициентов)"
const std::vector<std::string>& FitModelCaptions(Language language = Language::Russian);
// Short: "жёсткая", "подобие", "аффинная"; in English "rigid", "similarity", "affine".
std::string FitModelShortName(FitModel model, Language language = Language::Russian);
// The column captions in `language`: "Имя" becomes "Name", the coordinates stay.
std::string FitColumnCaption(FitColumn column, Language language);

// What the one line naming a fitted key is made of, so that it can be worded in either language:
//   FitSummaryText({FitModel::Similarity, 8, "0.0037"}, Language::Russian)
//     -> "по общим точкам: подобие, N = 8, СКО = 0.0037"
//   the same in English -> "from common points: similarity, N = 8, RMS = 0.0037"
struct FitSummary {
    FitModel model = FitModel::Rigid;
    std::size_t points = 0;
    std::string rms;
};
std::string FitSummaryText(const FitSummary& summary, Language language);

using FitRow = std::array<std::string, kFitColumns>;

struct FitResidualRow {
    std::size_t row = 0;  // the table row (from 0)
    std::string name, dx, dy, length;
    bool flagged = false;
};

struct FitState {
    // Why there is no key, naming the row and column where there is one; empty with a key.
    std::string problem;
    std::optional<FitResult> fit;
    std::vector<CommonPoint> points;  // the rows used, in table order
    // The key: a..f, then rotation (decimal degrees) and its D° M′ S″, scale, RMS, sigma0; empty
    // where the model has none or there is no key.
    std::array<std::string, 6> coefficients;
    std::string rotation, rotationDms, scale, rms, sigma0;
    std::vector<FitResidualRow> residuals;  // largest first
    // One line for the main window: "по общим точкам: подобие, N = 8, СКО = 0.0037".
    std::string summary;
    FitSummary summaryParts;  // what `summary` is made of, with a key
};

// The state as plain text, for a view that shows it in a text box: the problem, or the key's
// coefficients, rotation, scale, RMS and sigma0, then the residuals largest first, the flagged
// point marked "> 3σ₀"; lines end in CR LF, columns are parted by tabs:
//   X′ = 0·X + -1·Y + 1000
//   Y′ = 1·X + 0·Y + 2000
//   Поворот: 90 (90° 0′ 0″)
//   СКО: 0
//
//   Имя	dX′	dY′	Длина
//   A	0	0	0
std::string FitStateText(const FitState& state, Language language = Language::Russian);

class FitForm {
  public:
    // The texts of State() (the problem, the summary) are worded in `language`.
    explicit FitForm(char separator, Language language = Language::Russian);

    // Words State() anew in `language`.
    void SetLanguage(Language language);
    Language CurrentLanguage() const { return language_; }

    std::size_t RowCount() const { return rows_.size(); }
    const FitRow& Row(std::size_t row) const { return rows_.at(row); }
    // Sets one cell; rows up to `row` are added empty as needed.
    void SetCell(std::size_t row, FitColumn column, std::string text);
    void RemoveRow(std::size_t row);
    // Rows copied from a spreadsheet (or any text of lines), written into the table from `row`
    // on. A line is cut at tabs, or at ';' when it holds no tab, or at blanks when it holds
    // neither; five fields fill the name and the four coordinates, four the coordinates alone,
    // fewer fill the first cells from the name on. Empty lines are skipped.
    void PasteRows(std::size_t row, std::string_view text);

    FitModel Model() const { return model_; }
    void SetModel(FitModel model);

    // Replaces the table with the points of a points file; throws PointsFileError and keeps the
    // table when the file cannot be read.
    void Load(const std::string& path);
    // Writes State().points to a points file; throws PointsFileError, also while a row cannot be
    // read (with State().problem as its message).
    void Save(const std::string& path) const;

    const FitState& State() const { return state_; }

  private:
    void Update();

    char separator_;
    Language language_;
    FitModel model_ = FitModel::Rigid;
    std::vector<FitRow> rows_;
    FitState state_;
};

}  // namespace tabtransform

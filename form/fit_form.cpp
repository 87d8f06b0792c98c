/*
 * Turns a table of text cells into a fitted key and the texts that show it. Callers change the
 * rows, the model or the language, and each accepted change ends in Update(), which reads the
 * whole table again, runs FitKey and replaces the state in one move. The cells stay text exactly
 * as entered, so a bad one is reported as a problem in the state instead of being refused on
 * entry. Paste and load are just other ways of filling the same cells. The free functions word
 * models, columns and finished states from the catalogue without needing a form.
 */
#include "form/fit_form.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "run/points_files.h"
#include "core/numeric_text.h"

namespace tabtransform {

namespace {

// The result is a view into the caller's buffer, so it lives no longer than that text. '\r' is
// dropped at the end only, which is what a CR LF line leaves once it is cut at '\n'.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// One separator is chosen for the whole line, tab before ';' before blank: "A;1\t2" becomes "A;1"
// and "2". The fields are views into `line`.
std::vector<std::string_view> Cut(std::string_view line) {
    std::vector<std::string_view> fields;
    const char separator = line.find('\t') != std::string_view::npos  ? '\t'
                           : line.find(';') != std::string_view::npos ? ';'
                                                                      : ' ';
    // A run of blanks counts as one separator, so columns aligned with spaces give no empty
    // fields. A name containing a blank is split here; it stays whole only in a line cut at tabs
    // or ';'.
    if (separator == ' ') {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ')
                ++i;
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ')
                ++i;
            if (i > start)
                fields.push_back(line.substr(start, i - start));
        }
        return fields;
    }
    // Empty fields are kept, so later values stay in their own columns: "A;;5" gives "A", "", "5",
    // and "A;" gives "A", "".
    for (;;) {
        const std::size_t cut = line.find(separator);
        fields.push_back(Trim(line.substr(0, cut)));
        if (cut == std::string_view::npos)
            break;
        line.remove_prefix(cut + 1);
    }
    return fields;
}

}  // namespace

const std::vector<std::string>& FitModelCaptions(Language language) {
    const auto captions = [](Language in) {
        return std::vector<std::string>{std::string(Wording(Phrase::ModelRigid, in)),
                                        std::string(Wording(Phrase::ModelSimilarity, in)),
                                        std::string(Wording(Phrase::ModelAffine, in))};
    };
    // Both lists are built once and live until the program ends, which is why a reference can be
    // returned.
    static const std::vector<std::string> russian = captions(Language::Russian);
    static const std::vector<std::string> english = captions(Language::English);
    return language == Language::English ? english : russian;
}

std::string FitModelShortName(FitModel model, Language language) {
    switch (model) {
        case FitModel::Rigid:
            return std::string(Wording(Phrase::ModelRigidShort, language));
        case FitModel::Similarity:
            return std::string(Wording(Phrase::ModelSimilarityShort, language));
        case FitModel::Affine:
            return std::string(Wording(Phrase::ModelAffineShort, language));
    }
    return "";
}

std::string FitColumnCaption(FitColumn column, Language language) {
    if (column == FitColumn::Name)
        return std::string(Wording(Phrase::ColumnName, language));
    return kFitColumnCaptions[static_cast<std::size_t>(column)];
}

std::string FitSummaryText(const FitSummary& summary, Language language) {
    return Filled(Wording(Phrase::FitSummary, language),
                  {FitModelShortName(summary.model, language), std::to_string(summary.points),
                   summary.rms});
}

// Update() runs even for an empty table, so State() already describes it before the first row is
// entered.
FitForm::FitForm(char separator, Language language) : separator_(separator), language_(language) {
    Update();
}

void FitForm::SetLanguage(Language language) {
    // An unchanged language skips a needless new fit; a changed one goes through the full
    // Update(), because the problem and the summary are stored already worded.
    if (language == language_)
        return;
    language_ = language;
    Update();
}

void FitForm::SetCell(std::size_t row, FitColumn column, std::string text) {
    // Growing the table may move the rows, so a reference obtained from Row() must not be kept
    // across this call.
    if (rows_.size() <= row)
        rows_.resize(row + 1);
    rows_[row][static_cast<std::size_t>(column)] = std::move(text);
    Update();
}

void FitForm::RemoveRow(std::size_t row) {
    if (row < rows_.size())
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
    Update();
}

void FitForm::PasteRows(std::size_t row, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // Shortening `text` here leaves `line` valid, since both are views into the same buffer. A
        // last line without '\n' uses up the rest and ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::vector<std::string_view> fields = Cut(line);
        if (fields.empty() || (fields.size() == 1 && fields[0].empty()))
            continue;
        if (rows_.size() <= row)
            rows_.resize(row + 1);
        // `row` advances only for lines that hold something, so blank lines in the pasted text
        // leave no gaps in the table.
        FitRow& target = rows_[row++];
        // The old cells are cleared first; otherwise a line with fewer fields would leave earlier
        // values standing beside the new ones.
        target = FitRow{};
        // Four fields start at column 1: "10 20 30 40" leaves the name empty and puts 10 in X, and
        // Update() then names the point by its row number. Fields past the fifth column are
        // dropped.
        const std::size_t first = fields.size() == 4 ? 1 : 0;
        for (std::size_t i = 0; i < fields.size() && first + i < kFitColumns; ++i)
            target[first + i] = std::string(fields[i]);
    }
    Update();
}

std::string FitStateText(const FitState& state, Language language) {
    if (!state.fit)
        return state.problem;
    const auto& k = state.coefficients;
    std::string text = "X′ = " + k[0] + "·X + " + k[1] + "·Y + " + k[2] + "\r\n" + "Y′ = " + k[3] +
                       "·X + " + k[4] + "·Y + " + k[5] + "\r\n";
    // An empty text means that the model gives no such value, so its line is left out; the same
    // test guards scale and sigma0.
    if (!state.rotation.empty())
        text += Filled(Wording(Phrase::FitRotationLine, language), {state.rotation, state.rotationDms}) +
                "\r\n";
    if (!state.scale.empty())
        text += Filled(Wording(Phrase::FitScaleLine, language), {state.scale}) + "\r\n";
    text += Filled(Wording(Phrase::FitRmsLine, language), {state.rms}) + "\r\n";
    if (!state.sigma0.empty())
        text += "σ₀: " + state.sigma0 + "\r\n";
    text += "\r\n" + std::string(Wording(Phrase::FitResidualsHeader, language)) + "\r\n";
    for (const FitResidualRow& r : state.residuals) {
        text += r.name + "\t" + r.dx + "\t" + r.dy + "\t" + r.length +
                (r.flagged ? "\t> 3σ₀" : "") + "\r\n";
    }
    return text;
}

void FitForm::SetModel(FitModel model) {
    model_ = model;
    Update();
}

void FitForm::Load(const std::string& path) {
    // Reading comes first and the new rows are built aside, so an exception from the reader leaves
    // the table and state as they were.
    const std::vector<CommonPoint> points = ReadPointsFile(path);
    std::vector<FitRow> rows;
    for (const CommonPoint& p : points) {
        rows.push_back({p.name, FormatGeneral(p.x, separator_), FormatGeneral(p.y, separator_),
                        FormatGeneral(p.reducedX, separator_),
                        FormatGeneral(p.reducedY, separator_)});
    }
    rows_ = std::move(rows);
    Update();
}

void FitForm::Save(const std::string& path) const {
    if (!state_.problem.empty() && !state_.fit && state_.points.empty())
        throw PointsFileError(0, state_.problem);
    WritePointsFile(path, state_.points);
}

// Works in three steps: read the cells into points, fit them, format the result. The first problem
// stops the reading and rules out the fit, so a state never holds both a problem and a key.
void FitForm::Update() {
    FitState state;
    const auto number = [&](Extended value) { return FormatGeneral(value, separator_); };
    const auto fixed = [&](Extended value) {
        return FormatGeneral(RoundToDigits(static_cast<double>(value), 4), separator_);
    };

    // Maps each name to the row that used it first, so that a repeated name can be reported with
    // both row numbers.
    std::map<std::string, std::size_t> names;
    // Runs parallel to state.points and gives each point's table row. The two indices differ once
    // a blank row is skipped: with row 0 blank, points 0 and 1 come from rows 1 and 2.
    std::vector<std::size_t> tableRow;
    for (std::size_t i = 0; i < rows_.size() && state.problem.empty(); ++i) {
        const FitRow& row = rows_[i];
        // A wholly blank row is no error, but it still counts in the numbering, so messages match
        // the rows the user sees.
        if (std::all_of(row.begin(), row.end(),
                        [](const std::string& cell) { return Trim(cell).empty(); }))
            continue;
        const std::string where = Filled(Wording(Phrase::FitRow, language_), {std::to_string(i + 1)});
        double values[4] = {};
        // Column 0 is the name, so column c fills values[c - 1].
        for (std::size_t c = 1; c < kFitColumns && state.problem.empty(); ++c) {
            const std::string_view cell = Trim(row[c]);
            if (cell.empty()) {
                state.problem =
                    Filled(Wording(Phrase::FitCellEmpty, language_), {where, kFitColumnCaptions[c]});
            } else if (const auto value = ReadPointNumber(cell)) {
                values[c - 1] = *value;
            } else {
                state.problem = Filled(Wording(Phrase::FitCellNotNumber, language_),
                                       {where, kFitColumnCaptions[c], cell});
            }
        }
        if (!state.problem.empty())
            break;
        CommonPoint point;
        point.name = std::string(Trim(row[0]));
        // The substitute name takes part in the duplicate check too: an unnamed third row becomes
        // "3" and clashes with an earlier row named "3".
        if (point.name.empty())
            point.name = std::to_string(i + 1);
        const auto [at, added] = names.emplace(point.name, i);
        if (!added) {
            state.problem =
                Filled(Wording(Phrase::FitNameTwice, language_),
                       {point.name, std::to_string(at->second + 1), std::to_string(i + 1)});
            break;
        }
        point.x = values[0];
        point.y = values[1];
        point.reducedX = values[2];
        point.reducedY = values[3];
        state.points.push_back(std::move(point));
        tableRow.push_back(i);
    }

    if (state.problem.empty()) {
        try {
            state.fit = FitKey(model_, state.points);
        } catch (const FitError& e) {
            switch (e.Problem()) {
                case FitProblem::TooFewPoints:
                    state.problem = Filled(Wording(Phrase::FitTooFewPoints, language_),
                                           {FitModelShortName(model_, language_),
                                            std::to_string(FitMinimumPoints(model_)),
                                            std::to_string(state.points.size())});
                    break;
                case FitProblem::ConditionalCoincide:
                    state.problem = Wording(Phrase::FitConditionalCoincide, language_);
                    break;
                case FitProblem::ReducedCoincide:
                    state.problem = Wording(Phrase::FitReducedCoincide, language_);
                    break;
                case FitProblem::Collinear:
                    state.problem = Wording(Phrase::FitCollinear, language_);
                    break;
                case FitProblem::NoRotation:
                    state.problem = Wording(Phrase::FitNoRotation, language_);
                    break;
                case FitProblem::KeyNotFinite:
                    state.problem = Wording(Phrase::FitKeyNotFinite, language_);
                    break;
                // These two have no catalogue wording here, so the exception's own message is
                // shown whatever the language.
                case FitProblem::NotFinite:
                case FitProblem::DuplicateName:
                    state.problem = e.what();
                    break;
            }
        }
    }

    if (state.fit) {
        const FitResult& fit = *state.fit;
        // FitStateText relies on this order: the first three belong to X′, the last three to Y′.
        const Extended coefficients[] = {fit.key.a, fit.key.b, fit.key.c,
                                         fit.key.d, fit.key.e, fit.key.f};
        for (std::size_t i = 0; i < 6; ++i)
            state.coefficients[i] = number(coefficients[i]);
        if (fit.rotation) {
            const double degrees = static_cast<double>(*fit.rotation);
            state.rotation = number(degrees);
            const AngleDms dms = AngleToDms(degrees);
            // The seconds are passed as a formatted magnitude without sign; `dms` itself goes
            // along unchanged.
            state.rotationDms = DmsText(dms, fixed(std::abs(dms.Seconds)));
        }
        if (fit.scale)
            state.scale = number(*fit.scale);
        state.rms = fixed(fit.rms);
        if (fit.sigma0)
            state.sigma0 = fixed(*fit.sigma0);
        std::vector<std::size_t> order(state.points.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Sorts indices rather than residuals, so each one still finds its point and table row.
        // Being stable, it keeps points with equal residuals in table order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) {
            return fit.residuals[l].length > fit.residuals[r].length;
        });
        for (std::size_t i : order) {
            const Residual& r = fit.residuals[i];
            state.residuals.push_back({tableRow[i], state.points[i].name, fixed(r.dx), fixed(r.dy),
                                       fixed(r.length), r.flagged});
        }
        state.summaryParts = {model_, state.points.size(), state.rms};
        state.summary = FitSummaryText(state.summaryParts, language_);
    }
    state_ = std::move(state);
}

}  // namespace tabtransform

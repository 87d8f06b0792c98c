#include "form/fit_form.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "run/points_files.h"
#include "core/numeric_text.h"

namespace tabtransform {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Cut(std::string_view line) {
    std::vector<std::string_view> fields;
    const char separator = line.find('\t') != std::string_view::npos  ? '\t'
                           : line.find(';') != std::string_view::npos ? ';'
                                                                      : ' ';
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

const std::vector<std::string>& FitModelCaptions() {
    static const std::vector<std::string> captions = {"Жёсткая (поворот и сдвиг)",
                                                      "Подобие (поворот, масштаб и сдвиг)",
                                                      "Аффинная (шесть коэффициентов)"};
    return captions;
}

std::string FitModelShortName(FitModel model) {
    switch (model) {
        case FitModel::Rigid:
            return "жёсткая";
        case FitModel::Similarity:
            return "подобие";
        case FitModel::Affine:
            return "аффинная";
    }
    return "";
}

FitForm::FitForm(char separator) : separator_(separator) {
    Update();
}

void FitForm::SetCell(std::size_t row, FitColumn column, std::string text) {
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
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::vector<std::string_view> fields = Cut(line);
        if (fields.empty() || (fields.size() == 1 && fields[0].empty()))
            continue;
        if (rows_.size() <= row)
            rows_.resize(row + 1);
        FitRow& target = rows_[row++];
        target = FitRow{};
        const std::size_t first = fields.size() == 4 ? 1 : 0;
        for (std::size_t i = 0; i < fields.size() && first + i < kFitColumns; ++i)
            target[first + i] = std::string(fields[i]);
    }
    Update();
}

std::string FitStateText(const FitState& state) {
    if (!state.fit)
        return state.problem;
    const auto& k = state.coefficients;
    std::string text = "X′ = " + k[0] + "·X + " + k[1] + "·Y + " + k[2] + "\r\n" + "Y′ = " + k[3] +
                       "·X + " + k[4] + "·Y + " + k[5] + "\r\n";
    if (!state.rotation.empty())
        text += "Поворот: " + state.rotation + " (" + state.rotationDms + ")\r\n";
    if (!state.scale.empty())
        text += "Масштаб: " + state.scale + "\r\n";
    text += "СКО: " + state.rms + "\r\n";
    if (!state.sigma0.empty())
        text += "σ₀: " + state.sigma0 + "\r\n";
    text += "\r\nИмя\tdX′\tdY′\tДлина\r\n";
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

void FitForm::Update() {
    FitState state;
    const auto number = [&](Extended value) { return FormatGeneral(value, separator_); };
    const auto fixed = [&](Extended value) {
        return FormatGeneral(RoundToDigits(static_cast<double>(value), 4), separator_);
    };

    std::map<std::string, std::size_t> names;
    std::vector<std::size_t> tableRow;
    for (std::size_t i = 0; i < rows_.size() && state.problem.empty(); ++i) {
        const FitRow& row = rows_[i];
        if (std::all_of(row.begin(), row.end(),
                        [](const std::string& cell) { return Trim(cell).empty(); }))
            continue;
        const std::string where = "Строка " + std::to_string(i + 1);
        double values[4] = {};
        for (std::size_t c = 1; c < kFitColumns && state.problem.empty(); ++c) {
            const std::string_view cell = Trim(row[c]);
            if (cell.empty()) {
                state.problem = where + ": не заполнено " + kFitColumnCaptions[c];
            } else if (const auto value = ReadPointNumber(cell)) {
                values[c - 1] = *value;
            } else {
                state.problem = where + ", " + kFitColumnCaptions[c] + ": «" + std::string(cell) +
                                "» — не число";
            }
        }
        if (!state.problem.empty())
            break;
        CommonPoint point;
        point.name = std::string(Trim(row[0]));
        if (point.name.empty())
            point.name = std::to_string(i + 1);
        const auto [at, added] = names.emplace(point.name, i);
        if (!added) {
            state.problem = "Имя «" + point.name + "» дано строкам " +
                            std::to_string(at->second + 1) + " и " + std::to_string(i + 1);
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
                    state.problem = "Для модели «" + FitModelShortName(model_) +
                                    "» нужно не меньше " +
                                    std::to_string(FitMinimumPoints(model_)) +
                                    " общих точек, задано " + std::to_string(state.points.size());
                    break;
                case FitProblem::ConditionalCoincide:
                    state.problem = "Все условные точки совпадают";
                    break;
                case FitProblem::ReducedCoincide:
                    state.problem = "Все приведённые точки совпадают";
                    break;
                case FitProblem::Collinear:
                    state.problem =
                        "Условные точки лежат на одной прямой: для аффинного ключа нужны три "
                        "точки не на одной прямой";
                    break;
                case FitProblem::NoRotation:
                    state.problem = "Точки не задают поворота: любой поворот подходит им одинаково";
                    break;
                case FitProblem::KeyNotFinite:
                    state.problem =
                        "Ключ по этим точкам выходит за пределы чисел двойной точности";
                    break;
                case FitProblem::NotFinite:
                case FitProblem::DuplicateName:
                    state.problem = e.what();
                    break;
            }
        }
    }

    if (state.fit) {
        const FitResult& fit = *state.fit;
        const Extended coefficients[] = {fit.key.a, fit.key.b, fit.key.c,
                                         fit.key.d, fit.key.e, fit.key.f};
        for (std::size_t i = 0; i < 6; ++i)
            state.coefficients[i] = number(coefficients[i]);
        if (fit.rotation) {
            const double degrees = static_cast<double>(*fit.rotation);
            state.rotation = number(degrees);
            const AngleDms dms = AngleToDms(degrees);
            state.rotationDms = DmsText(dms, fixed(std::abs(dms.Seconds)));
        }
        if (fit.scale)
            state.scale = number(*fit.scale);
        state.rms = fixed(fit.rms);
        if (fit.sigma0)
            state.sigma0 = fixed(*fit.sigma0);
        std::vector<std::size_t> order(state.points.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) {
            return fit.residuals[l].length > fit.residuals[r].length;
        });
        for (std::size_t i : order) {
            const Residual& r = fit.residuals[i];
            state.residuals.push_back({tableRow[i], state.points[i].name, fixed(r.dx), fixed(r.dy),
                                       fixed(r.length), r.flagged});
        }
        state.summary = "по общим точкам: " + FitModelShortName(model_) +
                        ", N = " + std::to_string(state.points.size()) + ", СКО = " + state.rms;
    }
    state_ = std::move(state);
}

}  // namespace tabtransform

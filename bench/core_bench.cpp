// Cost of the operations a conversion makes per control point, and of one recalculation of the
// fourteen entry fields (what one keystroke in the window costs).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/tab_line.h"
#include "core/exact_decimal.h"
#include "core/fit.h"
#include "core/key.h"
#include "core/numeric_text.h"
#include "core/recalculation.h"
#include "core/transform.h"

using namespace tabtransform;

namespace {

// "P1", "P2", ...: appended rather than summed, which GCC 12 at -O3 takes for overlapping
// copies (-Wrestrict).
std::string PointName(std::size_t number) {
    std::string name = "P";
    name += std::to_string(number);
    return name;
}

constexpr std::size_t kInputs = 1024;  // enough that no branch predictor learns the inputs

std::uint64_t Mix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Survey-size coordinates as a .TAB file holds them: 7 whole digits, 2 or 3 decimals.
std::vector<std::string> CoordinateTexts() {
    std::vector<std::string> texts;
    std::uint64_t state = 1;
    for (std::size_t i = 0; i < kInputs; ++i) {
        const std::uint64_t whole = 1000000 + Mix(state) % 9000000;
        const bool three = Mix(state) % 2 != 0;
        const std::uint64_t fraction = Mix(state) % (three ? 1000 : 100);
        std::string text = std::to_string(whole) + ".";
        std::string digits = std::to_string(fraction);
        text.append((three ? 3 : 2) - digits.size(), '0');
        texts.push_back(text + digits);
    }
    return texts;
}

// Transformed coordinates: whatever a rotation leaves, full 53-bit fractions.
std::vector<double> TransformedValues() {
    std::vector<double> values;
    std::uint64_t state = 2;
    for (std::size_t i = 0; i < kInputs; ++i) {
        const double unit = static_cast<double>(Mix(state) >> 11) * 0x1p-53;
        values.push_back(1000000.0 + unit * 9000000.0);
    }
    return values;
}

// The same values rounded to 2 places: what FormatGeneral writes into the file.
std::vector<double> RoundedValues() {
    std::vector<double> values = TransformedValues();
    for (double& v : values)
        v = RoundToDigits(v, 2);
    return values;
}

TransformParameters ShiftAndRotation() {
    TransformParameters p;
    p.conditional.station.x = 1000;
    p.conditional.station.y = 2000;
    p.reduced.station.x = 7500000.5;
    p.reduced.station.y = 500000.25;
    p.rotation = 12.345678901234;
    return p;
}

void BM_ParseCoordinate(benchmark::State& state) {
    const auto texts = CoordinateTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseCoordinate(texts[i++ % kInputs], 0.0, '.'));
    }
}
BENCHMARK(BM_ParseCoordinate);

void BM_FormatGeneral(benchmark::State& state) {
    const auto values = RoundedValues();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatGeneral(values[i++ % kInputs], '.'));
    }
}
BENCHMARK(BM_FormatGeneral);

// Every finite value with all 18 digits significant: the exact path has no shortcut here.
void BM_FormatGeneralFullFraction(benchmark::State& state) {
    const auto values = TransformedValues();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatGeneral(values[i++ % kInputs], '.'));
    }
}
BENCHMARK(BM_FormatGeneralFullFraction);

// The exact 18-digit figure under FormatGeneral, in integer arithmetic and through printf.
void BM_Digits18Fast(benchmark::State& state) {
    const auto values = TransformedValues();
    std::size_t i = 0;
    Digits18 figure;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ToDigits18Fast(values[i++ % kInputs], figure));
        benchmark::DoNotOptimize(figure);
    }
}
BENCHMARK(BM_Digits18Fast);

void BM_Digits18Printf(benchmark::State& state) {
    const auto values = TransformedValues();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ToDigits18Plain(values[i++ % kInputs]));
    }
}
BENCHMARK(BM_Digits18Printf);

void BM_RoundToDigits(benchmark::State& state) {
    const auto values = TransformedValues();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RoundToDigits(values[i++ % kInputs], 2));
    }
}
BENCHMARK(BM_RoundToDigits);

void BM_Transform(benchmark::State& state) {
    const auto values = TransformedValues();
    const TransformParameters p = ShiftAndRotation();
    std::size_t i = 0;
    for (auto _ : state) {
        const double x = values[i % kInputs];
        const double y = values[(i + 1) % kInputs] - 1000000.0;
        ++i;
        const MapPoint point = Transform(p, {x, y, 0.0});
        benchmark::DoNotOptimize(point.x);
        benchmark::DoNotOptimize(point.y);
    }
}
BENCHMARK(BM_Transform);

void BM_RewriteTabLine(benchmark::State& state) {
    const auto texts = CoordinateTexts();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kInputs; ++i) {
        lines.push_back("  (" + texts[i] + "," + texts[(i + 7) % kInputs].substr(1) + ") (" +
                        std::to_string(i) + ",0) Label \"Pt " + std::to_string(i + 1) + "\",");
    }
    const TransformParameters p = ShiftAndRotation();
    RoundingText rounding("2");  // read once per file, as the file rewrite does
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        AppendRewrittenTabLine(out, lines[i++ % kInputs], rounding, p);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RewriteTabLine);

// The same lines carried by a fitted key, of the same turn and shift.
void BM_RewriteTabLineFittedKey(benchmark::State& state) {
    const auto texts = CoordinateTexts();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kInputs; ++i) {
        lines.push_back("  (" + texts[i] + "," + texts[(i + 7) % kInputs].substr(1) + ") (" +
                        std::to_string(i) + ",0) Label \"Pt " + std::to_string(i + 1) + "\",");
    }
    const Key key{AffineKey{0.9781476007338057L, -0.20791169081775931L, 7499000.5L,
                            0.20791169081775931L, 0.9781476007338057L, 498000.25L}};
    RoundingText rounding("2");
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        AppendRewrittenTabLine(out, lines[i++ % kInputs], rounding, key);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RewriteTabLineFittedKey);

// One keystroke: every field filled, both angles computed from the points.
void BM_RecalculateOneKeystroke(benchmark::State& state) {
    FieldTexts fields = InitialFieldTexts();
    const char* texts[kFieldCount] = {"1000",      "2000",      "0",         "1500.25", "2600.75",
                                      "0",         "7500000.5", "500000.25", "12.5",    "7500400.5",
                                      "500300.75", "0",         "0",         "0"};
    for (std::size_t f = 0; f < kFieldCount; ++f)
        fields[f] = texts[f];
    // The last digit typed into LX2 changes from keystroke to keystroke.
    std::vector<std::string> typed;
    for (int d = 0; d < 10; ++d)
        typed.push_back("1500.2" + std::to_string(d));
    TransformParameters params;
    Displays displays;
    std::size_t i = 0;
    for (auto _ : state) {
        fields[static_cast<std::size_t>(Field::ConditionalSightingX)] = typed[i++ % typed.size()];
        Recalculate(fields, '.', params, displays);
        benchmark::DoNotOptimize(params.rotation);
        benchmark::DoNotOptimize(displays.rotationShown.seconds.data());
    }
}
BENCHMARK(BM_RecalculateOneKeystroke);

// Common points for the fits: survey-size coordinates in both frames, a turn, a scale and
// centimetre noise.
std::vector<CommonPoint> SurveyCommonPoints(std::size_t n) {
    std::vector<CommonPoint> points;
    std::uint64_t state = 3;
    const auto unit = [&] { return static_cast<double>(Mix(state) >> 11) * 0x1p-53; };
    const double c = 0.9781476007338057, s = 0.20791169081775931;  // 12 degrees
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 1000 + 5000 * unit(), y = 2000 + 5000 * unit();
        points.push_back({PointName(i + 1), x, y,
                          7500000.5 + 1.00002 * (c * x - s * y) + 0.02 * (unit() - 0.5),
                          500000.25 + 1.00002 * (s * x + c * y) + 0.02 * (unit() - 0.5)});
    }
    return points;
}

// A fit over 10,000 common points, each model: the goal is well under 10 ms.
void BM_FitKey10000(benchmark::State& state, FitModel model) {
    const auto points = SurveyCommonPoints(10000);
    for (auto _ : state) {
        const FitResult fit = FitKey(model, points);
        benchmark::DoNotOptimize(fit.key.c);
    }
}
BENCHMARK_CAPTURE(BM_FitKey10000, rigid, FitModel::Rigid)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FitKey10000, similarity, FitModel::Similarity)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FitKey10000, affine, FitModel::Affine)->Unit(benchmark::kMillisecond);

// A fitted key applied to 10,000 control points, beside the two-point key on the same points.
void BM_ApplyAffineKey10000(benchmark::State& state) {
    const auto points = SurveyCommonPoints(10000);
    const AffineKey key = FitKey(FitModel::Affine, points).key;
    for (auto _ : state) {
        for (const CommonPoint& p : points) {
            const PlanePoint mapped = ApplyAffineKey(key, p.x, p.y);
            benchmark::DoNotOptimize(mapped);
        }
    }
}
BENCHMARK(BM_ApplyAffineKey10000)->Unit(benchmark::kMicrosecond);

void BM_Transform10000(benchmark::State& state) {
    const auto points = SurveyCommonPoints(10000);
    const TransformParameters p = ShiftAndRotation();
    for (auto _ : state) {
        for (const CommonPoint& c : points) {
            const MapPoint point = Transform(p, {c.x, c.y, 0.0});
            benchmark::DoNotOptimize(point.x);
            benchmark::DoNotOptimize(point.y);
        }
    }
}
BENCHMARK(BM_Transform10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

#include "core/fit.h"
#include "core/key.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"

using namespace tabtransform;

namespace tabtransform {

// A key in a failure message: its six coefficients to the last digit of the extended format.
void PrintTo(const AffineKey& k, std::ostream* out) {
    *out << std::setprecision(21) << "{a " << k.a << ", b " << k.b << ", c " << k.c << "; d "
         << k.d << ", e " << k.e << ", f " << k.f << "}";
}

}  // namespace tabtransform

namespace {

// "P1", "P2", ... (or another letter): appended rather than summed, which GCC 12 at -O3 takes for
// overlapping copies (-Wrestrict).
std::string PointName(std::size_t number, const char* letter = "P") {
    std::string name = letter;
    name += std::to_string(number);
    return name;
}

constexpr Extended kPi = 3.14159265358979323846264338327950288L;

CommonPoint Pt(std::string name, double x, double y, double rx, double ry) {
    return CommonPoint{std::move(name), x, y, rx, ry};
}

std::vector<CommonPoint> Numbered(std::vector<std::array<double, 4>> rows) {
    std::vector<CommonPoint> points;
    for (const auto& r : rows)
        points.push_back(Pt(PointName(points.size() + 1), r[0], r[1], r[2], r[3]));
    return points;
}

// Uniform in [-1, 1) from the raw 64-bit output, so the sequence is the same on every library.
double Unit(std::mt19937_64& random) {
    return static_cast<double>(random() >> 11) * 0x1p-52 - 1.0;
}

// The six coefficients of a key applied in extended precision, without rounding to doubles.
void Map(const AffineKey& k, Extended x, Extended y, Extended& X, Extended& Y) {
    X = k.a * x + k.b * y + k.c;
    Y = k.d * x + k.e * y + k.f;
}

// Solves M·v = r by Gauss-Jordan elimination with partial pivoting; M is n×n, row-major.
std::vector<Extended> Solve(std::vector<Extended> m, std::vector<Extended> r) {
    const std::size_t n = r.size();
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < n; ++row) {
            if (std::fabs(m[row * n + col]) > std::fabs(m[pivot * n + col]))
                pivot = row;
        }
        for (std::size_t j = 0; j < n; ++j)
            std::swap(m[col * n + j], m[pivot * n + j]);
        std::swap(r[col], r[pivot]);
        for (std::size_t row = 0; row < n; ++row) {
            if (row == col)
                continue;
            const Extended factor = m[row * n + col] / m[col * n + col];
            for (std::size_t j = col; j < n; ++j)
                m[row * n + j] -= factor * m[col * n + j];
            r[row] -= factor * r[col];
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        r[i] /= m[i * n + i];
    return r;
}

// The least-squares solution of the design rows (each row: coefficients, then the observation),
// through the normal equations on the coordinates as given, not centred.
std::vector<Extended> LeastSquares(const std::vector<std::vector<Extended>>& rows) {
    const std::size_t n = rows.front().size() - 1;
    std::vector<Extended> m(n * n, 0), r(n, 0);
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j)
                m[i * n + j] += row[i] * row[j];
            r[i] += row[i] * row[n];
        }
    }
    return Solve(m, r);
}

// The key the normal equations give for Similarity (a, d, c, f with b = -d, e = a) and Affine.
AffineKey IndependentKey(FitModel model, const std::vector<CommonPoint>& points) {
    std::vector<std::vector<Extended>> rows;
    AffineKey k;
    if (model == FitModel::Affine) {
        for (const CommonPoint& p : points) {
            rows.push_back({p.x, p.y, 1, 0, 0, 0, p.reducedX});
            rows.push_back({0, 0, 0, p.x, p.y, 1, p.reducedY});
        }
        const auto v = LeastSquares(rows);
        k = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else {
        for (const CommonPoint& p : points) {
            rows.push_back({p.x, -static_cast<Extended>(p.y), 1, 0, p.reducedX});
            rows.push_back({p.y, p.x, 0, 1, p.reducedY});
        }
        const auto v = LeastSquares(rows);
        k = {v[0], -v[1], v[2], v[1], v[0], v[3]};
    }
    return k;
}

Extended SumOfSquares(const AffineKey& k, const std::vector<CommonPoint>& points) {
    Extended sum = 0;
    for (const CommonPoint& p : points) {
        Extended X, Y;
        Map(k, p.x, p.y, X, Y);
        sum += (p.reducedX - X) * (p.reducedX - X) + (p.reducedY - Y) * (p.reducedY - Y);
    }
    return sum;
}

void ExpectKeyNear(const AffineKey& got, const AffineKey& want, Extended linear, Extended shift) {
    EXPECT_NEAR(got.a, want.a, linear);
    EXPECT_NEAR(got.b, want.b, linear);
    EXPECT_NEAR(got.d, want.d, linear);
    EXPECT_NEAR(got.e, want.e, linear);
    EXPECT_NEAR(got.c, want.c, shift);
    EXPECT_NEAR(got.f, want.f, shift);
}

// Survey-sized points: a local frame around (5000, 3000) over about 2 km, carried by `truth` into
// a frame near (6.5e6, 7.4e6) and rounded to doubles, plus noise of up to `noise` per axis.
std::vector<CommonPoint> SurveyPoints(const AffineKey& truth, std::size_t n, double noise,
                                      std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<CommonPoint> points;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = std::round((5000 + 1000 * Unit(random)) * 1000) / 1000;
        const double y = std::round((3000 + 1000 * Unit(random)) * 1000) / 1000;
        Extended X, Y;
        Map(truth, x, y, X, Y);
        points.push_back(Pt(PointName(i + 1, "S"), x, y,
                            static_cast<double>(X + noise * Unit(random)),
                            static_cast<double>(Y + noise * Unit(random))));
    }
    return points;
}

// The unknowns of each key, counted by hand: a rotation and a shift in X and Y; one scale more;
// six free coefficients.
int Unknowns(FitModel model) {
    switch (model) {
        case FitModel::Rigid:
            return 3;
        case FitModel::Similarity:
            return 4;
        case FitModel::Affine:
            return 6;
    }
    return 0;
}

AffineKey Turn(Extended degrees, Extended scale, Extended c, Extended f) {
    const Extended t = degrees * kPi / 180;
    return {scale * std::cos(t), -scale * std::sin(t), c,
            scale * std::sin(t), scale * std::cos(t),  f};
}

}  // namespace

// The worked examples of the header, replayed.
TEST(FitKey, WorkedExamples) {
    const struct {
        FitModel model;
        std::vector<std::array<double, 4>> rows;
        AffineKey key;
        std::optional<Extended> rotation, scale;
        std::vector<std::array<Extended, 2>> residuals;
        Extended rms;
        std::optional<Extended> sigma0;
    } cases[] = {
        {FitModel::Rigid,
         {{0, 0, 1000, 2000}, {100, 0, 1000, 2100}},
         {0, -1, 1000, 1, 0, 2000},
         90,
         std::nullopt,
         {{0, 0}, {0, 0}},
         0,
         0},
        {FitModel::Similarity,
         {{0, 0, 10, 20}, {100, 0, 10, 220}},
         {0, -2, 10, 2, 0, 20},
         90,
         2,
         {{0, 0}, {0, 0}},
         0,
         std::nullopt},
        {FitModel::Rigid,
         {{0, 0, 0, 0}, {100, 0, 102, 0}},
         {1, 0, 1, 0, 1, 0},
         0,
         std::nullopt,
         {{-1, 0}, {1, 0}},
         1,
         std::sqrt(2.0L)},
        {FitModel::Affine,
         {{0, 0, 5, 7}, {1, 0, 7, 8}, {0, 1, 4, 10}, {1, 1, 6, 11}},
         {2, -1, 5, 1, 3, 7},
         std::nullopt,
         std::nullopt,
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(FitModelName(c.model)) + " " + std::to_string(c.rows.size()));
        const FitResult r = FitKey(c.model, Numbered(c.rows));
        EXPECT_EQ(r.model, c.model);
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.rotation, c.rotation);
        EXPECT_EQ(r.scale, c.scale);
        ASSERT_EQ(r.residuals.size(), c.residuals.size());
        for (std::size_t i = 0; i < c.residuals.size(); ++i) {
            EXPECT_EQ(r.residuals[i].dx, c.residuals[i][0]) << i;
            EXPECT_EQ(r.residuals[i].dy, c.residuals[i][1]) << i;
            EXPECT_FALSE(r.residuals[i].flagged);
        }
        EXPECT_EQ(r.rms, c.rms);
        EXPECT_EQ(r.sigma0, c.sigma0);
        EXPECT_FALSE(r.flagged);
    }
}

// A rotation with cos 0.6 and sin 0.8 and a shift to survey-sized coordinates: every sum is an
// exact whole number, so the key comes out to the last bit of the extended format, and the key
// carries every conditional point exactly onto its reduced point.
TEST(FitKey, RecoversAnExactRotationAndShift) {
    std::vector<CommonPoint> points;
    const double local[][2] = {{1000, 2000}, {1500, 2000}, {1500, 2700}, {1000, 2900},
                               {1250, 2450}, {900, 2350},  {1350, 1950}, {1105, 2305}};
    for (const auto& p : local) {
        // X' = 0.6 X - 0.8 Y + 6543210, Y' = 0.8 X + 0.6 Y + 7654320: whole numbers.
        points.push_back(Pt("", p[0], p[1], 0.6 * p[0] - 0.8 * p[1] + 6543210,
                            0.8 * p[0] + 0.6 * p[1] + 7654320));
        points.back().name = std::to_string(points.size());
    }
    for (FitModel model : {FitModel::Rigid, FitModel::Similarity, FitModel::Affine}) {
        SCOPED_TRACE(std::string(FitModelName(model)));
        const FitResult r = FitKey(model, points);
        const Extended ulp = 0x1p-64L;  // half an ulp of values in [0.5, 1)
        EXPECT_NEAR(r.key.a, 0.6L, ulp);
        EXPECT_NEAR(r.key.b, -0.8L, 2 * ulp);
        EXPECT_NEAR(r.key.d, 0.8L, 2 * ulp);
        EXPECT_NEAR(r.key.e, 0.6L, ulp);
        // c and f are near 2^23; a few ulps of the extended format there is below 1e-11.
        EXPECT_NEAR(r.key.c, 6543210.0L, 1e-11L);
        EXPECT_NEAR(r.key.f, 7654320.0L, 1e-11L);
        if (model != FitModel::Affine) {
            ASSERT_TRUE(r.rotation);
            EXPECT_NEAR(*r.rotation, 53.1301023541559787031443874409L, 1e-16L);
        }
        if (model == FitModel::Similarity) {
            EXPECT_NEAR(*r.scale, 1.0L, 2 * ulp);
        }
        for (const CommonPoint& p : points) {
            EXPECT_EQ(ApplyAffineKey(r.key, p.x, p.y), (PlanePoint{p.reducedX, p.reducedY}))
                << p.name;
        }
        for (const Residual& residual : r.residuals)
            EXPECT_LT(residual.length, 1e-11L);
        EXPECT_LT(r.rms, 1e-11L);
        ASSERT_TRUE(r.sigma0);
        EXPECT_FALSE(r.flagged);
    }
}

// Both frames at survey size, near 6.5e6, over a kilometre: points against a copy of themselves
// shifted by (1234.5, -987.25). Every coordinate is a whole number of eighths, so each shifted one
// is exact as a double and the best key of every model is that shift, exactly. Sums of products
// of coordinates this large lose their last digits unless each frame is first taken about its own
// centroid: sums of the coordinates as given, centred afterwards, turn the key by about 1e-9 degrees
// and leave c and f 0.2 mm off.
TEST(FitKey, AShiftAtSurveySizeIsExact) {
    const double shiftX = 1234.5, shiftY = -987.25;
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        std::mt19937_64 random(seed);
        std::vector<CommonPoint> points;
        for (std::size_t i = 0; i < 20; ++i) {
            const double x = 6500500 + std::round(500 * 8 * Unit(random)) / 8;
            const double y = 6500500 + std::round(500 * 8 * Unit(random)) / 8;
            points.push_back(Pt(PointName(i + 1), x, y, x + shiftX, y + shiftY));
        }
        for (FitModel model : {FitModel::Rigid, FitModel::Similarity, FitModel::Affine}) {
            SCOPED_TRACE(std::string(FitModelName(model)) + " seed " + std::to_string(seed));
            const FitResult r = FitKey(model, points);
            EXPECT_EQ(r.key, (AffineKey{1, 0, shiftX, 0, 1, shiftY}));
            if (model != FitModel::Affine) {
                EXPECT_EQ(r.rotation, 0);
            }
            if (model == FitModel::Similarity) {
                EXPECT_EQ(r.scale, 1);
            }
            EXPECT_EQ(r.rms, 0);
        }
    }
}

// Keys that are not exact in binary, carried to survey-sized coordinates rounded to doubles. The
// rounding of the reduced coordinates (at most 4.7e-10 m near 7e6) over points 2 km apart moves
// the best rotation by well under 1e-12 rad; the tolerances below leave room for that alone.
TEST(FitKey, RecoversRoundedKeys) {
    const struct {
        FitModel model;
        AffineKey truth;
        std::optional<Extended> rotation, scale;
    } cases[] = {
        {FitModel::Rigid, Turn(30, 1, 6512345.25L, 7412345.75L), 30, std::nullopt},
        {FitModel::Rigid, Turn(-179.5L, 1, 6500000, 7400000), -179.5L, std::nullopt},
        {FitModel::Similarity, Turn(-12.5L, 1.0001L, 6512345.25L, 7412345.75L), -12.5L, 1.0001L},
        {FitModel::Similarity, Turn(0.001L, 0.9999L, 6500000, 7400000), 0.001L, 0.9999L},
        {FitModel::Affine, {1.0001L, 0.0123L, 6512345.25L, -0.0098L, 0.9997L, 7412345.75L}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(FitModelName(c.model)));
        const auto points = SurveyPoints(c.truth, 25, 0, 7);
        const FitResult r = FitKey(c.model, points);
        ExpectKeyNear(r.key, c.truth, 1e-12L, 1e-5L);
        if (c.rotation) {
            ASSERT_TRUE(r.rotation);
            EXPECT_NEAR(*r.rotation, *c.rotation, 1e-10L);
        } else {
            EXPECT_FALSE(r.rotation);
        }
        if (c.scale) {
            ASSERT_TRUE(r.scale);
            EXPECT_NEAR(*r.scale, *c.scale, 1e-13L);
        } else {
            EXPECT_FALSE(r.scale);
        }
        // The key lands each point within the rounding of its reduced coordinates.
        for (const CommonPoint& p : points) {
            const PlanePoint mapped = ApplyAffineKey(r.key, p.x, p.y);
            EXPECT_NEAR(mapped.x, p.reducedX, 2e-9) << p.name;
            EXPECT_NEAR(mapped.y, p.reducedY, 2e-9) << p.name;
        }
        EXPECT_LT(r.rms, 1e-9L);
    }
}

// An affine key with binary coefficients over small whole coordinates: exact to the last bit.
TEST(FitKey, AffineFromAKnownMatrixIsExact) {
    const AffineKey truth{1.25L, -0.5L, 1000, 0.25L, 0.75L, -2000};
    std::vector<CommonPoint> points;
    const double local[][2] = {{0, 0}, {40, 8}, {12, 96}, {-64, 20}};  // centroid (-3, 31)
    for (const auto& p : local) {
        Extended X, Y;
        Map(truth, p[0], p[1], X, Y);
        points.push_back(Pt(PointName(points.size(), "A"), p[0], p[1], static_cast<double>(X),
                            static_cast<double>(Y)));
    }
    const FitResult r = FitKey(FitModel::Affine, points);
    EXPECT_EQ(r.key, truth);
    EXPECT_EQ(r.rms, 0);
    EXPECT_EQ(r.sigma0, 0);
    EXPECT_FALSE(r.rotation);
    EXPECT_FALSE(r.scale);
}

// With noise, each fit against a least-squares solution found another way: the normal
// equations of the coordinates as given (not centred), solved by elimination. Rigid has no
// linear form; its rotation is that of the best similarity, and no nearby rotation does better.
TEST(FitKey, NoisyFitsAgreeWithTheNormalEquations) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const AffineKey truth{0.99991L, 0.0173L, 6512345.25L, -0.0171L, 1.00012L, 7412345.75L};
        const auto points = SurveyPoints(truth, 40, 0.05, seed);

        for (FitModel model : {FitModel::Similarity, FitModel::Affine}) {
            SCOPED_TRACE(std::string(FitModelName(model)));
            const FitResult r = FitKey(model, points);
            const AffineKey reference = IndependentKey(model, points);
            ExpectKeyNear(r.key, reference, 1e-12L, 1e-6L);
            EXPECT_LE(SumOfSquares(r.key, points), SumOfSquares(reference, points) * (1 + 1e-12L));
        }

        const FitResult rigid = FitKey(FitModel::Rigid, points);
        const AffineKey similar = IndependentKey(FitModel::Similarity, points);
        EXPECT_NEAR(*rigid.rotation, std::atan2(similar.d, similar.a) * 180 / kPi, 1e-10L);
        EXPECT_NEAR(rigid.key.a * rigid.key.a + rigid.key.d * rigid.key.d, 1.0L, 1e-18L);
        const Extended best = SumOfSquares(rigid.key, points);
        for (Extended turn : {-1e-6L, 1e-6L}) {
            AffineKey other = Turn(*rigid.rotation + turn, 1, 0, 0);
            // The best shift for a given rotation carries the centroid onto the centroid.
            Extended cx = 0, cy = 0, cX = 0, cY = 0;
            for (const CommonPoint& p : points) {
                cx += p.x, cy += p.y, cX += p.reducedX, cY += p.reducedY;
            }
            const Extended n = static_cast<Extended>(points.size());
            other.c = cX / n - (other.a * cx / n + other.b * cy / n);
            other.f = cY / n - (other.d * cx / n + other.e * cy / n);
            EXPECT_GT(SumOfSquares(other, points), best);
        }
    }
}

// The residuals, RMS and sigma0 agree with the key: residual = given reduced minus fitted, and
// they meet the conditions of a least-squares optimum for each model.
TEST(FitKey, ResidualsAndStatistics) {
    const AffineKey truth = Turn(17, 1.00003L, 6500100, 7400200);
    const auto points = SurveyPoints(truth, 30, 0.03, 11);
    for (FitModel model : {FitModel::Rigid, FitModel::Similarity, FitModel::Affine}) {
        SCOPED_TRACE(std::string(FitModelName(model)));
        const FitResult r = FitKey(model, points);
        ASSERT_EQ(r.residuals.size(), points.size());
        Extended sum = 0, sumDx = 0, sumDy = 0, cross = 0, dot = 0, xdx = 0, ydx = 0;
        Extended mx = 0, my = 0;
        for (const CommonPoint& p : points)
            mx += p.x, my += p.y;
        mx /= points.size();
        my /= points.size();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const CommonPoint& p = points[i];
            const Residual& res = r.residuals[i];
            Extended X, Y;
            Map(r.key, p.x, p.y, X, Y);
            EXPECT_NEAR(res.dx, p.reducedX - X, 1e-9L);
            EXPECT_NEAR(res.dy, p.reducedY - Y, 1e-9L);
            EXPECT_NEAR(res.length, std::hypot(res.dx, res.dy), 1e-15L);
            sum += res.dx * res.dx + res.dy * res.dy;
            sumDx += res.dx;
            sumDy += res.dy;
            const Extended px = p.x - mx, py = p.y - my;
            // The fitted point relative to the fitted centroid.
            const Extended fx = r.key.a * px + r.key.b * py, fy = r.key.d * px + r.key.e * py;
            cross += fx * res.dy - fy * res.dx;
            dot += fx * res.dx + fy * res.dy;
            xdx += px * res.dx;
            ydx += py * res.dx;
        }
        const Extended n = points.size();
        EXPECT_NEAR(r.rms, std::sqrt(sum / n), 1e-15L);
        ASSERT_TRUE(r.sigma0);
        EXPECT_NEAR(*r.sigma0, std::sqrt(sum / (2 * n - Unknowns(model))), 1e-15L);
        // Every optimum has residuals summing to zero; a free rotation leaves no torque about the
        // fitted points, a free scale no pull along them, free columns no correlation with either
        // conditional coordinate.
        EXPECT_NEAR(sumDx, 0, 1e-9L);
        EXPECT_NEAR(sumDy, 0, 1e-9L);
        EXPECT_NEAR(cross, 0, 1e-6L);
        if (model != FitModel::Rigid) {
            EXPECT_NEAR(dot, 0, 1e-6L);
        }
        if (model == FitModel::Affine) {
            EXPECT_NEAR(xdx, 0, 1e-6L);
            EXPECT_NEAR(ydx, 0, 1e-6L);
        }
        // Noise of 3 cm: RMS of a few centimetres, no point singled out.
        EXPECT_GT(r.rms, 0.005L);
        EXPECT_LT(r.rms, 0.05L);
        EXPECT_FALSE(r.flagged);
    }
}

// One mistyped coordinate among good points is flagged wherever it stands, the first point and the
// last included; the same slip among too few points cannot be, since the largest residual never
// exceeds sqrt(2N - u) × sigma0.
TEST(FitKey, FlagsTheOutlier) {
    const AffineKey truth = Turn(-41, 1, 6500000, 7400000);
    const struct {
        FitModel model;
        std::size_t points;
        std::size_t outlier;
        bool flagged;
    } cases[] = {
        {FitModel::Rigid, 12, 3, true},       {FitModel::Similarity, 12, 3, true},
        {FitModel::Affine, 12, 3, true},      {FitModel::Rigid, 6, 3, false},
        {FitModel::Similarity, 6, 3, false},  {FitModel::Affine, 7, 3, false},
        {FitModel::Rigid, 12, 11, true},      {FitModel::Similarity, 9, 8, true},
        {FitModel::Affine, 12, 11, true},     {FitModel::Rigid, 12, 0, true},
        {FitModel::Similarity, 12, 0, true},  {FitModel::Affine, 12, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(FitModelName(c.model)) + " " + std::to_string(c.points) +
                     " points, outlier " + std::to_string(c.outlier));
        auto points = SurveyPoints(truth, c.points, 0.01, 5);
        points[c.outlier].reducedY += 1.0;  // a metre off
        const FitResult r = FitKey(c.model, points);
        std::size_t largest = 0;
        for (std::size_t i = 0; i < r.residuals.size(); ++i) {
            if (r.residuals[i].length > r.residuals[largest].length)
                largest = i;
            EXPECT_LE(r.residuals[i].length,
                      std::sqrt(2.0L * c.points - Unknowns(c.model)) * *r.sigma0 * (1 + 1e-15L));
        }
        EXPECT_EQ(largest, c.outlier);
        EXPECT_EQ(r.flagged.has_value(), c.flagged);
        for (std::size_t i = 0; i < r.residuals.size(); ++i)
            EXPECT_EQ(r.residuals[i].flagged, c.flagged && i == c.outlier) << i;
        if (c.flagged) {
            EXPECT_EQ(*r.flagged, c.outlier);
            EXPECT_GT(r.residuals[c.outlier].length, 3 * *r.sigma0);
        }
    }
}

TEST(FitKey, DegenerateInputNamesTheCause) {
    const double nan = std::nan("");
    const struct {
        const char* what;
        FitModel model;
        std::vector<CommonPoint> points;
        FitProblem problem;
        const char* message;
    } cases[] = {
        {"no points",
         FitModel::Rigid,
         {},
         FitProblem::TooFewPoints,
         "the rigid key needs at least 2 common points, 0 given"},
        {"one point",
         FitModel::Similarity,
         {Pt("a", 0, 0, 1, 1)},
         FitProblem::TooFewPoints,
         "the similarity key needs at least 2 common points, 1 given"},
        {"two for affine",
         FitModel::Affine,
         {Pt("a", 0, 0, 1, 1), Pt("b", 1, 0, 2, 1)},
         FitProblem::TooFewPoints,
         "the affine key needs at least 3 common points, 2 given"},
        {"not a number",
         FitModel::Rigid,
         {Pt("a", 0, 0, 1, 1), Pt("b", 1, nan, 2, 1)},
         FitProblem::NotFinite,
         "a coordinate of the point \"b\" is not a number"},
        {"same name",
         FitModel::Rigid,
         {Pt("P1", 0, 0, 1, 1), Pt("P2", 1, 0, 2, 1), Pt("P3", 5, 5, 6, 6), Pt("P2", 9, 0, 9, 1)},
         FitProblem::DuplicateName,
         "the name \"P2\" is given to two points"},
        {"conditional coincide",
         FitModel::Rigid,
         {Pt("a", 7, 8, 1, 1), Pt("b", 7, 8, 2, 1), Pt("c", 7, 8, 3, 3)},
         FitProblem::ConditionalCoincide,
         "all conditional points coincide"},
        {"reduced coincide",
         FitModel::Affine,
         {Pt("a", 0, 0, 5, 5), Pt("b", 1, 0, 5, 5), Pt("c", 0, 1, 5, 5)},
         FitProblem::ReducedCoincide,
         "all reduced points coincide"},
        {"collinear",
         FitModel::Affine,
         {Pt("a", 1000, 2000, 1, 1), Pt("b", 1003, 2004, 2, 1), Pt("c", 1009, 2012, 3, 3),
          Pt("d", 1300, 2400, 3, 5)},
         FitProblem::Collinear,
         "the conditional points lie on one line; the affine key needs three points off one line"},
        {"collinear within a millionth",
         FitModel::Affine,
         {Pt("a", 6500000, 7400000, 1, 1), Pt("b", 6501000, 7400000, 2, 1),
          Pt("c", 6500500, 7400000.0000001, 3, 3)},
         FitProblem::Collinear,
         "the conditional points lie on one line; the affine key needs three points off one line"},
        {"no rotation",
         FitModel::Similarity,
         {Pt("a", -1, 0, 1, 1), Pt("b", 1, 0, 1, 1), Pt("c", 0, 0, -2, -2)},
         FitProblem::NoRotation,
         "the common points fix no rotation: every rotation fits them equally well"},
        {"an infinite coordinate",
         FitModel::Affine,
         {Pt("a", 0, 0, 1, 1), Pt("b", 1, 0, 2, 1), Pt("c", 0, 1, HUGE_VAL, 1)},
         FitProblem::NotFinite,
         "a coordinate of the point \"c\" is not a number"},
        {"two identical points",
         FitModel::Similarity,
         {Pt("a", 3, 4, 5, 6), Pt("b", 3, 4, 5, 6)},
         FitProblem::ConditionalCoincide,
         "all conditional points coincide"},
        {"two conditional points coincide, their reduced ones not",
         FitModel::Rigid,
         {Pt("a", 3, 4, 5, 6), Pt("b", 3, 4, 15, 16)},
         FitProblem::ConditionalCoincide,
         "all conditional points coincide"},
        // Finite coordinates whose key would hold a number beyond a double, an infinity once it
        // is shown, written to the journal or applied.
        {"a scale of 1e600",
         FitModel::Similarity,
         {Pt("a", 0, 0, 0, 0), Pt("b", 1e-300, 0, 1e300, 0)},
         FitProblem::KeyNotFinite,
         "the scale of the fitted key is beyond the range of a double"},
        {"affine coefficients of 1e600",
         FitModel::Affine,
         {Pt("a", 0, 0, 0, 0), Pt("b", 1e-300, 0, 1e300, 0), Pt("c", 0, 1e-300, 0, 1e300)},
         FitProblem::KeyNotFinite,
         "coefficient a of the fitted key is beyond the range of a double"},
        {"a shift of 3e308",
         FitModel::Rigid,
         {Pt("a", -1.5e308, 0, 1.5e308, 0), Pt("b", -1.5e308, 1, 1.5e308, 1)},
         FitProblem::KeyNotFinite,
         "coefficient c of the fitted key is beyond the range of a double"},
        {"a residual of 2.3e308",
         FitModel::Rigid,
         {Pt("a", 0, 0, -1.7e308, 0), Pt("b", 1, 0, 1.7e308, 0), Pt("c", 2, 0, 1.7e308, 0)},
         FitProblem::KeyNotFinite,
         "the residual of the point \"a\" is beyond the range of a double"},
        {"sigma0 of 2e308 from residuals of 1.4e308",
         FitModel::Rigid,
         {Pt("a", 0, 0, -1.4e308, 0), Pt("b", 1, 0, 1.4e308, 0)},
         FitProblem::KeyNotFinite,
         "sigma0 of the fit is beyond the range of a double"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            FitKey(c.model, c.points);
            ADD_FAILURE() << "no error";
        } catch (const FitError& e) {
            EXPECT_EQ(e.Problem(), c.problem);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Points off one line by a thousandth over 100 m are not collinear for this purpose.
    const std::vector<CommonPoint> thin = {Pt("a", 0, 0, 10, 20), Pt("b", 100, 0, 110, 20),
                                           Pt("c", 50, 0.001, 60, 20.001)};
    EXPECT_NO_THROW(FitKey(FitModel::Affine, thin));
    // A scale just inside the range of a double is a key.
    const std::vector<CommonPoint> wide = {Pt("a", 0, 0, 0, 0), Pt("b", 1e-300, 0, 1e8, 0)};
    EXPECT_GT(static_cast<double>(*FitKey(FitModel::Similarity, wide).scale), 9e307);
}

TEST(ApplyAffineKey, ExtendedSumsRoundedOnce) {
    EXPECT_EQ(ApplyAffineKey({0, -1, 1000, 1, 0, 2000}, 150, 250), (PlanePoint{750, 2150}));
    // The default key leaves every double as it is.
    for (double v : {0.1, -1e-300, 6543210.987654321, 1.7976931348623157e308}) {
        EXPECT_EQ(ApplyAffineKey({}, v, -v), (PlanePoint{v, -v}));
    }
    // 0.1 + 0.2 rounded once from extended precision, not twice through doubles.
    EXPECT_EQ(ApplyAffineKey({1, 1, 0, 0, 0, 0}, 0.1, 0.2).x,
              static_cast<double>(static_cast<Extended>(0.1) + 0.2));
    // A whole-number shift of a large coordinate with a tiny factor correction: one rounding.
    const AffineKey nearOne{1 + 0x1p-60L, 0, 0.5L, 0, 1, 0};
    EXPECT_EQ(ApplyAffineKey(nearOne, 0x1p52, 0).x, 0x1p52 + 1);
    try {
        ApplyAffineKey({1e300L, 0, 0, 0, 1, 0}, 1e300, 0);
        ADD_FAILURE() << "no overflow";
    } catch (const FloatingPointError& e) {
        EXPECT_STREQ(e.what(), kOverflow);
    }
}

// The two-point parameters shift the station onto the reduced one (Z too) and turn about it; a
// fitted key carries X and Y alone. The station (100, 200, 7) goes to (1100.25, 2200.5, 10), so a
// point 50 m off in X and Y lands 50 m off the reduced station, turned.
TEST(TransformWithKey, EitherKind) {
    TransformParameters params;
    params.conditional.station = {100, 200, 7};
    params.reduced.station = {1100.25, 2200.5, 10};
    const struct {
        double rotation;
        MapPoint point, carried;
    } cases[] = {
        {0, {150, 250, -1}, {1150.25, 2250.5, 2}},
        {0, {-3.5e6, 7.25e5, -1}, {-3498999.75, 727000.5, 2}},
        {90, {150, 250, -1}, {1050.25, 2250.5, 2}},
        {180, {150, 250, -1}, {1050.25, 2150.5, 2}},
        {-90, {150, 250, -1}, {1150.25, 2150.5, 2}},
        {-12.345678901234, {100, 200, 7}, {1100.25, 2200.5, 10}},
    };
    for (const auto& c : cases) {
        params.rotation = c.rotation;
        EXPECT_EQ(TransformWithKey(params, c.point), c.carried)
            << "rotation " << c.rotation << ", point " << c.point.x << "," << c.point.y;
    }
    // A turn of no whole quarter: 70.71 m at 45° - 12.345678901234°, within a few units of the
    // last place of the double.
    params.rotation = -12.345678901234;
    const MapPoint turned = TransformWithKey(params, {150, 250, -1});
    EXPECT_NEAR(turned.x, 1159.784234571326, 1e-9);
    EXPECT_NEAR(turned.y, 2238.653308034905, 1e-9);
    EXPECT_EQ(turned.z, 2);

    EXPECT_EQ(TransformWithKey(AffineKey{0, -1, 1000, 1, 0, 2000}, {150, 250, -1}),
              (MapPoint{750, 2150, -1}));
}

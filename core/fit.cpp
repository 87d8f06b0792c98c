/*
 * Fits a plane key (rigid, similarity or affine) to common points by least squares and applies a
 * key to single coordinates. FitKey drives the work: CheckPoints refuses unusable input, the means
 * and centred sums give the coefficients, and these give the shifts, the residuals and the error
 * figures. CheckFitsDouble comes last, because it looks at the complete result. The fit is
 * computed in Extended throughout and keeps no state between calls; a refusal is thrown as a
 * FitError, so the caller never receives a half-filled result.
 */
#include "core/fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace tabtransform {

namespace {

constexpr Extended kDegreesPerRadian = 57.295779513082320876798154814105170L;
// The smallest ratio of the scatter matrix's eigenvalues an affine key is fitted from.
constexpr Extended kCollinearRatio = 1e-12L;

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// The mean of the values, with one correcting pass: the error of the first sum, seen in the
// residuals from the first mean, is taken out again.
template <typename Get>
Extended Mean(std::span<const CommonPoint> points, Get get) {
    // CheckPoints has refused an empty list before this runs, so n is at least 2.
    const auto n = static_cast<Extended>(points.size());
    Extended sum = 0;
    for (const CommonPoint& p : points)
        sum += get(p);
    const Extended mean = sum / n;
    Extended correction = 0;
    for (const CommonPoint& p : points)
        correction += get(p) - mean;
    return mean + correction / n;
}

// The order of the tests matters. Non-finite values go first, since a NaN equals nothing and would
// slip past the coincidence tests; the count comes before points.front(), which needs a non-empty
// list.
void CheckPoints(FitModel model, std::span<const CommonPoint> points) {
    for (const CommonPoint& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.reducedX) ||
            !std::isfinite(p.reducedY)) {
            throw FitError(FitProblem::NotFinite,
                           "a coordinate of the point " + Quoted(p.name) + " is not a number");
        }
    }
    if (points.size() < FitMinimumPoints(model)) {
        throw FitError(FitProblem::TooFewPoints,
                       "the " + std::string(FitModelName(model)) + " key needs at least " +
                           std::to_string(FitMinimumPoints(model)) + " common points, " +
                           std::to_string(points.size()) + " given");
    }

    // Sorting indices brings equal names side by side while the points keep the caller's order.
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t l, std::size_t r) { return points[l].name < points[r].name; });
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (points[order[i]].name == points[order[i - 1]].name) {
            throw FitError(FitProblem::DuplicateName,
                           "the name " + Quoted(points[order[i]].name) + " is given to two points");
        }
    }

    const CommonPoint& first = points.front();
    const auto same = [&](auto get) {
        return std::all_of(points.begin(), points.end(),
                           [&](const CommonPoint& p) { return get(p) == get(first); });
    };
    // Only exactly equal coordinates count as coinciding. Passing this test makes sxx + syy in
    // FitKey greater than zero, so it can serve as a divisor there.
    if (same([](const CommonPoint& p) { return PlanePoint{p.x, p.y}; }))
        throw FitError(FitProblem::ConditionalCoincide, "all conditional points coincide");
    if (same([](const CommonPoint& p) { return PlanePoint{p.reducedX, p.reducedY}; }))
        throw FitError(FitProblem::ReducedCoincide, "all reduced points coincide");
}

// Whether the value, rounded to a double, is a finite double.
bool FitsDouble(Extended value) {
    // A NaN fails here as well as an overflow; a value too small for a double becomes 0 or
    // subnormal and passes.
    return std::isfinite(static_cast<double>(value));
}

// Stops at the first number that fails. Residuals are matched to point names by index, so both
// lists must have the same order.
void CheckFitsDouble(const FitResult& fit, std::span<const CommonPoint> points) {
    const auto refuse = [](const std::string& number) {
        throw FitError(FitProblem::KeyNotFinite, number + " is beyond the range of a double");
    };
    if (fit.scale && !FitsDouble(*fit.scale))
        refuse("the scale of the fitted key");
    const std::pair<const char*, Extended> coefficients[] = {{"a", fit.key.a}, {"b", fit.key.b},
                                                             {"c", fit.key.c}, {"d", fit.key.d},
                                                             {"e", fit.key.e}, {"f", fit.key.f}};
    for (const auto& [name, value] : coefficients) {
        if (!FitsDouble(value))
            refuse(std::string("coefficient ") + name + " of the fitted key");
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Residual& r = fit.residuals[i];
        if (!FitsDouble(r.dx) || !FitsDouble(r.dy) || !FitsDouble(r.length))
            refuse("the residual of the point " + Quoted(points[i].name));
    }
    if (!FitsDouble(fit.rms))
        refuse("the RMS of the residuals");
    if (fit.sigma0 && !FitsDouble(*fit.sigma0))
        refuse("sigma0 of the fit");
}

}  // namespace

std::string_view FitModelName(FitModel model) {
    switch (model) {
        case FitModel::Rigid:
            return "rigid";
        case FitModel::Similarity:
            return "similarity";
        case FitModel::Affine:
            return "affine";
    }
    return "?";
}

// The match is exact and case-sensitive: "affine" is found, "Affine" gives nullopt.
std::optional<FitModel> FitModelFromName(std::string_view name) {
    for (FitModel model : {FitModel::Rigid, FitModel::Similarity, FitModel::Affine}) {
        if (FitModelName(model) == name)
            return model;
    }
    return std::nullopt;
}

// Rigid has a rotation and two shifts, similarity adds a scale, affine has six free coefficients.
int FitUnknowns(FitModel model) {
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

// Each point gives two equations, so the count must satisfy 2n >= FitUnknowns: two points give 4
// for the 3 or 4 unknowns, three give 6 for the affine 6.
std::size_t FitMinimumPoints(FitModel model) {
    return model == FitModel::Affine ? 3 : 2;
}

// Each coordinate is rounded to a double once, at the end; a result too large for one throws from
// StoreDouble.
PlanePoint ApplyAffineKey(const AffineKey& key, double x, double y) {
    const Extended ex = x;
    const Extended ey = y;
    return {StoreDouble(key.a * ex + key.b * ey + key.c),
            StoreDouble(key.d * ex + key.e * ey + key.f)};
}

FitResult FitKey(FitModel model, std::span<const CommonPoint> points) {
    CheckPoints(model, points);

    const Extended mx = Mean(points, [](const CommonPoint& p) { return p.x; });
    const Extended my = Mean(points, [](const CommonPoint& p) { return p.y; });
    const Extended mX = Mean(points, [](const CommonPoint& p) { return p.reducedX; });
    const Extended mY = Mean(points, [](const CommonPoint& p) { return p.reducedY; });

    // Sums of products of the centred coordinates: p = conditional, q = reduced.
    Extended sxx = 0, sxy = 0, syy = 0;           // p·p
    Extended sxX = 0, syX = 0, sxY = 0, syY = 0;  // p·q
    for (const CommonPoint& pt : points) {
        const Extended px = pt.x - mx;
        const Extended py = pt.y - my;
        const Extended qx = pt.reducedX - mX;
        const Extended qy = pt.reducedY - mY;
        sxx += px * px;
        sxy += px * py;
        syy += py * py;
        sxX += px * qx;
        syX += py * qx;
        sxY += px * qy;
        syY += py * qy;
    }

    FitResult result;
    result.model = model;
    AffineKey& k = result.key;
    if (model == FitModel::Affine) {
        // The determinant is the product of the two eigenvalues, so det / larger² is the smaller
        // over the larger: eigenvalues 4 and 1 give 4 / 16 = 1/4. Eigenvalues grow with the square
        // of the spread, so the limit of 1e-12 means a spread across the line of about a millionth
        // of that along it.
        const Extended det = sxx * syy - sxy * sxy;
        const Extended half = (sxx + syy) / 2;
        const Extended larger = half + std::hypot((sxx - syy) / 2, sxy);
        if (!(det > kCollinearRatio * larger * larger)) {
            throw FitError(FitProblem::Collinear,
                           "the conditional points lie on one line; the affine key needs three "
                           "points off one line");
        }
        // Cramer's rule on the 2 x 2 normal equations; a and b depend only on the reduced x, d and
        // e only on the reduced y.
        k.a = (sxX * syy - syX * sxy) / det;
        k.b = (syX * sxx - sxX * sxy) / det;
        k.d = (sxY * syy - syY * sxy) / det;
        k.e = (syY * sxx - sxY * sxy) / det;
    } else {
        // The rotation that best turns p onto q has cos ∝ Σ p·q and sin ∝ Σ p×q.
        const Extended dot = sxX + syY;
        const Extended cross = sxY - syX;
        const Extended length = std::hypot(dot, cross);
        // Happens for distinct points too: a square of points (±1, 0), (0, ±1) paired with its
        // mirror image gives dot = 2 - 2 = 0 and cross = 0.
        if (length == 0) {
            throw FitError(FitProblem::NoRotation,
                           "the common points fix no rotation: every rotation fits them equally "
                           "well");
        }
        result.rotation = std::atan2(cross, dot) * kDegreesPerRadian;
        // Dividing by length leaves a pure cosine and sine; dividing by sxx + syy leaves the scale
        // in them. With dot 0, cross 8 and sxx + syy 4, the rotation is 90 degrees, d is 1 for
        // rigid and 2 for similarity, whose scale is 2.
        const Extended divisor = model == FitModel::Rigid ? length : sxx + syy;
        k.a = dot / divisor;
        k.d = cross / divisor;
        k.b = -k.d;
        k.e = k.a;
        if (model == FitModel::Similarity)
            result.scale = length / (sxx + syy);
    }
    // The shifts carry the conditional centroid onto the reduced one, so they need the final a, b,
    // d and e.
    k.c = mX - (k.a * mx + k.b * my);
    k.f = mY - (k.d * mx + k.e * my);

    Extended sum = 0;
    result.residuals.reserve(points.size());
    for (const CommonPoint& pt : points) {
        const Extended px = pt.x - mx;
        const Extended py = pt.y - my;
        Residual r;
        // Given minus fitted. Working from the centroids makes c and f drop out, which avoids
        // cancelling large shifts against large coordinates.
        r.dx = (pt.reducedX - mX) - (k.a * px + k.b * py);
        r.dy = (pt.reducedY - mY) - (k.d * px + k.e * py);
        r.length = std::sqrt(r.dx * r.dx + r.dy * r.dy);  // no double squares beyond range
        sum += r.dx * r.dx + r.dy * r.dy;
        result.residuals.push_back(r);
    }

    const auto n = static_cast<Extended>(points.size());
    result.rms = std::sqrt(sum / n);
    // With nothing redundant, as with two points for a similarity key (4 - 4), sigma0 stays unset
    // and no point is flagged.
    const long redundancy = 2 * static_cast<long>(points.size()) - FitUnknowns(model);
    if (redundancy > 0) {
        const Extended sigma0 = std::sqrt(sum / static_cast<Extended>(redundancy));
        result.sigma0 = sigma0;
        std::size_t largest = 0;
        for (std::size_t i = 1; i < result.residuals.size(); ++i) {
            // The strict comparison keeps the earliest point on a tie.
            if (result.residuals[i].length > result.residuals[largest].length)
                largest = i;
        }
        // At most one point is flagged. Its squared length cannot exceed sum, so passing 3 sigma0
        // takes a redundancy above 9: a similarity key needs seven points (14 - 4 = 10) before a
        // flag is possible.
        if (result.residuals[largest].length > 3 * sigma0) {
            result.residuals[largest].flagged = true;
            result.flagged = largest;
        }
    }
    CheckFitsDouble(result, points);
    return result;
}

}  // namespace tabtransform

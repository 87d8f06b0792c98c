#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/extended.h"

namespace tabtransform {

// The three keys that can be fitted to common points, by their number of unknowns u:
//   Rigid       rotation + shift                 u = 3, at least 2 points
//   Similarity  rotation + one scale + shift     u = 4, at least 2 points
//   Affine      six free coefficients            u = 6, at least 3 points not on one line
enum class FitModel { Rigid, Similarity, Affine };

// "rigid", "similarity", "affine", and back; an unknown name gives nothing.
std::string_view FitModelName(FitModel model);
std::optional<FitModel> FitModelFromName(std::string_view name);
int FitUnknowns(FitModel model);               // 3, 4, 6
std::size_t FitMinimumPoints(FitModel model);  // 2, 2, 3

// One common point: its name and its coordinates in the conditional frame (x, y) and in the
// reduced frame (reducedX, reducedY). X is the first coordinate of a control point's pair.
struct CommonPoint {
    std::string name;
    double x = 0, y = 0;
    double reducedX = 0, reducedY = 0;
};

struct PlanePoint {
    double x = 0, y = 0;
    bool operator==(const PlanePoint&) const = default;
};

// X' = a·X + b·Y + c, Y' = d·X + e·Y + f. The default key leaves every point where it is.
struct AffineKey {
    Extended a = 1, b = 0, c = 0;
    Extended d = 0, e = 1, f = 0;
    bool operator==(const AffineKey&) const = default;
};

// Carries one point through the key: both sums are formed in extended precision and each is
// rounded once to a double. A result beyond a double throws "Floating point overflow".
//   {a=0, b=-1, c=1000, d=1, e=0, f=2000} on (150, 250) -> (750, 2150)
//   the default key on (x, y) -> (x, y), bit for bit
PlanePoint ApplyAffineKey(const AffineKey& key, double x, double y);

// The residual of one point: its given reduced coordinates minus those the key gives it, kept in
// extended precision; length = sqrt(dx² + dy²).
struct Residual {
    Extended dx = 0, dy = 0;
    Extended length = 0;
    bool flagged = false;
};

struct FitResult {
    FitModel model = FitModel::Rigid;
    AffineKey key;
    // Degrees in (-180, 180], growing from +X toward +Y like the directional angles; Rigid and
    // Similarity only.
    std::optional<Extended> rotation;
    // Similarity only: the factor every distance is multiplied by.
    std::optional<Extended> scale;
    std::vector<Residual> residuals;  // one per point, in the order given
    Extended rms = 0;                 // sqrt(Σ(dx² + dy²) / N)
    // sqrt(Σ(dx² + dy²) / (2N - u)); none when 2N = u (two points for Similarity, three for
    // Affine), where the points fix the key and nothing is left to check it.
    std::optional<Extended> sigma0;
    // The point with the largest residual, when that residual exceeds 3 × sigma0 (the first of
    // equal ones). The largest residual is never above sqrt(2N - u) × sigma0, so a point can be
    // flagged only from 2N - u > 9 on: 7 points for Rigid and Similarity, 8 for Affine.
    std::optional<std::size_t> flagged;
};

// Why a set of common points gives no key.
enum class FitProblem {
    NotFinite,            // a coordinate is infinite or not a number
    TooFewPoints,         // fewer points than the model needs
    DuplicateName,        // two points share one name
    ConditionalCoincide,  // every conditional point is the same point
    ReducedCoincide,      // every reduced point is the same point
    Collinear,            // Affine: the conditional points lie on one line
    NoRotation,           // Rigid, Similarity: every rotation fits equally well
    KeyNotFinite,         // a number of the fit is beyond the range of a double
};

// The message names the cause, and the point where there is one:
//   "the affine key needs at least 3 common points, 2 given"
//   "the name \"P2\" is given to two points"
//   "all conditional points coincide"
//   "the conditional points lie on one line; the affine key needs three points off one line"
//   "the scale of the fitted key is beyond the range of a double"
class FitError : public std::runtime_error {
  public:
    FitError(FitProblem problem, const std::string& message)
        : std::runtime_error(message), problem_(problem) {}
    FitProblem Problem() const { return problem_; }

  private:
    FitProblem problem_;
};

// The least-squares key of the model over the common points: the sum of the squared residual
// lengths is the smallest any key of the model gives. Coordinates are taken relative to the
// centroid of each frame, so large survey coordinates cost no precision; all sums run in
// extended precision.
//
// Rigid, conditional (0,0) (100,0) -> reduced (1000,2000) (1000,2100):
//   a = 0, b = -1, c = 1000, d = 1, e = 0, f = 2000; rotation 90; residuals 0.
// Similarity, conditional (0,0) (100,0) -> reduced (10,20) (10,220):
//   a = 0, b = -2, c = 10, d = 2, e = 0, f = 20; rotation 90; scale 2; sigma0 none.
// Rigid, conditional (0,0) (100,0) -> reduced (0,0) (102,0) (the second distance 2 too long):
//   rotation 0, c = 1, f = 0; residuals (-1,0) and (1,0); rms 1; sigma0 sqrt(2).
// Affine, conditional (0,0) (1,0) (0,1) (1,1) -> (5,7) (7,8) (4,10) (6,11):
//   a = 2, b = -1, c = 5, d = 1, e = 3, f = 7; residuals 0; sigma0 0.
// Collinearity: the conditional points count as lying on one line when the spread across their
// best line is below about a millionth of the spread along it (the smaller eigenvalue of their
// scatter matrix below 1e-12 of the larger); an affine key from such points would be mostly
// noise.
// Every number of the result fits a double: the key is shown, written to the journal and carried
// through a run as doubles, where a number beyond a double would be an infinity. A fit that
// gives one is refused (KeyNotFinite), naming the first of: the scale, the coefficients a to f,
// the residual of a point (in the order given), the RMS, sigma0. Finite coordinates give such a
// fit when the conditional points lie too close together for the reduced ones, or the
// coordinates come near the largest double:
//   Similarity, conditional (0,0) (1e-300,0) -> reduced (0,0) (1e300,0): the scale would be
//     1e600; "the scale of the fitted key is beyond the range of a double".
//   Rigid, conditional (-1.5e308,0) (-1.5e308,1) -> reduced (1.5e308,0) (1.5e308,1): c would be
//     3e308; "coefficient c of the fitted key is beyond the range of a double".
// Throws FitError; checks in the order of FitProblem.
FitResult FitKey(FitModel model, std::span<const CommonPoint> points);

}  // namespace tabtransform

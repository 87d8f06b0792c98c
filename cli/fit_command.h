#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/fit.h"

namespace tabtransform {

// `tabtransform-cli fit [--model rigid|similarity|affine] [--json] POINTS`: fits the key of the
// model (rigid unless given) to the common points of the file and prints it with the residuals.
// Arguments are those after "fit". Exit status 0; 2 for a usage error or a points file that
// cannot be read or gives no key, with the reason on `err` and nothing on `out`.
int RunFitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// One line for the key a run uses: "rigid fit of 5 common points, RMS 0.0123".
std::string FitSummary(const FitResult& fit, std::size_t points);

// The usage text of `fit --help`.
std::string FitUsageText();

// The report for people: the model and number of points, the six coefficients, the rotation in
// decimal degrees and as D° M′ S″, the scale, RMS and sigma0, then the residuals largest first,
// the flagged point marked with '*'. Names are written as they are, byte for byte.
std::string FitReport(const FitResult& fit, std::span<const CommonPoint> points);

// The one JSON object of --json:
//   {"model": "rigid", "points": 2, "a": 0, "b": -1, "c": 1000, "d": 1, "e": 0, "f": 2000,
//    "rotation": 90, "scale": null, "rms": 0, "sigma0": 0,
//    "residuals": [{"name": "P1", "dx": 0, "dy": 0, "flagged": false}, ...]}
// on one line, residuals in the order of the points. Each number is the value rounded to a
// double and written with 17 significant digits, which reads back as the same double. "rotation"
// is null for the affine model, "scale" for all but similarity, "sigma0" when 2N equals the
// number of unknowns. JSON has no infinity and no NaN: a number that is neither as a double
// (FitKey gives none) is refused, FitError(KeyNotFinite) naming it, "dx of the point \"P3\" is
// not a finite number, and JSON has no other kind". Names are JSON strings: a name that is valid
// UTF-8 is written as it is (with '"', '\' and control characters escaped); in a name that is
// not, every byte from 0x80 up is written as \u00XX, the code point equal to the byte's value, so
// that no byte is lost.
std::string FitJson(const FitResult& fit, std::span<const CommonPoint> points);

}  // namespace tabtransform

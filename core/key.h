#pragma once

#include <variant>

#include "core/fit.h"
#include "core/transform.h"

namespace tabtransform {

// The key a conversion carries control points with: the two-point parameters of the entry fields
// (shift from the station point, turn about it), or a key fitted to common points.
using Key = std::variant<TransformParameters, AffineKey>;

// Carries one control point, X the first number of its pair and Y the second, into `point`.
// The two-point parameters go through TransformPoint exactly as the line rewrite always passed
// them (station, point with Z 0, reduced station, Rotation), so their results stay bit for bit
// the same; Z is written only where TransformPoint writes it. A fitted key writes X and Y through
// ApplyAffineKey and leaves Z as it was.
//   AffineKey{0, -1, 1000, 1, 0, 2000}, point (150, 250) -> X 750, Y 2150
//   TransformParameters with X1 100, Y1 200, Rotation 90, point (150, 250) -> X 50, Y 250
void TransformWithKey(const Key& key, double y, double x, TMapPoint& point);

}  // namespace tabtransform

#pragma once

#include <variant>

#include "core/fit.h"
#include "core/transform.h"

namespace tabtransform {

// The key a conversion carries control points with: the two-point parameters of the entry fields
// (shift from the station point, turn about it), or a key fitted to common points.
using Key = std::variant<TransformParameters, AffineKey>;

// Carries one point with either kind of key. The two-point parameters go through Transform; a
// fitted key carries X and Y through ApplyAffineKey and leaves Z as it was.
//   AffineKey{0, -1, 1000, 1, 0, 2000}, point (150, 250) -> (750, 2150)
//   TransformParameters with station (100, 200), rotation 90, point (150, 250) -> (50, 250)
MapPoint TransformWithKey(const Key& key, const MapPoint& point);

}  // namespace tabtransform

#pragma once

#include "core/transform.h"

// Station (100, 200) carried onto (1100, 2200) without rotation: a plain shift by +1000 in X and
// +2000 in Y, easy to check by eye.
inline tabtransform::TransformParameters Shift() {
    tabtransform::TransformParameters p;
    p.conditional.station.x = 100;
    p.conditional.station.y = 200;
    p.reduced.station.x = 1100;
    p.reduced.station.y = 2200;
    return p;
}

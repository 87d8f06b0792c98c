#pragma once

#include "core/transform.h"

// Station (100, 200) carried onto (1100, 2200) without rotation: a plain shift by +1000 in X and
// +2000 in Y, easy to check by eye.
inline tabtransform::TransformParameters Shift() {
    tabtransform::TransformParameters p;
    p.X1 = 100;
    p.Y1 = 200;
    p.EX1 = 1100;
    p.EY1 = 2200;
    return p;
}

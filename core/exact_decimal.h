#pragma once

#include "core/extended.h"

namespace tabtransform {

// Exact conversions between extended values and decimal digits. Each has a plain form that goes
// through the C library and is right for every input, and a fast form that handles the common
// magnitudes with integer arithmetic and gives the very same result; the fast form says when an
// input is not its to handle. Callers use the combined form.

// A positive magnitude rounded to 18 significant digits, to nearest with ties to even:
// magnitude ~ 0.d1 d2 ... d18 x 10^exponent, d1 never '0'.
struct Digits18 {
    char digits[18];
    int exponent;

    bool operator==(const Digits18& other) const = default;
};

// Any finite magnitude above zero.
Digits18 ToDigits18Plain(Extended magnitude);
// Magnitudes from 2^-6 to below 10^18; false (and `out` untouched) for the others.
bool ToDigits18Fast(Extended magnitude, Digits18& out);
Digits18 ToDigits18(Extended magnitude);

}  // namespace tabtransform

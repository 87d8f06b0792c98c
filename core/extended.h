#pragma once

#include <cmath>

#include "core/errors.h"

namespace tabtransform {

// long double is the 80-bit x87 extended format here: 64-bit significand, round to nearest even.
using Extended = long double;

static_assert(sizeof(Extended) >= 10 && __LDBL_MANT_DIG__ == 64,
              "the arithmetic relies on the 80-bit extended format");

// Storing an extended value into a 64-bit float. A finite value too large for a double is the
// overflow the floating-point unit would have trapped; too small a value quietly becomes 0 or a
// subnormal number.
//   StoreDouble(1.5L)      == 1.5
//   StoreDouble(1e-500L)   == 0.0
//   StoreDouble(1e500L)    throws "Floating point overflow"
inline double StoreDouble(Extended value) {
    const double stored = static_cast<double>(value);
    if (std::isinf(stored) && !std::isinf(value))
        ThrowOverflow();
    return stored;
}

// The nearest whole number, halves to the even one: what nearbyintl gives in the default rounding
// mode, without the save and restore of the floating-point environment that makes nearbyintl slow
// on x87. Adding 2^63 leaves no fraction bits, so the sum itself is the rounding; from 2^63 on
// every extended value is whole already.
//   NearestWhole(2.5L) == 2   NearestWhole(-3.5L) == -4   NearestWhole(-0.25L) == -0.0
inline Extended NearestWhole(Extended value) {
    constexpr Extended kNoFraction = 9223372036854775808.0L;  // 2^63
    if (!(std::fabs(value) < kNoFraction))                    // NaN and infinities too
        return value;
    if (std::signbit(value))
        return -((-value + kNoFraction) - kNoFraction);
    return (value + kNoFraction) - kNoFraction;
}

}  // namespace tabtransform

#pragma once

#include <string_view>

#include "core/extended.h"

namespace tabtransform {

// Exact conversions between extended values and decimal digits. Each has a plain form that works
// with whole numbers of any size and is right for every input, and a fast form that handles the
// common magnitudes with machine integers and gives the very same result; the fast form says when
// an input is not its to handle. Callers use the combined form. Neither form asks the C library,
// so every platform gives the same bits (some C libraries read a long double through a double:
// "0.1" as 0.1000000000000000055511151 instead of 0.1000000000000000000013553).

// A positive magnitude rounded to 18 significant digits, to nearest with ties to even:
// magnitude ~ 0.d1 d2 ... d18 x 10^exponent, d1 never '0'.
struct Digits18 {
    char digits[18];
    int exponent;

    bool operator==(const Digits18& other) const = default;
};

// Any finite magnitude above zero.
//   ToDigits18Plain(0.1L)        -> "100000000000000000" E0  (0.1000000000000000000013553)
//   ToDigits18Plain(LDBL_TRUE_MIN) -> "364519953188247460" E-4950
Digits18 ToDigits18Plain(Extended magnitude);
// Magnitudes from 2^-6 to below 10^18; false (and `out` untouched) for the others.
bool ToDigits18Fast(Extended magnitude, Digits18& out);
Digits18 ToDigits18(Extended magnitude);

// The number `digits` x 10^scale (digits '0'..'9', no leading zero, at least one), correctly
// rounded to the extended format. False when it lies beyond the extended range; a number too
// small for it becomes 0 or a subnormal value.
//   ("1", -1)    -> 0.1L, the extended value nearest to 1/10, not the double 0.1
//   ("1", 4933)  -> false        ("1", -4960) -> true, 0
bool DecimalToExtendedPlain(std::string_view digits, long long scale, Extended& value);
// At most 19 digits and |scale| at most 27: one exact integer and one exact power of ten, so a
// single multiplication or division rounds once. False for anything else.
bool DecimalToExtendedFast(std::string_view digits, long long scale, Extended& value);
bool DecimalToExtended(std::string_view digits, long long scale, Extended& value);

}  // namespace tabtransform

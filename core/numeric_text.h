#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/angle_dms.h"
#include "core/extended.h"

namespace tabtransform {

// Strict reading of a number typed by the user, with the user's decimal separator only (passed
// in: '.' or ',' as the regional settings say).
// Form: spaces, optional sign, digits with at most one separator (at least one of the two),
// optional exponent ('E'/'e', optional sign, digits read until the magnitude reaches 500),
// spaces, end. Only the character 32 counts as a space.
// With '.' as the separator:
//   "12.5" -> 12.5      " -3.25 " -> -3.25     "1e3" -> 1000    "1e" -> 1
//   "."    -> 0         "-."      -> -0        "1e500" -> 1e500 (extended range)
//   "12,5", "", "   ", "-", "e5", "1e5000", "\t5"  throw "'<text>' is not a valid floating
//   point value" with the text exactly as given.
Extended ParseFloatStrict(std::string_view text, char separator);

// The general format: at most 15 significant digits, no trailing zeros, plain form for decimal
// exponents from -3 to 15 (value = 0.d1d2... x 10^E), exponent form otherwise.
//   0.1+0.2 -> "0.3"   1.0/3 -> "0.333333333333333"   0.0001 -> "0.0001"   0.00001 -> "1E-5"
//   1e15 -> "1E15"     1234567890123445 -> "1.23456789012345E15"   -0.0 -> "0"
//   infinities and NaN -> "INF", "-INF", "NAN"
std::string FormatGeneral(Extended value, char separator);
// Appends the same text to out; the hot path of the file rewrite.
void AppendFormatGeneral(std::string& out, Extended value, char separator);

// Nearest whole number, exact halves to the even one.
//   0.5 -> 0   1.5 -> 2   2.5 -> 2   -2.5 -> -2   2^63 throws "Invalid floating point operation"
std::int64_t RoundToWhole(Extended value);

// Number of decimal places from the text of the rounding field: trimmed of characters 0..32, an
// empty text is "0", the first '.' or ',' is turned into the user's separator, then read strictly
// and rounded with RoundToWhole. The value does not depend on the separator; the text a failure
// quotes does ("a,b" fails as 'a.b' with '.').
//   "2.6" -> 3   "2.5" -> 2   "3.5" -> 4   "" -> 0   " 3 " -> 3   "1e3" -> 1000
//   "abc" throws "'abc' is not a valid floating point value"
//   "1e19" and anything outside the 32-bit range throw "Invalid floating point operation"
std::int32_t ParseDigits(std::string_view text, char separator);

// Tolerant reading of a coordinate cut out of a control-point line: digits stay, '.' and ','
// both become the user's separator, a '-' stays only in front, everything else goes; runs of
// separators lose their first one; an empty result gives the default. The value does not depend
// on the separator; the filtered text a failure quotes is written with it. A trailing exponent ('E'
// or 'e', an optional sign, digits) right after a digit or a separator is kept aside from that
// filter and read with the mantissa, so that every number FormatGeneral writes reads back as
// itself.
//   "12,5" -> 12.5   " -3,25m " -> -3.25   "X=1234,56" -> 1234.56   "1e5" -> 100000
//   "3E-5" -> 3e-5   "-2E-5" -> -2e-5      "1 234,5E+2" -> 123450   "e5" -> 5   "1-e5" -> 15
//   "m-5" -> -5      "12..5" -> 12.5       "1,2,,3" -> 12.3         "-" -> -0
//   "1,2,3" throws (two separators apart), with the text as filtered ("1.2.3E5" for "1,2,3e5");
//   a value beyond a double throws "Floating point overflow".
double ParseCoordinate(std::string_view text, double fallback, char separator);
// The same without the shortcut for ordinary texts (digits, one separator, a '-' in front); the
// reference that shortcut is held to.
double ParseCoordinatePlain(std::string_view text, double fallback, char separator);

// Rounds the fraction part of a value to N decimal places; ties go to the even last digit, and
// with N = 0 every exact half goes toward zero.
//   (2.5, 0) -> 2   (3.5, 0) -> 3   (2.6, 0) -> 3   (1.25, 1) -> 1.2   (1.35, 1) -> 1.4
//   (0.35, 1) -> 0.3   (2.675, 2) -> 2.67   N < 0 or N > 18 throws "Invalid floating point
//   operation" (an N beyond the extended range, "Floating point overflow").
double RoundToDigits(double value, std::int32_t digits);

// Splits decimal degrees. The two roundings to a double decide: 1/3 -> (0, 20, 0).
//   45.5 -> (45, 30, 0)   -0.5 -> (0, -30, 0)   -0.01 -> (0, 0, -36)
//   12.9999999 -> (12, 59, 59.99964...)   degrees outside 32 bits throw
//   "Invalid floating point operation".
AngleDms AngleToDms(double angle);

// An angle as a person reads it, "D° M′ S″" with the angle's sign in front; the seconds are
// written by the caller (their number of places and separator are the caller's), without sign.
//   (AngleToDms(-0.573), "22.8") -> "-0° 34′ 22.8″"     (AngleToDms(90), "0") -> "90° 0′ 0″"
std::string DmsText(const AngleDms& dms, std::string_view seconds);

// A number as a coordinate is written into a control-point line: FormatGeneral with '.'.
//   1150.2 -> "1150.2"   7519 -> "7519"
std::string CoordinateText(double value);

// A number written so that reading it back gives the same double: 17 significant digits, plain
// for decimal exponents from -4 to 16 and in exponent form otherwise, no trailing zeros, '.'
// whatever the locale.
//   0.5 -> "0.5"   -0.1 -> "-0.10000000000000001"   1e-7 -> "9.9999999999999995e-08"
std::string ExactText(double value);

// Reads one number of a georeferencing file: an optional sign, digits with at most one '.', an
// optional exponent; nothing else, no blanks. nullopt for anything else and for numbers beyond a
// double.
//   "0.5" -> 0.5   "-1.25E+02" -> -125   "+3" -> 3   ".5" -> 0.5
//   "", "1,5", "abc", "1e999", "inf", "nan", " 1" -> nullopt
std::optional<double> ReadPlainNumber(std::string_view text);

}  // namespace tabtransform

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A second, plain reading of the number texts, kept apart from the code under test so that the
// two can be compared.
namespace fuzz {

// A text of the strict form, taken apart.
struct StrictNumber {
    bool negative = false;
    std::string digits;              // the digits before and after the separator, in order
    std::size_t fractionDigits = 0;  // how many of them stood after the separator
    long long exponent = 0;          // the exponent as written, with its sign
    bool hasExponent = false;

    // Digits without the leading zeros: what the value is accumulated from.
    std::size_t SignificantDigits() const;
    // The power of ten the accumulated digits are scaled by.
    long long Scale() const { return exponent - static_cast<long long>(fractionDigits); }
    // Digits that stand before the separator once leading zeros are gone: the value lies in
    // [10^(n-1), 10^n) for n > 0 and has no exponent.
    std::size_t IntegerDigits() const;
    // The same number written for strtold: digits, 'e', scale.
    std::string Canonical() const;
    // The decimal value rounded once to long double; `overflow` tells a value beyond its range.
    long double Value(bool& overflow) const;
    // Whether the rule for the value fixes it exactly: at most 19 accumulated digits and a
    // scale of at most 27 in magnitude leave room for a single rounding only.
    bool ValueIsExact() const;
};

// Reads `text` by the accepted form: spaces (32 only), a sign, digits, the separator and more
// digits (at least one character of these two), an exponent ('E' or 'e', a sign, digits read
// while the magnitude is below 500), spaces, the end. Nothing else is accepted.
std::optional<StrictNumber> ReadStrictForm(std::string_view text, char separator);

// Whether `text` has the shape of the general number format with `separator`: a '-', then either
// plain digits with at most one separator, or one digit, optional separator and digits, 'E', an
// optional '-' and an exponent without leading zeros; at most 15 significant digits, no trailing
// zero after the separator; or "0", "INF", "-INF", "NAN".
bool IsGeneralFormat(std::string_view text, char separator);

// Whether a text of the general format is written in plain form, which the tolerant coordinate
// reading understands; the exponent letter it would drop.
inline bool IsPlainForm(std::string_view text) {
    return text.find('E') == std::string_view::npos && text.find('N') == std::string_view::npos;
}

}  // namespace fuzz

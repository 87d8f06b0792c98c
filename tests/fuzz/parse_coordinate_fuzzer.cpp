// Tolerant coordinate reading against a plain filter and the strict form.
// Input: the first byte picks the user's decimal separator (odd: ',', even: '.'); the rest is
// the coordinate text.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/numeric_text.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "number_form.h"

using namespace tabtransform;
using fuzz::Require;

namespace {

constexpr double kFallback = -7.25;

// What the strict reading is given: the text without control characters and blanks at its
// ends; a trailing exponent kept aside; of the rest digits kept, both separators made the
// user's, a '-' kept only as the first character so far, everything else deleted; then, while
// two separators stand side by side, the first separator of the text goes; a lone "-" is "-0";
// the exponent put back as "E", its sign and its digits.
std::string Filtered(std::string_view text, char separator) {
    auto control = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && control(text[begin]))
        ++begin;
    while (end > begin && control(text[end - 1]))
        --end;

    // The exponent: 'E' or 'e', perhaps a sign, one digit or more, at the end and right after a
    // digit, '.' or ','. Looked for from the letter's side this time.
    std::string exponent;
    for (std::size_t e = begin + 1; e < end; ++e) {
        if (text[e] != 'E' && text[e] != 'e')
            continue;
        const char before = text[e - 1];
        if (!digit(before) && before != '.' && before != ',')
            continue;
        std::size_t k = e + 1;
        if (k < end && (text[k] == '+' || text[k] == '-'))
            ++k;
        if (k == end)
            continue;
        bool digitsOnly = true;
        for (std::size_t j = k; j < end; ++j)
            digitsOnly = digitsOnly && digit(text[j]);
        if (!digitsOnly)
            continue;
        exponent = "E" + std::string(text.substr(e + 1, end - e - 1));
        end = e;
        break;
    }

    std::string kept;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            kept += c;
        else if (c == '.' || c == ',')
            kept += separator;
        else if (c == '-' && kept.empty())
            kept += c;
    }
    for (;;) {
        bool pair = false;
        for (std::size_t i = 0; i + 1 < kept.size(); ++i)
            pair = pair || (kept[i] == separator && kept[i + 1] == separator);
        if (!pair)
            break;
        kept.erase(kept.find(separator), 1);
    }
    return (kept == "-" ? "-0" : kept) + exponent;
}

// The decade of a value of the strict form: it lies in [10^(d-1), 10^d); a very small number
// for zero.
long long Decade(const fuzz::StrictNumber& form) {
    const std::size_t first = form.digits.find_first_not_of('0');
    if (first == std::string::npos)
        return -100000;
    const auto integer = static_cast<long long>(form.digits.size() - form.fractionDigits);
    return integer - static_cast<long long>(first) + form.exponent;
}

// The outcomes a value in the decade [10^(n-1), 10^n) may have: a double below 10^308, the
// double overflow up to the end of the long double range near 10^4932, the strict reading's
// refusal beyond. A boundary decade allows both of its neighbours.
struct Allowed {
    bool value;
    bool overflow;
    bool refused;
};

Allowed ByDecade(long long n) {
    if (n <= 308)
        return {true, false, false};
    if (n == 309)
        return {true, true, false};
    if (n <= 4932)
        return {false, true, false};
    if (n == 4933)
        return {false, true, true};
    return {false, false, true};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const fuzz::NumberInput input = fuzz::ReadNumberInput(data, size);
    const char separator = input.separator;
    const std::string& text = input.text;
    const std::string filtered = Filtered(text, separator);
    const auto form = fuzz::ReadStrictForm(filtered, separator);

    double value = 0;
    try {
        value = ParseCoordinate(text, kFallback, separator);
    } catch (const ConversionError& e) {
        const std::string message = e.what();
        Require(!filtered.empty(), "a text with nothing to read failed", text);
        if (!form) {
            Require(message == fuzz::AsWhat(fuzz::NotAFloatMessage(filtered)),
                    "a refused coordinate names another text than the filtered one", message);
            return 0;
        }
        Require(form->hasExponent == (filtered.find('E') != std::string::npos),
                "the filter left an exponent that was not at the end", filtered);
        const Allowed allowed = ByDecade(Decade(*form));
        if (message == kOverflow) {
            Require(allowed.overflow, "a coordinate overflowed that fits a double", filtered);
        } else {
            Require(allowed.refused && message == fuzz::AsWhat(fuzz::NotAFloatMessage(filtered)),
                    "a coordinate of the accepted form failed", message);
        }
        return 0;
    }

    if (filtered.empty()) {
        Require(value == kFallback && std::signbit(value) == std::signbit(kFallback),
                "a text without digits did not give the default", text);
        return 0;
    }
    Require(form.has_value(), "a filtered text outside the strict form was read", filtered);
    Require(ByDecade(Decade(*form)).value, "a coordinate beyond the double range gave a value",
            filtered);
    Require(std::isfinite(value), "a coordinate is not finite", filtered);
    Require(std::signbit(value) == form->negative, "the sign of a coordinate is not its '-'",
            filtered);

    bool overflow = false;
    const long double reference = form->Value(overflow);
    const double stored = static_cast<double>(reference);
    if (form->ValueIsExact()) {
        // The decimal rounded once to long double, then to a double.
        Require(value == stored, "a short coordinate is not the decimal it shows", filtered);
    } else if (std::fabs(stored) >= DBL_MIN) {
        Require(std::fabs(value - stored) <= 1e-15 * std::fabs(stored),
                "a long coordinate is too far from its decimal", filtered);
    } else {
        Require(std::fabs(value - stored) <= 2 * DBL_TRUE_MIN,
                "a tiny coordinate is too far from its decimal", filtered);
    }
    return 0;
}

/*
 * Provides two independent checks on number texts: ReadStrictForm takes an input apart into sign,
 * digits and exponent, and IsGeneralFormat tells whether a text has the shape of a number written
 * with at most 15 digits. Both scan from left to right with Span and accept only if the whole text
 * is used up. StrictNumber then answers questions about the parsed digits without going back to
 * the text.
 */
#include "number_form.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace fuzz {

namespace {

// A plain range test, so the result depends on no locale and is defined for negative char values.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Counts the characters from `at` on that satisfy `pred`.
template <typename Pred>
std::size_t Span(std::string_view text, std::size_t at, Pred pred) {
    std::size_t n = 0;
    while (at + n < text.size() && pred(text[at + n]))
        ++n;
    return n;
}

}  // namespace

// Leading zeros do not count, trailing ones do: "00120" gives 3. A zero gives 0.
std::size_t StrictNumber::SignificantDigits() const {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? 0 : digits.size() - first;
}

// For 001.23 the digits are "00123" with 2 in the fraction: 3 - 2 = 1. For 0.012 the first nonzero
// digit lies in the fraction, so the result is 0.
std::size_t StrictNumber::IntegerDigits() const {
    const std::size_t integer = digits.size() - fractionDigits;
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos || first >= integer ? 0 : integer - first;
}

// No separator is written, so the place of the point rests on Scale() alone and strtold reads the
// text alike in any locale. The "0" covers an input such as "." that has no digits.
std::string StrictNumber::Canonical() const {
    std::string text = negative ? "-" : "";
    text += digits.empty() ? "0" : digits;
    text += 'e';
    text += std::to_string(Scale());
    return text;
}

long double StrictNumber::Value(bool& overflow) const {
    const std::string text = Canonical();
    // strtold sets errno on failure but never clears it. Underflow may also give ERANGE, hence the
    // test for infinity.
    errno = 0;
    const long double value = std::strtold(text.c_str(), nullptr);
    overflow = errno == ERANGE && std::isinf(value);
    return value;
}

bool StrictNumber::ValueIsExact() const {
    const long long scale = Scale();
    // 19 digits stay below 2^64, and so does 5^27, about 7.45e18. With a 64-bit significand both
    // the digits and the power of ten are therefore held exactly.
    return SignificantDigits() <= 19 && scale >= -27 && scale <= 27;
}

std::optional<StrictNumber> ReadStrictForm(std::string_view text, char separator) {
    StrictNumber number;
    std::size_t at = Span(text, 0, [](char c) { return c == ' '; });

    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        number.negative = text[at++] == '-';

    const std::size_t whole = Span(text, at, IsDigit);
    number.digits.assign(text.substr(at, whole));
    at += whole;
    bool separatorSeen = false;
    if (at < text.size() && text[at] == separator) {
        separatorSeen = true;
        ++at;
        number.fractionDigits = Span(text, at, IsDigit);
        number.digits.append(text.substr(at, number.fractionDigits));
        at += number.fractionDigits;
    }
    // "." alone passes as a zero; "", "e5" and "- 5" do not.
    if (whole == 0 && !separatorSeen)
        return std::nullopt;

    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        number.hasExponent = true;
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            negativeExponent = text[at++] == '-';
        long long magnitude = 0;
        // The test runs before each digit is added, so "4999" passes and "5000" fails. The
        // magnitude never exceeds 4999 and cannot overflow. An "e" without digits means exponent
        // 0.
        for (; at < text.size() && IsDigit(text[at]); ++at) {
            if (magnitude >= 500)
                return std::nullopt;  // a digit is left once the magnitude reached 500
            magnitude = magnitude * 10 + (text[at] - '0');
        }
        number.exponent = negativeExponent ? -magnitude : magnitude;
    }

    at += Span(text, at, [](char c) { return c == ' '; });
    // Whatever is left rejects the text: "1.2.3" stops at its second point.
    if (at != text.size())
        return std::nullopt;
    return number;
}

bool IsGeneralFormat(std::string_view text, char separator) {
    if (text == "0" || text == "INF" || text == "-INF" || text == "NAN")
        return true;
    if (text.starts_with('-'))
        text.remove_prefix(1);

    const std::size_t lead = Span(text, 0, IsDigit);
    if (lead == 0)
        return false;
    std::size_t at = lead;
    std::string_view fraction;
    if (at < text.size() && text[at] == separator) {
        const std::size_t n = Span(text, at + 1, IsDigit);
        if (n == 0)
            return false;
        fraction = text.substr(at + 1, n);
        at += 1 + n;
        if (fraction.back() == '0')
            return false;  // trailing zeros are never written
    }
    const std::string_view integer = text.substr(0, lead);

    if (at == text.size()) {
        // Plain form: 0.0001 <= magnitude < 10^15.
        if (integer.size() > 1 && integer.front() == '0')
            return false;
        if (integer == "0") {
            if (fraction.empty())
                return false;  // zero itself is "0" and has no sign
            // A nonzero digit is certain to be found, since the last one was checked above. 0.0001
            // has 3 zeros and passes; 0.00001 must use the exponent form.
            const std::size_t zeros = fraction.find_first_not_of('0');
            return zeros <= 3 && fraction.size() - zeros <= 15;
        }
        return integer.size() + fraction.size() <= 15;
    }

    // Exponent form: one leading digit, then the exponent outside the plain range.
    if (lead != 1 || integer == "0" || text[at] != 'E')
        return false;
    if (1 + fraction.size() > 15)
        return false;
    ++at;
    const bool negativeExponent = at < text.size() && text[at] == '-';
    if (negativeExponent)
        ++at;
    const std::size_t n = Span(text, at, IsDigit);
    // A plus sign gives n == 0, so "1E+15" fails while "1E15" passes. At most 4 digits keeps atoi
    // in range.
    if (n == 0 || at + n != text.size() || n > 4 || (n > 1 && text[at] == '0'))
        return false;
    const int shown = std::atoi(std::string(text.substr(at, n)).c_str());
    const int exponent = negativeExponent ? -shown : shown;
    // Exponents -4 to 14 belong to the plain form: 10^14 already has 15 digits.
    return exponent < -4 || exponent > 14;
}

}  // namespace fuzz

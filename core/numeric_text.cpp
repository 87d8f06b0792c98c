#include "core/numeric_text.h"

#include <cfloat>
#include <optional>
#include <system_error>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <limits>

#include "core/exact_decimal.h"

namespace tabtransform {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Trims the characters 0..32 from both ends, as the rounding field and the coordinates need.
std::string_view TrimControl(std::string_view text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

Extended ParseFloatStrict(std::string_view text, char separator) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto fail = [&]() -> Extended { ThrowNotAFloat(std::string(text)); };

    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // Significant digits, without leading zeros, and the power of ten they are scaled by.
    std::string digits;
    long long scale = 0;
    bool sawMantissa = false;
    while (i < n && IsDigit(text[i])) {
        sawMantissa = true;
        if (!(digits.empty() && text[i] == '0'))
            digits.push_back(text[i]);
        ++i;
    }
    if (i < n && text[i] == separator) {
        sawMantissa = true;
        ++i;
        while (i < n && IsDigit(text[i])) {
            if (!(digits.empty() && text[i] == '0'))
                digits.push_back(text[i]);
            --scale;
            ++i;
        }
    }
    if (!sawMantissa)
        return fail();

    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        long long exponent = 0;
        while (i < n && IsDigit(text[i]) && exponent < 500) {
            exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (i < n && IsDigit(text[i]))
            return fail();
        scale += negativeExponent ? -exponent : exponent;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return fail();

    Extended value = 0.0L;
    if (!digits.empty() && !DecimalToExtended(digits, scale, value))
        return fail();
    return negative ? -value : value;
}

void AppendFormatGeneral(std::string& out, Extended value, char separator) {
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    if (value == 0) {
        out += '0';
        return;
    }

    // The magnitude correctly rounded to 18 significant digits.
    const Digits18 figure = ToDigits18(std::fabs(value));
    int exponent = figure.exponent;  // magnitude = 0.d1d2... x 10^exponent

    // Cut to 15 digits: the sixteenth decides, halves going up.
    char d[15];
    for (int k = 0; k < 15; ++k)
        d[k] = figure.digits[k];
    int ndigits = 15;
    if (figure.digits[15] >= '5') {
        int k = 14;
        while (k >= 0 && d[k] == '9') {
            d[k] = '0';
            --k;
        }
        if (k < 0) {
            d[0] = '1';
            ndigits = 1;
            ++exponent;
        } else {
            ++d[k];
        }
    }
    while (ndigits > 1 && d[ndigits - 1] == '0')
        --ndigits;

    // The text is laid out in place and appended at once: at most a sign, 15 digits, a separator,
    // three zeros and "0", or an exponent of four digits with its sign.
    char text[32];
    char* p = text;
    if (value < 0)
        *p++ = '-';
    if (exponent >= -3 && exponent <= 15) {
        if (exponent >= 1) {
            for (int k = 0; k < exponent; ++k)
                *p++ = k < ndigits ? d[k] : '0';
            if (ndigits > exponent) {
                *p++ = separator;
                for (int k = exponent; k < ndigits; ++k)
                    *p++ = d[k];
            }
        } else {
            *p++ = '0';
            *p++ = separator;
            for (int k = exponent; k < 0; ++k)
                *p++ = '0';
            for (int k = 0; k < ndigits; ++k)
                *p++ = d[k];
        }
    } else {
        *p++ = d[0];
        if (ndigits > 1) {
            *p++ = separator;
            for (int k = 1; k < ndigits; ++k)
                *p++ = d[k];
        }
        *p++ = 'E';
        int shown = exponent - 1;
        if (shown < 0) {
            *p++ = '-';
            shown = -shown;
        }
        char reversed[8];
        int count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + shown % 10);
            shown /= 10;
        } while (shown > 0);
        while (count > 0)
            *p++ = reversed[--count];
    }
    out.append(text, static_cast<std::size_t>(p - text));
}

std::string FormatGeneral(Extended value, char separator) {
    std::string text;
    AppendFormatGeneral(text, value, separator);
    return text;
}

std::int64_t RoundToWhole(Extended value) {
    const Extended rounded = NearestWhole(value);
    constexpr Extended kLimit = 9223372036854775808.0L;  // 2^63
    if (!(rounded >= -kLimit && rounded < kLimit))
        ThrowInvalidOperation();
    return static_cast<std::int64_t>(rounded);
}

namespace {

std::int32_t NarrowWhole(std::int64_t whole) {
    // A whole number that does not fit the 32 bits it is kept in fails instead of wrapping.
    if (whole < std::numeric_limits<std::int32_t>::min() ||
        whole > std::numeric_limits<std::int32_t>::max())
        ThrowInvalidOperation();
    return static_cast<std::int32_t>(whole);
}

}  // namespace

std::int32_t ParseDigits(std::string_view text, char separator) {
    const std::string_view bare = TrimControl(text);
    std::string trimmed(bare.empty() ? std::string_view("0") : bare);
    const char other = separator == ',' ? '.' : ',';
    const char wanted = separator == ',' ? ',' : '.';
    if (const auto pos = trimmed.find(other); pos != std::string::npos)
        trimmed[pos] = wanted;
    return NarrowWhole(RoundToWhole(ParseFloatStrict(trimmed, separator)));
}

namespace {

// Where a trailing exponent begins: 'E' or 'e', an optional sign and one or more digits at the end
// of the text, right after a digit or a '.' or ','. npos when there is none. The general format
// writes small and large values so ("3E-5"), and the filter would delete the letter and the sign
// and glue the exponent's digits to the mantissa ("35").
std::size_t TrailingExponent(std::string_view text) {
    std::size_t i = text.size();
    while (i > 0 && IsDigit(text[i - 1]))
        --i;
    if (i == text.size())
        return std::string_view::npos;
    if (i > 0 && (text[i - 1] == '+' || text[i - 1] == '-'))
        --i;
    if (i < 2 || (text[i - 1] != 'E' && text[i - 1] != 'e'))
        return std::string_view::npos;
    const char before = text[i - 2];
    if (!IsDigit(before) && before != '.' && before != ',')
        return std::string_view::npos;
    return i - 1;
}

}  // namespace

double ParseCoordinatePlain(std::string_view text, double fallback, char separator) {
    std::string_view trimmed = TrimControl(text);
    // A trailing exponent is kept aside from the filter and put back after it, as "E", its sign
    // and its digits.
    std::string_view exponent;
    if (const std::size_t e = TrailingExponent(trimmed); e != std::string_view::npos) {
        exponent = trimmed.substr(e + 1);
        trimmed = trimmed.substr(0, e);
    }
    std::string kept;
    kept.reserve(trimmed.size() + exponent.size() + 1);
    for (const char c : trimmed) {
        if (IsDigit(c)) {
            kept.push_back(c);
        } else if (c == '.' || c == ',') {
            kept.push_back(separator);
        } else if (c == '-' && kept.empty()) {
            kept.push_back(c);
        }
    }
    // While two separators stand side by side, the first separator of the text goes, wherever it
    // stands. Only separators go, so two of them come to stand side by side only if they already
    // did: the passes end once the first of the last such pair is gone. Done in one sweep, since a
    // coordinate can be as long as a line.
    std::size_t doomed = 0;
    for (std::size_t i = 0, seen = 0; i < kept.size(); ++i) {
        if (kept[i] != separator)
            continue;
        ++seen;
        if (i + 1 < kept.size() && kept[i + 1] == separator)
            doomed = seen;
    }
    if (doomed > 0) {
        std::string rest;
        rest.reserve(kept.size() - doomed);
        for (const char c : kept) {
            if (c == separator && doomed > 0)
                --doomed;
            else
                rest.push_back(c);
        }
        kept.swap(rest);
    }
    if (kept == "-")
        kept = "-0";
    if (kept.empty())
        return fallback;
    // The mantissa ends with the digit or separator the exponent followed, so it is never empty.
    if (!exponent.empty()) {
        kept += 'E';
        kept += exponent;
    }
    return StoreDouble(ParseFloatStrict(kept, separator));
}

namespace {

// A coordinate written the ordinary way: digits with at most one '.' or ',' and perhaps a '-' in
// front. Filtering keeps such a text as it is, so its value is that of its digits at once. False
// for any other text, and for more significant digits than the exact fast reading takes.
bool ParseOrdinaryCoordinate(std::string_view text, double& value) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        i = 1;
    char digits[19];
    int count = 0;
    long long scale = 0;
    bool separator = false;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            anyDigit = true;
            if (separator)
                --scale;
            if (count == 0 && c == '0')
                continue;  // leading zeros are no significant digits
            if (count == static_cast<int>(sizeof digits))
                return false;
            digits[count++] = c;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else {
            return false;
        }
    }
    if (!anyDigit)
        return false;
    Extended magnitude = 0.0L;
    if (count > 0 && !DecimalToExtendedFast(std::string_view(digits, count), scale, magnitude))
        return false;
    value = StoreDouble(negative ? -magnitude : magnitude);
    return true;
}

}  // namespace

double ParseCoordinate(std::string_view text, double fallback, char separator) {
    double value;
    if (ParseOrdinaryCoordinate(TrimControl(text), value))
        return value;
    return ParseCoordinatePlain(text, fallback, separator);
}

double RoundToDigits(double value, std::int32_t digits) {
    // The grid is a true power of ten held in 64 bits. Beyond 10^18 the whole-number conversion
    // of the power fails; a negative N gives a scale of 0 and with it 0/0.
    constexpr int kExtendedMaxExponent = 4932;
    if (digits > kExtendedMaxExponent || digits < -kExtendedMaxExponent)
        ThrowOverflow();
    if (digits < 0 || digits > 18)
        ThrowInvalidOperation();
    std::int64_t scale = 1;
    for (int k = 0; k < digits; ++k)
        scale *= 10;

    const Extended whole = std::trunc(static_cast<Extended>(value));
    const Extended fraction = static_cast<Extended>(value) - whole;
    const std::int64_t k = RoundToWhole(fraction * static_cast<Extended>(scale));
    return StoreDouble(static_cast<Extended>(k) / static_cast<Extended>(scale) + whole);
}

AngleDms AngleToDms(double angle) {
    const int sign = angle < 0 ? -1 : 1;
    const Extended a = angle;
    const Extended wholeDegrees = std::trunc(a);
    AngleDms dms;
    dms.Degrees = NarrowWhole(RoundToWhole(std::fabs(wholeDegrees)));
    const double m = StoreDouble((a - wholeDegrees) * 60);
    const Extended wholeMinutes = std::trunc(static_cast<Extended>(m));
    dms.Minutes = NarrowWhole(RoundToWhole(std::fabs(wholeMinutes)));
    const double t = StoreDouble((static_cast<Extended>(m) - wholeMinutes) * 60);
    dms.Seconds = std::fabs(t);
    if (dms.Degrees != 0) {
        dms.Degrees *= sign;
    } else if (dms.Minutes != 0) {
        dms.Minutes *= sign;
    } else if (dms.Seconds != 0) {
        dms.Seconds *= sign;
    }
    return dms;
}

std::string DmsText(const AngleDms& dms, std::string_view seconds) {
    const bool negative = dms.Degrees < 0 || dms.Minutes < 0 || dms.Seconds < 0;
    std::string text = negative ? "-" : "";
    text += std::to_string(std::abs(dms.Degrees)) + "° " + std::to_string(std::abs(dms.Minutes)) +
            "′ ";
    text += seconds;
    return text + "″";
}

namespace {

// Whether text is [sign] digits ['.' digits] [('e'|'E') [sign] digits], with at least one digit
// in the mantissa.
bool IsPlainNumber(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

}  // namespace

std::string CoordinateText(double value) {
    return FormatGeneral(value, '.');
}

std::string ExactText(double value) {
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

std::optional<double> ReadPlainNumber(std::string_view text) {
    if (!IsPlainNumber(text))
        return std::nullopt;
    // from_chars takes no '+'.
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace tabtransform

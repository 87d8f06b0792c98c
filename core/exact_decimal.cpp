#include "core/exact_decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tabtransform {

namespace {

constexpr std::uint64_t kPow10[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

// 10^0 ... 10^27, each exact in the extended format: 5^27 still fits 64 bits of significand.
struct ExtendedPowers {
    Extended value[28];
    constexpr ExtendedPowers() : value() {
        Extended p = 1;
        for (int k = 0; k < 28; ++k) {
            value[k] = p;
            p *= 10;
        }
    }
};
constexpr ExtendedPowers kPow10Extended;

// "00" to "99".
struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (int k = 0; k < 100; ++k) {
            text[2 * k] = static_cast<char>('0' + k / 10);
            text[2 * k + 1] = static_cast<char>('0' + k % 10);
        }
    }
};
constexpr DigitPairs kDigitPairs;

// n (below 10^18) as exactly 18 digits: two halves of nine, each written two digits at a time.
void WriteDigits18(std::uint64_t n, char* out) {
    const std::uint64_t high = n / 1000000000;
    const std::uint32_t halves[2] = {static_cast<std::uint32_t>(high),
                                     static_cast<std::uint32_t>(n - high * 1000000000)};
    for (int h = 0; h < 2; ++h) {
        std::uint32_t v = halves[h];
        char* p = out + 9 * h + 9;
        for (int pair = 0; pair < 4; ++pair) {
            const std::uint32_t rest = v / 100;
            p -= 2;
            std::memcpy(p, kDigitPairs.text + 2 * (v - rest * 100), 2);
            v = rest;
        }
        *--p = static_cast<char>('0' + v);
    }
}

// floor(x * log10(2)), exact for |x| below 1600.
constexpr int FloorLog10Pow2(int x) {
    return (x * 78913) >> 18;
}

}  // namespace

Digits18 ToDigits18Plain(Extended magnitude) {
    // glibc prints the exact binary value, rounded to nearest with ties to even. The locale's
    // decimal point is skipped, whatever it is.
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%.17Le", magnitude);
    Digits18 result;
    int count = 0;
    int p = 0;
    for (; p < length && buffer[p] != 'e'; ++p) {
        if (buffer[p] >= '0' && buffer[p] <= '9' && count < 18)
            result.digits[count++] = buffer[p];
    }
    result.exponent = std::atoi(buffer + p + 1) + 1;
    return result;
}

bool ToDigits18Fast(Extended magnitude, Digits18& out) {
    // The 80-bit layout: 64-bit significand with its leading bit, then sign and biased exponent.
    unsigned char bytes[sizeof(Extended)];
    std::memcpy(bytes, &magnitude, sizeof magnitude);
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, bytes, sizeof significand);
    std::memcpy(&signAndExponent, bytes + 8, sizeof signAndExponent);
    const int biased = signAndExponent & 0x7fff;
    if ((signAndExponent & 0x8000) != 0 || biased == 0 || biased == 0x7fff ||
        (significand >> 63) == 0)
        return false;

    // magnitude = significand x 2^binary, and 2^(binary + 63) <= magnitude < 2^(binary + 64).
    const int binary = biased - 16383 - 63;
    if (binary >= 0 || binary + 63 < -16)
        return false;
    // 10^k <= magnitude, so magnitude x 10^(17 - k) has 18 digits, or 19 when k is one short.
    const int k = FloorLog10Pow2(binary + 63);
    const int shift = -binary;
    for (int scale = 17 - k; scale >= 17 - k - 1; --scale) {
        if (scale < 0 || scale > 19)
            return false;
        const unsigned __int128 product =
            static_cast<unsigned __int128>(significand) * kPow10[scale];
        unsigned __int128 figure = product >> shift;
        const unsigned __int128 rest = product - (figure << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (figure & 1) != 0))
            ++figure;
        if (figure >= kPow10[18])
            continue;
        WriteDigits18(static_cast<std::uint64_t>(figure), out.digits);
        out.exponent = 18 - scale;
        return true;
    }
    return false;
}

Digits18 ToDigits18(Extended magnitude) {
    Digits18 result;
    if (ToDigits18Fast(magnitude, result))
        return result;
    return ToDigits18Plain(magnitude);
}

bool DecimalToExtendedPlain(std::string_view digits, long long scale, Extended& value) {
    // Digits after a long run of zeros keep their place through the exponent.
    std::string canonical(digits);
    canonical += 'e';
    canonical += std::to_string(scale);
    const char* first = canonical.data();
    const char* last = first + canonical.size();
    Extended result = 0.0L;
    const auto [end, error] = std::from_chars(first, last, result, std::chars_format::scientific);
    if (end != last)
        return false;
    if (error == std::errc::result_out_of_range) {
        // Too large fails; too small underflows quietly, as the floating-point unit does.
        const long long magnitude = static_cast<long long>(digits.size()) + scale;
        if (magnitude > 0)
            return false;
        result = 0.0L;
    } else if (error != std::errc()) {
        return false;
    }
    if (std::isinf(result))
        return false;
    value = result;
    return true;
}

bool DecimalToExtendedFast(std::string_view digits, long long scale, Extended& value) {
    if (digits.empty() || digits.size() > 19 || scale < -27 || scale > 27)
        return false;
    std::uint64_t whole = 0;
    for (const char c : digits)
        whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
    const Extended exact = static_cast<Extended>(whole);
    value = scale >= 0 ? exact * kPow10Extended.value[scale] : exact / kPow10Extended.value[-scale];
    return true;
}

bool DecimalToExtended(std::string_view digits, long long scale, Extended& value) {
    if (DecimalToExtendedFast(digits, scale, value))
        return true;
    return DecimalToExtendedPlain(digits, scale, value);
}

}  // namespace tabtransform

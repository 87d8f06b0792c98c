#include "core/exact_decimal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/numeric_text.h"

#include "input_share.h"

using namespace tabtransform;

namespace {

std::string Show(Extended value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.21Lg (%La)", value, value);
    return text;
}

std::string Show(const Digits18& d) {
    return std::string(d.digits, 18) + " E" + std::to_string(d.exponent);
}

// The general format by the plain route the fast digits are held to: printf for the 18 digits,
// then the cut to 15 and the layout.
// The text is built by appending characters and pieces: GCC 12 at -O3 takes `d = "1"` and
// `"." + d.substr(1)` here for overlapping copies (-Wrestrict) although there are none.
std::string ReferenceFormatGeneral(Extended value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%.17Le", std::fabs(value));
    std::string figure;
    int p = 0;
    for (; p < length && buffer[p] != 'e'; ++p) {
        if (buffer[p] >= '0' && buffer[p] <= '9')
            figure += buffer[p];
    }
    int exponent = std::atoi(buffer + p + 1) + 1;
    std::string d = figure.substr(0, 15);
    if (figure[15] >= '5') {
        int k = 14;
        while (k >= 0 && d[k] == '9')
            d[k--] = '0';
        if (k < 0) {
            d.assign(1, '1');
            ++exponent;
        } else {
            ++d[k];
        }
    }
    while (d.size() > 1 && d.back() == '0')
        d.pop_back();
    const int n = static_cast<int>(d.size());
    std::string out = value < 0 ? "-" : "";
    if (exponent >= -3 && exponent <= 15) {
        if (exponent >= 1) {
            for (int k = 0; k < exponent; ++k)
                out += k < n ? d[k] : '0';
            if (n > exponent) {
                out += '.';
                out.append(d, static_cast<std::size_t>(exponent));
            }
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent), '0');
            out += d;
        }
    } else {
        out.append(d, 0, 1);
        if (n > 1) {
            out += '.';
            out.append(d, 1);
        }
        const int shown = exponent - 1;
        out += 'E';
        if (shown < 0)
            out += '-';
        out += std::to_string(std::abs(shown));
    }
    return out;
}

// Fast against plain for one magnitude; counts how often the fast path answered.
class DigitsCheck {
  public:
    void operator()(Extended magnitude) {
        Digits18 fast;
        if (!ToDigits18Fast(magnitude, fast))
            return;
        ++handled_;
        const Digits18 plain = ToDigits18Plain(magnitude);
        if (!(fast == plain) && ++failures_ <= 10) {
            ADD_FAILURE() << Show(magnitude) << ": fast " << Show(fast) << ", plain "
                          << Show(plain);
        }
    }
    long handled() const { return handled_; }

  private:
    long handled_ = 0;
    long failures_ = 0;
};

Extended Extend(std::uint64_t significand, int binaryExponent) {
    return std::ldexp(static_cast<Extended>(significand | (1ULL << 63)), binaryExponent - 63);
}

// Magnitudes whose 18-digit figure ends exactly at a half, or one step to either side of one,
// or next to a power of ten: where a wrong rounding or a wrong digit count would show.
std::vector<Extended> BoundaryMagnitudes(std::mt19937_64& random) {
    std::vector<Extended> values;
    auto around = [&](Extended v) {
        Extended below = v, above = v;
        for (int step = 0; step < 3; ++step) {
            values.push_back(below);
            values.push_back(above);
            below = std::nextafter(below, 0.0L);
            above = std::nextafter(above, LDBL_MAX);
        }
        values.push_back(static_cast<double>(v));
    };
    Extended power = 1e-4L;
    for (int k = -4; k <= 20; ++k, power *= 10)
        around(power);
    for (int e = -20; e <= 64; ++e)
        around(std::ldexp(1.0L, e));
    // Exact halves: n + 1/2 with 18 digits and more, which only the extended format holds.
    for (int i = 0; i < 20000 / kShare; ++i) {
        const std::uint64_t n = 100000000000000000ULL + random() % 9000000000000000000ULL;
        around(static_cast<Extended>(n >> 1) + 0.5L);
        around(static_cast<Extended>(n) + 0.5L);
    }
    // Exact halves at every decimal exponent: an odd multiple of 2^-(18 - k) between 10^k and
    // 10^(k+1) has 19 significant digits, the last a 5.
    for (int i = 0; i < 20000 / kShare; ++i) {
        const int k = static_cast<int>(random() % 20) - 2;
        const Extended unit = std::ldexp(1.0L, k - 18);
        const Extended low = std::pow(10.0L, k) / unit;
        const auto n = static_cast<std::uint64_t>(low + static_cast<Extended>(random() >> 4) *
                                                            0x1p-60L * 9 * low);
        around(static_cast<Extended>(n | 1) * unit);
    }
    // Near halves of the 18th digit at every decimal exponent of the fast range.
    for (int i = 0; i < 20000 / kShare; ++i) {
        const std::uint64_t n = 100000000000000000ULL + random() % 900000000000000000ULL;
        const int k = static_cast<int>(random() % 21) - 2;  // 0.01 ... 1e19
        around((static_cast<Extended>(n) + 0.5L) * std::pow(10.0L, k - 17));
        around(static_cast<Extended>(n) * std::pow(10.0L, k - 17));
    }
    // Figures of all nines, which carry into a nineteenth digit.
    for (int k = -3; k <= 19; ++k)
        around(std::pow(10.0L, k) * (1 - 1e-19L));
    return values;
}

}  // namespace

TEST(ToDigits18, FastMatchesPlainOnRandomMagnitudes) {
    std::mt19937_64 random(1);
    DigitsCheck check;
    const int count = 1000000 / kShare;
    for (int i = 0; i < count; ++i) {
        // Doubles and extended values with any significand over the whole fast range and a
        // little beyond it on both sides.
        const int e = static_cast<int>(random() % 90) - 20;
        const std::uint64_t bits = random();
        check(Extend(bits, e));
        check(static_cast<double>(Extend(bits, e)));
    }
    EXPECT_GT(check.handled(), count);
}

TEST(ToDigits18, FastMatchesPlainOnSurveyCoordinates) {
    // What a conversion writes: coordinates of 6 and 7 digits rounded to 0..5 places, and the
    // unrounded results of a rotation.
    std::mt19937_64 random(2);
    DigitsCheck check;
    const int count = 500000 / kShare;
    for (int i = 0; i < count; ++i) {
        const double raw = 100000.0 + static_cast<double>(random() >> 11) * 0x1p-53 * 9900000.0;
        check(raw);
        check(RoundToDigits(raw, static_cast<int>(random() % 6)));
    }
    EXPECT_EQ(check.handled(), 2L * count);
}

TEST(ToDigits18, FastMatchesPlainAtBoundaries) {
    std::mt19937_64 random(3);
    DigitsCheck check;
    for (const Extended v : BoundaryMagnitudes(random))
        check(v);
    EXPECT_GT(check.handled(), 100000 / kShare);
}

TEST(ToDigits18, FastDeclinesOutsideItsRange) {
    Digits18 d;
    for (const Extended v : {0.0L, 1e-3L, 0.015L, 0x1p60L, 0x1p63L, 1e19L, 1e300L, LDBL_MAX,
                             LDBL_TRUE_MIN, -1.0L, static_cast<Extended>(INFINITY)}) {
        EXPECT_FALSE(ToDigits18Fast(v, d)) << Show(v);
    }
    for (const Extended v :
         {0.02L, 1.0L, 123456789.123L, 123456789012345678.5L, 999999999999999999.0L})
        EXPECT_TRUE(ToDigits18Fast(v, d)) << Show(v);
}

TEST(FormatGeneral, SameTextsAsThePlainFormat) {
    // The whole format, fast digits and fallback alike, against the format written with printf.
    std::mt19937_64 random(4);
    std::vector<Extended> values = BoundaryMagnitudes(random);
    for (int i = 0; i < 200000 / kShare; ++i) {
        std::uint64_t bits = random();
        double any;
        static_assert(sizeof any == sizeof bits);
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
        values.push_back(Extend(random(), static_cast<int>(random() % 200) - 100));
    }
    int failures = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Extended v = i % 2 == 0 ? values[i] : -values[i];
        const std::string expected = ReferenceFormatGeneral(v);
        const std::string got = FormatGeneral(v, '.');
        if (got != expected && ++failures <= 10)
            ADD_FAILURE() << Show(v) << ": " << got << ", expected " << expected;
    }
}

namespace {

bool SameBits(Extended a, Extended b) {
    // The ten bytes that hold the value; the padding after them is not part of it.
    return std::memcmp(&a, &b, 10) == 0;
}

// Fast against plain for one decimal; counts how often the fast path answered.
class DecimalCheck {
  public:
    void operator()(const std::string& digits, long long scale) {
        Extended fast = 0, plain = 0;
        if (!DecimalToExtendedFast(digits, scale, fast))
            return;
        ++handled_;
        const bool plainOk = DecimalToExtendedPlain(digits, scale, plain);
        if ((!plainOk || !SameBits(fast, plain)) && ++failures_ <= 10) {
            ADD_FAILURE() << digits << "e" << scale << ": fast " << Show(fast) << ", plain "
                          << (plainOk ? Show(plain) : "out of range");
        }
    }
    long handled() const { return handled_; }

  private:
    long handled_ = 0;
    long failures_ = 0;
};

std::string RandomDigits(std::mt19937_64& random, int count) {
    std::string digits(1, static_cast<char>('1' + random() % 9));
    while (static_cast<int>(digits.size()) < count)
        digits += static_cast<char>('0' + random() % 10);
    return digits;
}

}  // namespace

TEST(DecimalToExtended, FastMatchesPlainOnRandomDecimals) {
    std::mt19937_64 random(5);
    DecimalCheck check;
    const int count = 1500000 / kShare;
    for (int i = 0; i < count; ++i) {
        const int length = 1 + static_cast<int>(random() % 21);  // a few beyond the fast range
        const long long scale = static_cast<long long>(random() % 61) - 30;
        check(RandomDigits(random, length), scale);
    }
    EXPECT_GT(check.handled(), count / 2);
}

TEST(DecimalToExtended, FastMatchesPlainAtBoundaries) {
    std::mt19937_64 random(6);
    DecimalCheck check;
    // The longest and the shortest significands at the ends of the scale range, runs of nines and
    // powers of two near 2^64, where the whole number itself is at its limit.
    for (long long scale = -27; scale <= 27; ++scale) {
        for (const char* digits :
             {"1", "9", "5", "9999999999999999999", "1000000000000000000", "18446744073709551615",
              "9223372036854775808", "9223372036854775807", "4611686018427387904",
              "1234567890123456789"}) {
            check(digits, scale);
        }
        for (int i = 0; i < 2000 / kShare; ++i)
            check(RandomDigits(random, 19), scale);
    }
    EXPECT_GT(check.handled(), 55 * 9);
}

TEST(ParseCoordinate, ValuesAsTheCLibraryReadsThem) {
    // Coordinates as .TAB files hold them, against strtold rounded once more to a double.
    std::mt19937_64 random(7);
    int failures = 0;
    for (int i = 0; i < 500000 / kShare; ++i) {
        const std::string whole = RandomDigits(random, 1 + static_cast<int>(random() % 8));
        const std::string fraction = RandomDigits(random, 1 + static_cast<int>(random() % 6));
        const std::string text =
            (random() % 4 == 0 ? "-" : "") + whole + "." + fraction.substr(random() % 2);
        const double expected = static_cast<double>(std::strtold(text.c_str(), nullptr));
        const double got = ParseCoordinate(text, 0.0, '.');
        if (std::memcmp(&got, &expected, sizeof got) != 0 && ++failures <= 10)
            ADD_FAILURE() << text << ": " << got << ", expected " << expected;
    }
}

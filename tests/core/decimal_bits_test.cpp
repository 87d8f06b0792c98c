// The exact conversions against values worked out once with an independent correct reader and
// writer (glibc's strtold and printf on x86-64 Linux) and kept here as bits. Every platform must
// reproduce them bit for bit: a C library that reads a long double through a double gives 0.1 as
// 3ffb:ccccccccccccd000 instead of 3ffb:cccccccccccccccd.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/exact_decimal.h"
#include "core/numeric_text.h"

#include <cstdio>

using namespace tabtransform;

namespace {

struct Bits {
    std::uint16_t signAndExponent;
    std::uint64_t significand;
};

Bits BitsOf(Extended value) {
    Bits bits;
    unsigned char bytes[sizeof(Extended)];
    std::memcpy(bytes, &value, sizeof value);
    std::memcpy(&bits.significand, bytes, sizeof bits.significand);
    std::memcpy(&bits.signAndExponent, bytes + 8, sizeof bits.signAndExponent);
    return bits;
}

Extended FromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
    unsigned char bytes[sizeof(Extended)] = {};
    std::memcpy(bytes, &significand, sizeof significand);
    std::memcpy(bytes + 8, &signAndExponent, sizeof signAndExponent);
    Extended value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::string Hex(Bits b) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%016llx", b.signAndExponent,
                  static_cast<unsigned long long>(b.significand));
    return text;
}

// "123.45e-2" as digits "12345" and scale -4, leading zeros gone.
void Split(const std::string& text, std::string& digits, long long& scale) {
    const std::size_t e = text.find('e');
    const std::string mantissa = text.substr(0, e);
    scale = e == std::string::npos ? 0 : std::stoll(text.substr(e + 1));
    digits.clear();
    bool fraction = false;
    for (const char c : mantissa) {
        if (c == '.') {
            fraction = true;
            continue;
        }
        if (fraction)
            --scale;
        if (!(digits.empty() && c == '0'))
            digits += c;
    }
}

}  // namespace

TEST(DecimalToExtended, ReproducesReferenceBits) {
    const struct {
        const char* text;
        std::uint16_t signAndExponent;
        std::uint64_t significand;
    } cases[] = {
        // Coordinates and fractions that a detour through a double would spoil.
        {"0.1", 0x3ffb, 0xcccccccccccccccdULL},
        {"0.2", 0x3ffc, 0xcccccccccccccccdULL},
        {"0.3", 0x3ffd, 0x999999999999999aULL},
        {"0.7", 0x3ffe, 0xb333333333333333ULL},
        {"1e-5", 0x3fee, 0xa7c5ac471b478423ULL},
        {"0.000001", 0x3feb, 0x8637bd05af6c69b6ULL},
        {"123456.789", 0x400f, 0xf12064fdf3b645a2ULL},
        {"6543210.98765", 0x4015, 0xc7aed5f9ad42c3caULL},
        {"9999999.99999", 0x4016, 0x98967fffff583a54ULL},
        {"0.1000000000000000055511151231257827", 0x3ffb, 0xccccccccccccd000ULL},
        {"3.14159265358979323846264338327950288", 0x4000, 0xc90fdaa22168c235ULL},
        // 1 + 2^-64 exactly is a tie and goes to the even neighbour; the least bit above it goes
        // up; 1 + 3 x 2^-64 cut short just below its tie goes to the nearer one.
        {"1.0000000000000000000542101086242752217003726400434970855712890625", 0x3fff,
         0x8000000000000000ULL},
        {"1.00000000000000000005421010862427522170037264004349708557128906250000000000000000001",
         0x3fff, 0x8000000000000001ULL},
        {"1.0000000000000000001626303258728256651201179120130912256240844726562", 0x3fff,
         0x8000000000000002ULL},
        // Whole numbers at and beyond 64 bits.
        {"1e19", 0x403e, 0x8ac7230489e80000ULL},
        {"18446744073709551617", 0x403f, 0x8000000000000000ULL},
        {"123456789012345678901234567890", 0x405f, 0xc77487fb61b9f077ULL},
        // The ends of the range: beyond a double, the largest value, the smallest normal and
        // subnormal values, and the halfway point below which everything becomes 0.
        {"1e400", 0x452f, 0xda763fc8cb9ff9e6ULL},
        {"1e-400", 0x3ace, 0x95fe7e07c91efafaULL},
        {"1e4932", 0x7ffe, 0xd72cb2a95c7ef6cdULL},
        {"1.18973149535723176502e4932", 0x7ffe, 0xffffffffffffffffULL},
        {"3.3621031431120935063e-4932", 0x0001, 0x8000000000000000ULL},
        {"3.6451995318824746025e-4951", 0x0000, 0x0000000000000001ULL},
        {"1e-4950", 0x0000, 0x0000000000000003ULL},
        {"1.82259976594123730126e-4951", 0x0000, 0x0000000000000000ULL},
        {"1.8225997659412373013e-4951", 0x0000, 0x0000000000000001ULL},
        {"2.2250738585072014e-308", 0x3c01, 0x8000000000000046ULL},
        {"4.9406564584124654e-324", 0x3bcc, 0xffffffffffffff64ULL},
        {"1.7976931348623157e308", 0x43fe, 0xfffffffffffff7acULL},
        // Inside the fast form's range, where only one rounding may happen.
        {"5e-27", 0x3fa7, 0xc612062576589ddbULL},
        {"9999999999999999999e-27", 0x3fe4, 0xabcc77118461cefcULL},
        {"1234567890123456789e-27", 0x3fe1, 0xa9ad7efad7436e80ULL},
    };
    for (const auto& c : cases) {
        std::string digits;
        long long scale;
        Split(c.text, digits, scale);
        const Bits expected{c.signAndExponent, c.significand};
        Extended plain = -1, combined = -1;
        ASSERT_TRUE(DecimalToExtendedPlain(digits, scale, plain)) << c.text;
        ASSERT_TRUE(DecimalToExtended(digits, scale, combined)) << c.text;
        EXPECT_EQ(Hex(BitsOf(plain)), Hex(expected)) << c.text;
        EXPECT_EQ(Hex(BitsOf(combined)), Hex(expected)) << c.text;
    }
    // Just beyond the largest value there is no extended value at all.
    Extended untouched = 7;
    EXPECT_FALSE(DecimalToExtendedPlain("118973149535723176508", 4912, untouched));
    EXPECT_FALSE(DecimalToExtendedPlain("1", 4933, untouched));
    EXPECT_EQ(untouched, 7);
}

TEST(DecimalToExtended, VeryLongDigitRunsKeepTheirLastDigit) {
    // Thousands of digits after a tie still decide the rounding.
    const std::string tie = "10000000000000000000542101086242752217003726400434970855712890625";
    Extended value;
    ASSERT_TRUE(DecimalToExtendedPlain(tie + std::string(20000, '0'), -64 - 20000, value));
    EXPECT_EQ(Hex(BitsOf(value)), Hex({0x3fff, 0x8000000000000000ULL}));
    ASSERT_TRUE(DecimalToExtendedPlain(tie + std::string(20000, '0') + "1", -64 - 20001, value));
    EXPECT_EQ(Hex(BitsOf(value)), Hex({0x3fff, 0x8000000000000001ULL}));
}

TEST(ToDigits18, ReproducesReferenceDigits) {
    const struct {
        std::uint16_t signAndExponent;
        std::uint64_t significand;
        const char* digits;
        int exponent;
    } cases[] = {
        {0x3ffb, 0xcccccccccccccccdULL, "100000000000000000", 0},      // 0.1L
        {0x3fee, 0xa7c5ac471b478423ULL, "100000000000000000", -4},     // 1e-5L
        {0x3fe9, 0x8637bd05af6c69b6ULL, "250000000000000000", -6},     // 2.5e-7L
        {0x3ff8, 0x8000000000000000ULL, "781250000000000000", -2},     // 2^-7
        {0x0000, 0x0000000000000001ULL, "364519953188247460", -4950},  // smallest subnormal
        {0x0001, 0x8000000000000000ULL, "336210314311209351", -4931},  // smallest normal
        {0x7ffe, 0xffffffffffffffffULL, "118973149535723177", 4933},   // largest
        {0x43e3, 0xbf21e44003acdd2dULL, "100000000000000000", 301},    // 1e300L
        {0x403e, 0x8ac7230489e80000ULL, "100000000000000000", 20},     // 1e19
        {0x3bcd, 0x818995ce7aa0e1b2ULL, "500000000000000000", -323},   // 5e-324L
        {0x3c17, 0x8000000000000000ULL, "933263618503218879", -301},   // 2^-1000
        {0x404b, 0xd124d8f8850364b5ULL, "123456789012345679", 24},     // 1.2345...e23L
        {0x3fc2, 0xc000000000000000ULL, "650521303491302660", -18},    // 3 x 2^-62
        // Nineteen digits ending in a tie: to the even 18th digit, down and up.
        {0x403b, 0x891087a3ef4c0888ULL, "123456789012345678", 19},  // ...6785
        {0x403b, 0x891087a3ef4c0838ULL, "123456789012345678", 19},  // ...6775
        {0x403e, 0x8ac7230489e7fffbULL, "100000000000000000", 20},  // 9999999999999999995
    };
    for (const auto& c : cases) {
        const Extended value = FromBits(c.signAndExponent, c.significand);
        const Digits18 plain = ToDigits18Plain(value);
        const Digits18 combined = ToDigits18(value);
        const std::string at = Hex({c.signAndExponent, c.significand});
        EXPECT_EQ(std::string(plain.digits, 18), c.digits) << at;
        EXPECT_EQ(plain.exponent, c.exponent) << at;
        EXPECT_TRUE(plain == combined) << at;
    }
}

TEST(FormatGeneral, SameTextsOnEveryPlatform) {
    EXPECT_EQ(FormatGeneral(0.1L, '.'), "0.1");
    EXPECT_EQ(FormatGeneral(1e-5L, '.'), "1E-5");
    EXPECT_EQ(FormatGeneral(FromBits(0x0000, 1), '.'), "3.64519953188247E-4951");
    EXPECT_EQ(FormatGeneral(FromBits(0x7ffe, 0xffffffffffffffffULL), '.'), "1.18973149535723E4932");
    EXPECT_EQ(FormatGeneral(-1e300L, ','), "-1E300");
    EXPECT_EQ(FormatGeneral(0.1L + 0.2L, '.'), "0.3");
}

/*
 * Pins down how numbers are read from text, rounded, split into degrees, minutes and seconds, and
 * written back as text. Nearly all tests walk a table of inputs and expected results. Calls that
 * must fail go through FailureOf, which turns a ConversionError into its message, to be compared
 * with kOverflow, kInvalidOperation or the text built by NotAFloat. The strict reader also serves
 * as the reference for the tolerant one in the test of separator runs.
 */
#include "core/numeric_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tabtransform;

namespace {

// Runs f and returns the message it threw, or "" when it did not throw.
template <typename F>
std::string FailureOf(F&& f) {
    // Only ConversionError is caught; another exception type passes on to the test. A call that
    // wrongly accepts its input yields "", which differs from the expected message.
    try {
        f();
    } catch (const ConversionError& e) {
        return e.what();
    }
    return "";
}

std::string NotAFloat(const std::string& text) {
    return "'" + text + "' is not a valid floating point value";
}

}  // namespace

// Outer spaces are skipped, an exponent mark without digits counts as exponent 0, and a lone
// separator reads as 0. In "1e0500" the leading zero of the exponent adds nothing, so the value is
// 1e500.
TEST(ParseFloatStrict, AcceptsTheStrictForm) {
    const struct {
        const char* text;
        long double value;
    } cases[] = {
        {"12.5", 12.5L}, {" -3.25 ", -3.25L}, {"1e3", 1000.0L}, {"1.5E+03", 1500.0L},
        {"1e", 1.0L},    {"1e+", 1.0L},       {".", 0.0L},      {"+5", 5.0L},
        {"5.", 5.0L},    {"1e-2", 0.01L},     {"0.1", 0.1L},    {"1e0500", 1e500L},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseFloatStrict(c.text, '.'), c.value) << c.text;
    }
    // -0.0 == 0.0 holds, so the sign needs its own check with signbit.
    const long double negativeZero = ParseFloatStrict("-.", '.');
    EXPECT_EQ(negativeZero, 0.0L);
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_TRUE(std::signbit(ParseFloatStrict("-0", '.')));
}

// The message quotes the input untrimmed, blanks included. A tab is refused where a space would be
// skipped, and a number needs at least one digit or separator, so "-" fails while "-." passes
// above. 1e4999 lies beyond the largest extended value, about 1.19e4932.
TEST(ParseFloatStrict, RejectsEverythingElseWithTheWholeText) {
    for (const char* text : {"12,5", "1,234.5", "+-5", "5 5", "\t5", "", "   ", "-", "e5", "1e5000",
                             "1.2.3", "5x", "1e4999", "0x10", " 1 e2"}) {
        EXPECT_EQ(FailureOf([&] { ParseFloatStrict(text, '.'); }), NotAFloat(text)) << text;
    }
}

TEST(ParseFloatStrict, UsesTheGivenSeparatorOnly) {
    EXPECT_EQ(ParseFloatStrict("12,5", ','), 12.5L);
    EXPECT_EQ(FailureOf([] { ParseFloatStrict("12.5", ','); }), NotAFloat("12.5"));
}

TEST(ParseFloatStrict, ExtremeMagnitudes) {
    // Within the extended range, beyond a double: storing it is the overflow.
    EXPECT_EQ(FailureOf([] { StoreDouble(ParseFloatStrict("1e500", '.')); }), kOverflow);
    // Too small is no failure: 1e-500 is a nonzero extended value that becomes 0 when stored as a
    // double, and 1e-4999 is already 0 after parsing.
    EXPECT_EQ(StoreDouble(ParseFloatStrict("1e-500", '.')), 0.0);
    EXPECT_EQ(ParseFloatStrict("1e-4999", '.'), 0.0L);
    // Many digits and leading zeros keep their weight.
    EXPECT_EQ(ParseFloatStrict(std::string(400, '0') + "1.5", '.'), 1.5L);
    // Thirty zeros put the 1 at the 31st decimal place, hence 1e-31.
    EXPECT_EQ(ParseFloatStrict("0." + std::string(30, '0') + "1", '.'), 1e-31L);
    EXPECT_EQ(StoreDouble(ParseFloatStrict("1234567890123456789012345", '.')),
              1.2345678901234568e24);
}

TEST(FormatGeneral, Texts) {
    const struct {
        long double value;
        const char* text;
    } cases[] = {
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {100, "100"},
        {-1.5, "-1.5"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-5"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {999999999999999.9, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {1234567890123445.0, "1.23456789012345E15"},
        {12345678901.123455, "12345678901.1235"},
        {1e21, "1E21"},
        {1e-300, "1E-300"},
        {-0.0, "0"},
        {0.0, "0"},
        {1234567.5, "1234567.5"},
        {-6543211, "-6543211"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {1e4000L, "1E4000"},
        {-2.5e-7, "-2.5E-7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatGeneral(c.value, '.'), c.text) << static_cast<double>(c.value);
    }
    EXPECT_EQ(FormatGeneral(-1.5, ','), "-1,5");
    EXPECT_EQ(FormatGeneral(0.00012345, ','), "0,00012345");
}

// The 64-bit range is lopsided: -2^63 is accepted while 2^63 is refused. The second bad value is
// -2^63 - 2048, the next double below the minimum.
TEST(RoundToWhole, TiesToEvenAndRange) {
    const struct {
        long double value;
        std::int64_t whole;
    } cases[] = {{0.5L, 0},   {1.5L, 2},
                 {2.5L, 2},   {3.5L, 4},
                 {-2.5L, -2}, {-0.4L, 0},
                 {2.6L, 3},   {-9223372036854775808.0L, std::numeric_limits<std::int64_t>::min()}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundToWhole(c.value), c.whole) << (double)c.value;
    for (long double bad : {9223372036854775808.0L, -9223372036854777856.0L, 1e300L}) {
        EXPECT_EQ(FailureOf([&] { RoundToWhole(bad); }), kInvalidOperation);
    }
}

// Either mark is accepted whatever the separator, blank text reads as 0, tabs and line ends are
// skipped, and ties go to the even number: 2.5 gives 2, 3.5 gives 4.
TEST(ParseDigits, WithEitherSeparator) {
    for (const char separator : {'.', ','}) {
        const struct {
            const char* text;
            std::int32_t digits;
        } cases[] = {{"2.6", 3}, {"2.5", 2}, {"3.5", 4}, {"-2.5", -2},  {"0.5", 0},  {"2,5", 2},
                     {"", 0},    {"   ", 0}, {" 3 ", 3}, {"1e3", 1000}, {"\t4\n", 4}};
        for (const auto& c : cases)
            EXPECT_EQ(ParseDigits(c.text, separator), c.digits) << c.text;
        EXPECT_EQ(FailureOf([&] { ParseDigits("abc", separator); }), NotAFloat("abc"));
        // 1e19 is a well-formed number but above 2^63, about 9.22e18, so the failure is about
        // range and not about the text.
        EXPECT_EQ(FailureOf([&] { ParseDigits("1e19", separator); }), kInvalidOperation);
    }
    {
        // The message shows the text after its first '.' became the given separator; the second
        // one is left alone.
        EXPECT_EQ(FailureOf([] { ParseDigits("1.2.3", ','); }), NotAFloat("1,2.3"));
    }
    EXPECT_EQ(FailureOf([] { ParseDigits("1.2.3", '.'); }), NotAFloat("1.2.3"));
}

// 4294967296 is 2^32, whose low 32 bits are all zero, so plain narrowing would return 0 instead of
// failing; 2147483648 would turn into the minimum.
TEST(ParseDigits, NeverWrapsBeyond32Bits) {
    EXPECT_EQ(ParseDigits("2147483647", '.'), 2147483647);
    EXPECT_EQ(ParseDigits("-2147483648", '.'), -2147483647 - 1);
    EXPECT_EQ(FailureOf([] { ParseDigits("4294967296", '.'); }), kInvalidOperation);
    EXPECT_EQ(FailureOf([] { ParseDigits("2147483648", '.'); }), kInvalidOperation);
}

// Characters that are not part of a number are dropped, and '.' and ',' both count as the decimal
// mark. A minus counts once and only before the first digit: "m-5" and "--5" give -5, "5-" gives
// 5. When nothing is left the second argument is returned, which is why "abc" reads as 0 here.
TEST(ParseCoordinate, TolerantReading) {
    for (const char separator : {'.', ','}) {
        // While two separators stand side by side the first one in the text goes: "1,2,,3" becomes
        // "12,,3", then "12,3", hence 12.3.
        const struct {
            const char* text;
            double value;
        } cases[] = {
            {"12.5", 12.5},
            {"12,5", 12.5},
            {" -3,25m ", -3.25},
            {"X=1234,56", 1234.56},
            {"1 234,5", 1234.5},
            {"+5", 5},
            {"m-5", -5},
            {"5-", 5},
            {"--5", -5},
            {"1e5", 100000},
            {"12..5", 12.5},
            {"1,2,,3", 12.3},
            {",", 0},
            {",5", 0.5},
            {"5,", 5},
            {"", 0},
            {"abc", 0},
            {"\xCF\xF0 7", 7},
        };
        for (const auto& c : cases)
            EXPECT_EQ(ParseCoordinate(c.text, 0.0, separator), c.value) << c.text;
        // A lone minus survives the filter, so it is read as negative zero and the fallback is not
        // used.
        const double negativeZero = ParseCoordinate("-", 0.0, separator);
        EXPECT_EQ(negativeZero, 0.0);
        EXPECT_TRUE(std::signbit(negativeZero));
        EXPECT_EQ(FormatGeneral(negativeZero, '.'), "0");
        EXPECT_EQ(ParseCoordinate("  ", 42.0, separator), 42.0);
        // Four hundred nines are about 1e400, within the extended range but too large for a
        // double.
        EXPECT_EQ(FailureOf([&] { ParseCoordinate(std::string(400, '9'), 0.0, separator); }),
                  kOverflow);
    }
    {
        // Separators that do not touch are both kept, so the strict reading refuses them. The
        // message shows them as the given separator.
        EXPECT_EQ(FailureOf([] { ParseCoordinate("1,2,3", 0.0, ','); }), NotAFloat("1,2,3"));
    }
    EXPECT_EQ(FailureOf([] { ParseCoordinate("1,2,3", 0.0, '.'); }), NotAFloat("1.2.3"));
}

// In " 1 234,5E+2m" the final m means there is no trailing exponent, so 'E' and '+' are dropped
// and the 2 joins the digits: 1234.52. In "1e5e5" only the last e5 is an exponent; the rest
// filters to 15, giving 15e5.
TEST(ParseCoordinate, ATrailingExponentIsReadWithItsMantissa) {
    // Only 'E' or 'e', a sign and digits at the very end, after a digit or a separator; the rest
    // of the text goes through the filter.
    for (const char separator : {'.', ','}) {
        const struct {
            const char* text;
            double value;
        } cases[] = {
            {"3E-5", 3e-5},
            {"-2E-5", -2e-5},
            {"1.5e+3", 1500},
            {"5,E2", 500},
            {" 1 234,5E+2m", 1234.52},
            {"1 234,5E+2", 123450},
            {"x1e5", 100000},
            {"1e", 1},
            {"1e+", 1},
            {"e5", 5},
            {"1-e5", 15},
            {"1 e5", 15},
            {"1e5e5", 1.5e6},
            {"1e-400", 0},
            {".e1", 0},
            {"1.23456789012346E17", 123456789012346000.0},
        };
        // With -1 as the fallback, the zeros expected for "1e-400" and ".e1" must come from the
        // text itself.
        for (const auto& c : cases)
            EXPECT_EQ(ParseCoordinate(c.text, -1.0, separator), c.value) << c.text;
        EXPECT_EQ(FailureOf([&] { ParseCoordinate("1e400", 0.0, separator); }), kOverflow);
    }
    // The failure names the text as filtered, exponent put back.
    EXPECT_EQ(FailureOf([] { ParseCoordinate("1,2,3e5", 0.0, '.'); }), NotAFloat("1.2.3E5"));
    // 1e400 above can be parsed but not stored as a double; 1e5000 is too large even for the
    // extended type, so it is refused as text.
    EXPECT_EQ(FailureOf([] { ParseCoordinate("1e5000", 0.0, '.'); }), NotAFloat("1E5000"));
}

TEST(ParseCoordinate, SeparatorRunsAsIfDeletedOneAtATime) {
    // The reading deletes the first separator while two stand side by side; every text of digits
    // and separators up to eight long must come out as that loop, run literally, leaves it.
    auto slowly = [](std::string text) {
        // Commas become dots first, since a mixed pair such as ",." also counts as two separators
        // side by side.
        for (char& c : text)
            c = c == ',' ? '.' : c;
        // The first separator of the whole text is erased, not one of the pair: "1.1..1" becomes
        // "11..1" and then "11.1".
        while (text.find("..") != std::string::npos)
            text.erase(text.find('.'), 1);
        return text;
    };
    std::vector<std::string> texts = {""};
    for (std::size_t length = 1, from = 0; length <= 8; ++length) {
        // The end is fixed before the loop appends, so each pass extends only the texts of the
        // previous length. Lengths 0 to 8 give 9841 texts.
        const std::size_t to = texts.size();
        for (std::size_t i = from; i < to; ++i) {
            for (const char c : {'1', '.', ','})
                texts.push_back(texts[i] + c);
        }
        from = to;
    }
    for (const std::string& text : texts) {
        const std::string kept = slowly(text);
        double expected = -1;
        // When nothing is kept, -1 stands for the fallback handed to ParseCoordinate below.
        const std::string failure = FailureOf(
            [&] { expected = kept.empty() ? -1 : StoreDouble(ParseFloatStrict(kept, '.')); });
        // No text here holds a minus, so -2 cannot be a result; seeing it means the call threw
        // before assigning.
        double got = -2;
        EXPECT_EQ(FailureOf([&] { got = ParseCoordinate(text, -1, '.'); }), failure) << text;
        if (failure.empty()) {
            EXPECT_EQ(got, expected) << text;
        }
    }
}

// The whole part stays aside and only the fraction is rounded, ties to even: 3.5 to 0 digits is 3
// plus 0.5 rounded to 0, so 3 and not 4. Likewise 0.375 to 2 digits scales to 37.5 and gives 0.38.
// Other surprises come from the binary value: 2.675 is stored slightly below the tie.
TEST(RoundToDigits, FractionRoundedOnADecimalGrid) {
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {2.5, 0, "2"},
        {3.5, 0, "3"},
        {-3.5, 0, "-3"},
        {2.6, 0, "3"},
        {-0.6, 0, "-1"},
        {-0.4, 0, "0"},
        {1.25, 1, "1.2"},
        {1.35, 1, "1.4"},
        {0.35, 1, "0.3"},
        {0.375, 2, "0.38"},
        {-0.125, 2, "-0.12"},
        {2.675, 2, "2.67"},
        {1234567.891, 2, "1234567.89"},
        {-6543210.98765, 0, "-6543211"},
        {-6543210.98765, 3, "-6543210.988"},
        {6543210.98765, 4, "6543210.9876"},
        {100, 5, "100"},
        {0.000049, 5, "5E-5"},
        {12345678901.123456, 5, "12345678901.1235"},
        // Past nine places the grid stays a power of ten (a 32-bit scale would break it).
        {0.123456789012345, 12, "0.123456789012"},
        {0.5, 12, "0.5"},
        {0.1234567890123456789, 18, "0.123456789012346"},
    };
    for (const auto& c : cases) {
        // FormatGeneral cuts to fifteen digits once more, so 12345678901.12346 appears as
        // 12345678901.1235.
        EXPECT_EQ(FormatGeneral(RoundToDigits(c.value, c.digits), '.'), c.text)
            << c.value << " to " << c.digits;
    }
}

// Counts from 0 to 18 work; 10^18 is the last power of ten that fits a signed 64-bit integer. For
// 5000 the power exceeds even the extended range, so the failure is overflow instead.
TEST(RoundToDigits, ImpossibleDigitCountsFail) {
    for (int digits : {-1, -5, 19, 100, 4932}) {
        EXPECT_EQ(FailureOf([&] { RoundToDigits(1.5, digits); }), kInvalidOperation) << digits;
    }
    EXPECT_EQ(FailureOf([] { RoundToDigits(1.5, 5000); }), kOverflow);
}

TEST(AngleToDms, SplitsWithTheSignOnTheFirstNonZeroField) {
    const struct {
        double angle;
        int degrees, minutes;
        double seconds;
    } cases[] = {
        {45.5, 45, 30, 0},
        {-45.5, -45, 30, 0},
        {-0.5, 0, -30, 0},
        {-0.01, 0, 0, -36},
        {0.01, 0, 0, 36},
        {0.000001, 0, 0, 0.0036},
        {0, 0, 0, 0},
        {-0.0, 0, 0, 0},
        {123.456789, 123, 27, 24.4404},
        {-123.456789, -123, 27, 24.4404},
        {12.9999999, 12, 59, 59.99964},
    };
    for (const auto& c : cases) {
        const AngleDms dms = AngleToDms(c.angle);
        EXPECT_EQ(dms.Degrees, c.degrees) << c.angle;
        EXPECT_EQ(dms.Minutes, c.minutes) << c.angle;
        EXPECT_NEAR(dms.Seconds, c.seconds, 1e-9) << c.angle;
    }
    // The rounding of the minutes to a double is what makes a third of a degree exactly 20'.
    const AngleDms third = AngleToDms(1.0 / 3);
    EXPECT_EQ(third.Degrees, 0);
    EXPECT_EQ(third.Minutes, 20);
    EXPECT_EQ(third.Seconds, 0.0);
}

// The degrees are cut toward zero, so 2147483647.5 still fits. 3e9 would fit 64 bits but not 32,
// and 1e19 fits neither; both fail alike.
TEST(AngleToDms, DegreesBeyond32BitsFail) {
    EXPECT_EQ(AngleToDms(2147483647.5).Degrees, 2147483647);
    EXPECT_EQ(FailureOf([] { AngleToDms(3e9); }), kInvalidOperation);
    EXPECT_EQ(FailureOf([] { AngleToDms(1e19); }), kInvalidOperation);
}

TEST(DmsText, TheSignStandsInFrontWhicheverFieldCarriesIt) {
    const struct {
        double angle;
        const char* seconds;
        const char* text;
    } cases[] = {
        {-0.573, "22.8", "-0° 34′ 22.8″"},  // the sign on the minutes
        {90, "0", "90° 0′ 0″"},
        {-12.5, "0", "-12° 30′ 0″"},        // on the degrees
        {-0.0001, "0.36", "-0° 0′ 0.36″"},  // on the seconds
        {0, "0", "0° 0′ 0″"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DmsText(AngleToDms(c.angle), c.seconds), c.text) << c.angle;
}

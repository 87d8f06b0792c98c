/*
 * Runs ParseCoordinate and ParseCoordinatePlain on the same texts and demands the same outcome,
 * under both separators. Outcome folds a value or a failure into one string, so a single
 * comparison covers both. Seeded random texts come first, then a fixed list of edge cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/errors.h"
#include "core/numeric_text.h"

#include "input_share.h"

using namespace tabtransform;

namespace {

// The value's bits, or the failure's message.
template <typename Parse>
std::string Outcome(Parse parse, const std::string& text, char separator) {
    try {
        const double value = parse(text, 42.0, separator);
        char bits[sizeof value];
        std::memcpy(bits, &value, sizeof value);
        // The length is given because a double's bytes may include zeros. Comparing bytes also
        // tells -0.0 from 0.0, which == would not.
        return std::string(bits, sizeof bits);
    } catch (const ConversionError& e) {
        // The prefix alone is as long as the eight bytes of a double, so a failure with a message
        // cannot equal a value.
        return std::string("failed: ") + e.what();
    }
}

}  // namespace

TEST(ParseCoordinate, SameAsWithoutTheShortcut) {
    // Texts mostly ordinary and now and then not: any mix of digits, separators, signs, blanks,
    // letters and bytes above 127, long runs of digits and zeros included.
    std::mt19937_64 random(9);
    // Four of the sixteen characters are zeros, which makes leading, trailing and inner runs of
    // them common.
    const std::string ordinary = "0123456789000.,-";
    const std::string any = "0123456789.,-+ eE\tx\x80\xff";
    int failures = 0;
    for (const char separator : {'.', ','}) {
        for (int i = 0; i < 400000 / kShare; ++i) {
            const bool odd = random() % 8 == 0;
            const std::string& alphabet = odd ? any : ordinary;
            // One text in four may reach 29 characters, enough for more digits than a 64-bit
            // integer holds; the others stop at 13.
            const int length = static_cast<int>(random() % (random() % 4 == 0 ? 30 : 14));
            std::string text;
            for (int k = 0; k < length; ++k)
                text += alphabet[random() % alphabet.size()];
            const std::string fast = Outcome(ParseCoordinate, text, separator);
            const std::string plain = Outcome(ParseCoordinatePlain, text, separator);
            // The counter moves only on a mismatch, and reports stop after ten.
            if (fast != plain && ++failures <= 10)
                ADD_FAILURE() << "\"" << text << "\" with '" << separator << "'";
        }
        for (const char* text : {"",
                                 "-",
                                 ".",
                                 "-.",
                                 ",5",
                                 "5,",
                                 "-0",
                                 "-0.000",
                                 "007.50",
                                 "  12.5\t",
                                 "1234567890123456789",
                                 "12345678901234567890",
                                 "0.0000000000000000000000000001",
                                 "-1,5",
                                 "1.2.3",
                                 "1..2",
                                 "3E-5",
                                 "-2E-5",
                                 "1e",
                                 "1.e5",
                                 "x1e+5",
                                 "1e5e5",
                                 "1 e5"}) {
            EXPECT_EQ(Outcome(ParseCoordinate, text, separator),
                      Outcome(ParseCoordinatePlain, text, separator))
                << "\"" << text << "\"";
        }
    }
}

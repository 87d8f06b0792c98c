/*
 * Checks NearestWhole against std::nearbyint, first on fixed edge values and then on seeded random
 * ones, so a repeated run sees the same inputs. Results must agree to the bit, except that a NaN
 * need only be answered by a NaN. kShare divides the number of random rounds.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "core/extended.h"

#include "input_share.h"

using namespace tabtransform;

namespace {

bool SameBits(Extended a, Extended b) {
    // The ten bytes are the sign, exponent and significand of an x87 extended value; the padding
    // after them may hold anything. Unlike ==, this tells -0.0 from 0.0.
    return std::memcmp(&a, &b, 10) == 0;
}

}  // namespace

TEST(NearestWhole, SameAsNearbyintl) {
    std::mt19937_64 random(8);
    std::vector<Extended> values = {0.0L,
                                    -0.0L,
                                    0.5L,
                                    -0.5L,
                                    1.5L,
                                    -1.5L,
                                    2.5L,
                                    -2.5L,
                                    LDBL_TRUE_MIN,
                                    -LDBL_TRUE_MIN,
                                    LDBL_MAX,
                                    -LDBL_MAX,
                                    static_cast<Extended>(INFINITY),
                                    -static_cast<Extended>(INFINITY),
                                    static_cast<Extended>(NAN),
                                    0x1p63L,
                                    -0x1p63L,
                                    0x1p63L - 0.5L,
                                    -0x1p63L + 0.5L,
                                    0x1p62L + 0.5L,
                                    0x1p62L + 1.5L,
                                    0x1p64L};
    for (int i = 0; i < 1000000 / kShare; ++i) {
        // Any significand at magnitudes from far below 1 to beyond 2^64, and exact halves.
        const int e = static_cast<int>(random() % 100) - 30;
        // The forced top bit puts the magnitude in [2^e, 2^(e+1)), with e from -30 to 69.
        const Extended v = std::ldexp(static_cast<Extended>(random() | (1ULL << 63)), e - 63);
        values.push_back(random() % 2 ? v : -v);
        // While the whole part fits 63 bits the half is exact, a true tie; its two neighbours,
        // pushed next, must go to the nearer side.
        const Extended half = static_cast<Extended>(random() >> (random() % 64)) + 0.5L;
        values.push_back(random() % 2 ? half : -half);
        values.push_back(std::nextafter(half, 0.0L));
        values.push_back(std::nextafter(half, LDBL_MAX));
    }
    int failures = 0;
    for (const Extended v : values) {
        const Extended expected = std::nearbyint(v);
        const Extended got = NearestWhole(v);
        const bool same = std::isnan(expected) ? std::isnan(got) : SameBits(got, expected);
        if (!same && ++failures <= 10) {
            char text[128];
            std::snprintf(text, sizeof text, "%La: %La, expected %La", v, got, expected);
            ADD_FAILURE() << text;
        }
    }
}

/*
 * Checks the geometry numerically: first the direction angle between two points, then the
 * transform that carries a point from the conditional system to the reduced one about a station.
 * The Transform helper runs table rows through TransformPoint with a fixed station, and a later
 * test feeds it a rotation made of two DirectionAngle results. Mind the argument order:
 * DirectionAngle takes X before Y, TransformPoint takes Y before X.
 */
#include "core/transform.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace tabtransform;

// Angles are in degrees, from +X toward +Y. The expected values on the axes are those of a zero
// difference taken as 0.00001: (100,0) gives atan(0.00001/100), about 0.0000057, and two equal
// points give 45. The added angle is not wrapped, so 315 plus 90 is 405.
TEST(DirectionAngle, SpecialDirections) {
    const struct {
        double x1, y1, x2, y2, added, angle;
    } cases[] = {
        {0, 0, 100, 100, 0, 45},
        {0, 0, -100, 100, 0, 135},
        {0, 0, -100, -100, 0, 225},
        {0, 0, 100, -100, 0, 315},
        {0, 0, 3, 4, 0, 53.13010235415598},
        {0, 0, 100, 0, 0, 0.000005729577951308},
        {0, 0, -100, 0, 0, 179.99999427042204},
        {0, 0, 0, 100, 0, 89.99999427042205},
        {0, 0, 0, -100, 0, 270.00000572957794},
        {1000, 2000, 1000, 2000.5, 0, 89.99885408440988},
        {7, 7, 7, 7, 0, 45},
        {0, 0, 100, -100, 90, 405},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(DirectionAngle(c.x1, c.y1, 0, c.x2, c.y2, 0, c.added), c.angle, 1e-9)
            << "(" << c.x1 << "," << c.y1 << ") to (" << c.x2 << "," << c.y2 << ")";
    }
    // A tiny negative Y difference rounds to a full turn, never to 0.
    EXPECT_EQ(DirectionAngle(0, 0, 0, 1, -1e-20, 0, 0), 360.0);
    // Exact comparison: a plain diagonal must carry no rounding error.
    EXPECT_EQ(DirectionAngle(0, 0, 0, 100, 100, 0, 0), 45.0);
}

namespace {

// One row: the reduced station, the rotation in degrees, the point to move and where it should
// land. A reduced coordinate of 0 counts as not given and leaves that axis unshifted.
struct Case {
    const char* name;
    double reducedX, reducedY, reducedZ, rotation;
    double x, y;
    double wantX, wantY;
};

TMapPoint Transform(const Case& c) {
    TMapPoint p;
    p.Z = -99;  // must survive a rotation
    TransformPoint(200, 100, 7, c.y, c.x, 0, c.reducedY, c.reducedX, c.reducedZ, c.rotation, p);
    return p;
}

}  // namespace

TEST(TransformPoint, ShiftAndRotationAboutTheStation) {
    // Conditional station X 100, Y 200, Z 7.
    const Case cases[] = {
        {"no change", 0, 0, 0, 0, 150, 250, 150, 250},
        {"shift", 1100, 2200, 10, 0, 150, 250, 1150, 2250},
        {"X not given", 0, 2200, 0, 0, 150, 250, 150, 2250},
        {"station lands exactly", 1100, 2200, 0, 30, 100, 200, 1100, 2200},
        {"half turn reflects", 0, 0, 0, 180, 150, 250, 50, 150},
        {"full turn comes back", 0, 0, 0, 360, 150, 250, 150, 250},
        {"quarter turn from +X toward +Y", 0, 0, 0, 90, 150, 250, 50, 250},
        {"point along X is exact", 0, 0, 0, 180, 200, 200, 0, 200},
        {"point along Y is offset", 0, 0, 0, 180, 100, 300, 99.99999, 100},
    };
    for (const auto& c : cases) {
        const TMapPoint p = Transform(c);
        EXPECT_NEAR(p.X, c.wantX, 1e-9) << c.name;
        EXPECT_NEAR(p.Y, c.wantY, 1e-9) << c.name;
        if (c.rotation != 0) {
            EXPECT_EQ(p.Z, -99) << c.name;
        }
    }
    // These checks are exact and pick rows by index, so reordering the table breaks them. For Z,
    // the shift row gives 0 + (10 - 7) = 3, while a reduced Z of 0 leaves it at 0.
    EXPECT_EQ(Transform(cases[0]).Z, 0);
    EXPECT_EQ(Transform(cases[1]).Z, 3);
    EXPECT_EQ(Transform(cases[3]).X, 1100);
    EXPECT_EQ(Transform(cases[3]).Y, 2200);
    EXPECT_EQ(Transform(cases[7]).X, 0);
}

TEST(TransformPoint, CarriesTheConditionalSightingOntoTheReducedOne) {
    // Conditional pair (100,200)->(200,200), reduced pair (1100,2200)->(1100,2300).
    const double alphaCond = DirectionAngle(100, 200, 0, 200, 200, 0, 0);
    const double alphaRed = DirectionAngle(1100, 2200, 0, 1100, 2300, 0, 0);
    const double rotation = alphaRed - alphaCond;
    // Each angle is about 0.0000057 off its axis, in opposite directions, so the difference falls
    // short of 90 by twice that. At distance 100 this moves X by about 0.00002, hence 1100.00002
    // below.
    EXPECT_NEAR(rotation, 89.9999885408441, 1e-9);
    TMapPoint p;
    TransformPoint(200, 100, 0, 200, 200, 0, 2200, 1100, 0, rotation, p);
    EXPECT_NEAR(p.X, 1100.00002, 1e-5);
    EXPECT_NEAR(p.Y, 2300, 1e-5);
}

TEST(TransformPoint, KeepsTheDistanceFromTheStation) {
    for (double rotation : {-720.5, -33.3, 0.001, 17.25, 123.456, 359.999, 1000.0}) {
        // The third point has no X difference and lies one unit from the station; an offset of
        // 0.00001 there changes the distance by about 5e-11, within the tolerance.
        for (const auto& [x, y] : {std::pair{5000.0, -20.0}, {-300.0, 4000.5}, {100.0, 199.0}}) {
            TMapPoint p;
            TransformPoint(200, 100, 0, y, x, 0, 6200, 5100, 0, rotation, p);
            const double before = std::hypot(x - 100, y - 200);
            const double after = std::hypot(p.X - 5100, p.Y - 6200);
            EXPECT_NEAR(after, before, 1e-9 * std::max(1.0, before)) << rotation;
        }
    }
}

TEST(TransformPoint, OverflowingCoordinatesFail) {
    TMapPoint p;
    // The X shift would be 1.7e308 + 1.7e308, beyond the range of a double; it must throw instead
    // of yielding infinity.
    EXPECT_THROW(TransformPoint(0, -1.7e308, 0, 0, 0, 0, 0, 1.7e308, 0, 0, p), FloatingPointError);
}

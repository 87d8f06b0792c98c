/*
 * Checks DirectionAngle and Transform against worked numbers. Directions are in degrees, counted
 * from +X toward +Y, and the first table covers the four quadrants and the axes. Carry then runs
 * Transform with one fixed conditional station, so a row varies only the reduced station, the turn
 * and the point. The remaining tests call Transform directly, one of them with a rotation taken
 * from two DirectionAngle results.
 */
#include "core/transform.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace tabtransform;

// A zero difference in X or Y counts as 0.00001: from (0,0) to (100,0) the angle is atan(0.00001 /
// 100), about 0.0000057 degrees, and two equal points give 45. The added angle is not wrapped, so
// 315 + 90 stays 405.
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
        EXPECT_NEAR(DirectionAngle({c.x1, c.y1, 0}, {c.x2, c.y2, 0}, c.added), c.angle, 1e-9)
            << "(" << c.x1 << "," << c.y1 << ") to (" << c.x2 << "," << c.y2 << ")";
    }
    // A tiny negative Y difference rounds to a full turn, never to 0.
    EXPECT_EQ(DirectionAngle({0, 0, 0}, {1, -1e-20, 0}), 360.0);
    EXPECT_EQ(DirectionAngle({0, 0, 0}, {100, 100, 0}), 45.0);
    // Heights play no part.
    EXPECT_EQ(DirectionAngle({0, 0, 5}, {3, 4, -7}), DirectionAngle({0, 0, 0}, {3, 4, 0}));
}

namespace {

// A reduced coordinate of 0 means not given: that axis is not shifted.
struct Case {
    const char* name;
    double reducedX, reducedY, reducedZ, rotation;
    double x, y;
    double wantX, wantY;
};

// Conditional station X 100, Y 200, Z 7.
MapPoint Carry(const Case& c) {
    TransformParameters params;
    params.conditional.station = {100, 200, 7};
    params.reduced.station = {c.reducedX, c.reducedY, c.reducedZ};
    params.rotation = c.rotation;
    return Transform(params, {c.x, c.y, 0});
}

}  // namespace

TEST(Transform, ShiftAndRotationAboutTheStation) {
    // Checks after the loop pick rows by index, so new rows belong at the end. In the quarter
    // turn, (150,250) lies (50,50) from the station; that turns to (-50,50) and lands on (50,250).
    // A zero X offset is taken as 0.00001, which a half turn makes -0.00001, hence 99.99999; a
    // zero Y offset stays exact.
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
        {"a turn keeps the shifted height", 1100, 2200, 10, 30, 100, 200, 1100, 2200},
    };
    for (const auto& c : cases) {
        const MapPoint p = Carry(c);
        EXPECT_NEAR(p.x, c.wantX, 1e-9) << c.name;
        EXPECT_NEAR(p.y, c.wantY, 1e-9) << c.name;
    }
    // Z is shifted where the reduced station has one, and never turned.
    EXPECT_EQ(Carry(cases[0]).z, 0);
    // 10 - 7 = 3, added to the point's height of 0.
    EXPECT_EQ(Carry(cases[1]).z, 3);
    EXPECT_EQ(Carry(cases[3]).z, 0);
    EXPECT_EQ(Carry(cases[9]).z, 3);
    // A point on the station must land without any rounding, which the 1e-9 tolerance above would
    // let through.
    EXPECT_EQ(Carry(cases[3]).x, 1100);
    EXPECT_EQ(Carry(cases[3]).y, 2200);
    EXPECT_EQ(Carry(cases[7]).x, 0);
}

TEST(Transform, CarriesTheConditionalSightingOntoTheReducedOne) {
    TransformParameters params;
    params.conditional = {{100, 200, 0}, {200, 200, 0}};
    params.reduced = {{1100, 2200, 0}, {1100, 2300, 0}};
    // About 89.99999427 - 0.00000573, as both sightings lie along an axis.
    params.rotation = DirectionAngle(params.reduced.station, params.reduced.sighting) -
                      DirectionAngle(params.conditional.station, params.conditional.sighting);
    EXPECT_NEAR(params.rotation, 89.9999885408441, 1e-9);
    const MapPoint p = Transform(params, params.conditional.sighting);
    // The turn falls short of 90 degrees by 2e-7 radians, which over 100 units leaves 0.00002 in
    // X.
    EXPECT_NEAR(p.x, 1100.00002, 1e-5);
    EXPECT_NEAR(p.y, 2300, 1e-5);
}

TEST(Transform, KeepsTheDistanceFromTheStation) {
    TransformParameters params;
    params.conditional.station = {100, 200, 0};
    params.reduced.station = {5100, 6200, 0};
    for (double rotation : {-720.5, -33.3, 0.001, 17.25, 123.456, 359.999, 1000.0}) {
        params.rotation = rotation;
        for (const auto& [x, y] : {std::pair{5000.0, -20.0}, {-300.0, 4000.5}, {100.0, 199.0}}) {
            const MapPoint p = Transform(params, {x, y, 0});
            const double before = std::hypot(x - 100, y - 200);
            const double after = std::hypot(p.x - 5100, p.y - 6200);
            // The tolerance grows with the distance but never drops below 1e-9.
            EXPECT_NEAR(after, before, 1e-9 * std::max(1.0, before)) << rotation;
        }
    }
}

TEST(Transform, OverflowingCoordinatesFail) {
    TransformParameters params;
    // The shift, 1.7e308 + 1.7e308, is beyond the largest double, about 1.8e308.
    params.conditional.station.x = -1.7e308;
    params.reduced.station.x = 1.7e308;
    EXPECT_THROW(Transform(params, {0, 0, 0}), FloatingPointError);
}

#pragma once

#include <cstdint>
#include <string>

namespace tabtransform {

// The fifteen values of a transformation, as the entry fields leave them. A reduced station
// coordinate of exactly 0 means "not given" (that axis is not shifted); a Rotation of exactly 0
// means "no rotation".
struct TransformParameters {
    double X1 = 0, Y1 = 0, Z1 = 0;     // conditional station point
    double X2 = 0, Y2 = 0, Z2 = 0;     // conditional sighting point
    double EX1 = 0, EY1 = 0, EZ1 = 0;  // reduced station point
    double EX2 = 0, EY2 = 0, EZ2 = 0;  // reduced sighting point
    double AlphaCond = 0;              // directional angle of the conditional pair, degrees
    double AlphaRed = 0;               // directional angle of the reduced pair, degrees
    double Rotation = 0;               // degrees

    bool operator==(const TransformParameters&) const = default;
};

// Receives one transformed point. Z is written only when the rotation angle is 0. The other
// fields exist for the record's shape and are not used.
struct TMapPoint {
    std::int32_t Tag = 0;
    std::string Name;
    double Y = 0;
    double X = 0;
    double Z = 0;
    std::int64_t Code = 0;
    std::string Note;
};

// Directional angle in degrees from the first point to the second, growing from +X toward +Y,
// plus `added`. A zero difference on either axis is replaced by 0.00001, so nothing divides by
// zero; the result is not reduced into a range.
//   (0,0)->(100,100) = 45        (0,0)->(3,4) = 53.13010235415598
//   (0,0)->(100,0)   = 0.000005729577951308   identical points = 45
//   (0,0)->(1,-1e-20) = 360 exactly          (0,0)->(100,-100) with added 90 = 405
double DirectionAngle(double x1, double y1, double z1, double x2, double y2, double z2,
                      double added);

// Carries one point from the conditional frame into the reduced one: a shift that moves the
// conditional station onto the reduced station (per axis, only where the reduced coordinate is
// not 0), then a turn about it by `rotation` degrees from +X toward +Y, so that the conditional
// sighting direction lands on the reduced one.
//   station (100,200), no reduced station, rotation 90: (150,250) -> (50,250)
//   station (100,200), reduced (1100,2200,10), rotation 0, Z1 7: (150,250,0) -> (1150,2250,3)
//   the station itself, reduced (1100,2200), any rotation: exactly (1100,2200)
void TransformPoint(double stationY, double stationX, double stationZ, double y, double x, double z,
                    double reducedY, double reducedX, double reducedZ, double rotation,
                    TMapPoint& result);

}  // namespace tabtransform

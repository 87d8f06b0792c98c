#pragma once

namespace tabtransform {

// A point of either frame: X and Y as the entry fields and the files name them, Z the height.
struct MapPoint {
    double x = 0, y = 0, z = 0;

    bool operator==(const MapPoint&) const = default;
};

// The two points a two-point key is stated by: where the instrument stood and the point it was
// sighted on.
struct PointPair {
    MapPoint station;
    MapPoint sighting;

    bool operator==(const PointPair&) const = default;
};

// The values of a two-point transformation, as the entry fields leave them. A reduced station
// coordinate of exactly 0 means "not given" (that axis is not shifted); a rotation of exactly 0
// means "no rotation".
struct TransformParameters {
    PointPair conditional;        // the two points in the local survey frame
    PointPair reduced;            // the same two points in the target frame
    double conditionalAngle = 0;  // directional angle of the conditional pair, degrees
    double reducedAngle = 0;      // directional angle of the reduced pair, degrees
    double rotation = 0;          // the turn from the conditional frame into the reduced one

    bool operator==(const TransformParameters&) const = default;
};

// Directional angle in degrees from the first point to the second, growing from +X toward +Y,
// plus `added`. Z plays no part. A zero difference on either axis is replaced by 0.00001, so
// nothing divides by zero; the result is not reduced into a range.
//   (0,0)->(100,100) = 45        (0,0)->(3,4) = 53.13010235415598
//   (0,0)->(100,0)   = 0.000005729577951308   identical points = 45
//   (0,0)->(1,-1e-20) = 360 exactly          (0,0)->(100,-100) with added 90 = 405
double DirectionAngle(const MapPoint& from, const MapPoint& to, double added = 0);

// Carries one point from the conditional frame into the reduced one: a shift that moves the
// conditional station onto the reduced station (per axis, only where the reduced coordinate is
// not 0), then a turn about it by `params.rotation` degrees from +X toward +Y, so that the
// conditional sighting direction lands on the reduced one. Z is shifted and never turned. Each
// step is rounded to a double as it is stored, the angle and distance in between are kept in
// extended precision; the same parameters and point always give the same bits.
//   station (100,200), no reduced station, rotation 90: (150,250) -> (50,250)
//   station (100,200,7), reduced (1100,2200,10), rotation 0: (150,250,0) -> (1150,2250,3)
//   the station itself, reduced (1100,2200), any rotation: exactly (1100,2200)
MapPoint Transform(const TransformParameters& params, const MapPoint& point);

}  // namespace tabtransform

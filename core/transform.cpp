/*
 * Computes directional angles and carries points from one frame to the other by a shift and a turn
 * about the shifted station. Both jobs share the same quadrant rule, so their angles grow in the
 * same sense.
 */
#include "core/transform.h"

#include <cmath>

#include "core/extended.h"

namespace tabtransform {

namespace {

constexpr Extended kZeroReplacement = 1e-5L;
constexpr Extended kDegreesPerRadian = 57.295779513082320876798154814105170L;
constexpr Extended kRadiansPerDegree = 0.017453292519943295769236907684886127L;

// The angle of (u, v) from the +u axis toward +v, from a = |atan(v/u)| in degrees.
Extended Quadrant(Extended a, Extended u, Extended v) {
    // The signs pick the quadrant. With a = 45, (1,1) gives 45, (-1,1) gives 135, (-1,-1) gives
    // 225 and (1,-1) gives 315.
    if (u > 0)
        return v > 0 ? a : 360 - a;
    return v > 0 ? 180 - a : 180 + a;
}

Extended AbsAtanDegrees(Extended v, Extended u) {
    return std::fabs(std::atan(v / u)) * kDegreesPerRadian;
}

// The shift of one axis: nothing where the reduced coordinate is not given.
double Shift(double reduced, double conditional) {
    return reduced != 0 ? StoreDouble(static_cast<Extended>(reduced) - conditional) : 0.0;
}

double Add(double a, double b) {
    return StoreDouble(static_cast<Extended>(a) + b);
}

}  // namespace

double DirectionAngle(const MapPoint& from, const MapPoint& to, double added) {
    Extended dx = static_cast<Extended>(to.x) - from.x;
    Extended dy = static_cast<Extended>(to.y) - from.y;
    if (dx == 0)
        dx = kZeroReplacement;
    if (dy == 0)
        dy = kZeroReplacement;
    const Extended angle = Quadrant(AbsAtanDegrees(dy, dx), dx, dy);
    return StoreDouble(angle + added);
}

MapPoint Transform(const TransformParameters& params, const MapPoint& point) {
    const MapPoint& station = params.conditional.station;
    const MapPoint& reduced = params.reduced.station;
    const double sy = Shift(reduced.y, station.y);
    const double sx = Shift(reduced.x, station.x);
    const double sz = Shift(reduced.z, station.z);

    // The centre of the turn is built with the same additions as the point, so the station itself
    // gets differences of exactly 0 and does not move.
    const double y0 = Add(station.y, sy);
    const double x0 = Add(station.x, sx);
    MapPoint result{Add(point.x, sx), Add(point.y, sy), Add(point.z, sz)};
    if (params.rotation == 0)
        return result;

    const double dy = StoreDouble(static_cast<Extended>(result.y) - y0);
    const double dx = StoreDouble(static_cast<Extended>(result.x) - x0);

    // X is the reference axis: the point's angle grows from +X toward +Y, like DirectionAngle.
    Extended u = dx;
    const Extended v = dy;
    double a = 0;
    // With v at 0 the angle a stays 0, and Quadrant then gives 360 for u above 0 and 180
    // otherwise.
    if (v != 0) {
        if (u == 0)
            u = kZeroReplacement;
        a = StoreDouble(AbsAtanDegrees(v, u));
    }
    const double angle = StoreDouble(Quadrant(a, u, v));

    // Taken from dx, not from u, so the replacement for a zero difference never lengthens the
    // distance.
    const Extended distance =
        std::sqrt(static_cast<Extended>(dx) * dx + static_cast<Extended>(dy) * dy);
    const Extended theta = (static_cast<Extended>(angle) + params.rotation) * kRadiansPerDegree;
    result.x = StoreDouble(x0 + distance * std::cos(theta));
    result.y = StoreDouble(y0 + distance * std::sin(theta));
    return result;
}

}  // namespace tabtransform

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

double DirectionAngle(double x1, double y1, double /*z1*/, double x2, double y2, double /*z2*/,
                      double added) {
    Extended dx = static_cast<Extended>(x2) - x1;
    Extended dy = static_cast<Extended>(y2) - y1;
    if (dx == 0)
        dx = kZeroReplacement;
    if (dy == 0)
        dy = kZeroReplacement;
    const Extended angle = Quadrant(AbsAtanDegrees(dy, dx), dx, dy);
    return StoreDouble(angle + added);
}

void TransformPoint(double stationY, double stationX, double stationZ, double y, double x, double z,
                    double reducedY, double reducedX, double reducedZ, double rotation,
                    TMapPoint& result) {
    const double sy = Shift(reducedY, stationY);
    const double sx = Shift(reducedX, stationX);
    const double sz = Shift(reducedZ, stationZ);

    const double y0 = Add(stationY, sy);
    const double x0 = Add(stationX, sx);
    const double yShifted = Add(y, sy);
    const double xShifted = Add(x, sx);
    const double zShifted = Add(z, sz);

    if (rotation == 0) {
        result.Y = yShifted;
        result.X = xShifted;
        result.Z = zShifted;
        return;
    }

    const double dy = StoreDouble(static_cast<Extended>(yShifted) - y0);
    const double dx = StoreDouble(static_cast<Extended>(xShifted) - x0);

    // X is the reference axis: the point's angle grows from +X toward +Y, like DirectionAngle.
    Extended u = dx;
    const Extended v = dy;
    double a = 0;
    if (v != 0) {
        if (u == 0)
            u = kZeroReplacement;
        a = StoreDouble(AbsAtanDegrees(v, u));
    }
    const double angle = StoreDouble(Quadrant(a, u, v));

    const Extended distance =
        std::sqrt(static_cast<Extended>(dx) * dx + static_cast<Extended>(dy) * dy);
    const Extended theta = (static_cast<Extended>(angle) + rotation) * kRadiansPerDegree;
    result.X = StoreDouble(x0 + distance * std::cos(theta));
    result.Y = StoreDouble(y0 + distance * std::sin(theta));
}

}  // namespace tabtransform

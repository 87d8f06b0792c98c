#include "core/key.h"

namespace tabtransform {

void TransformWithKey(const Key& key, double y, double x, TMapPoint& point) {
    if (const auto* params = std::get_if<TransformParameters>(&key)) {
        TransformPoint(params->Y1, params->X1, params->Z1, y, x, 0.0, params->EY1, params->EX1,
                       params->EZ1, params->Rotation, point);
        return;
    }
    const PlanePoint mapped = ApplyAffineKey(std::get<AffineKey>(key), x, y);
    point.X = mapped.x;
    point.Y = mapped.y;
}

}  // namespace tabtransform

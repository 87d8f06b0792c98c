/*
 * Picks the mapping by the alternative the key holds, so callers need not know which kind they
 * carry.
 */
#include "core/key.h"

namespace tabtransform {

MapPoint TransformWithKey(const Key& key, const MapPoint& point) {
    if (const auto* params = std::get_if<TransformParameters>(&key))
        return Transform(*params, point);
    const PlanePoint mapped = ApplyAffineKey(std::get<AffineKey>(key), point.x, point.y);
    return {mapped.x, mapped.y, point.z};
}

}  // namespace tabtransform

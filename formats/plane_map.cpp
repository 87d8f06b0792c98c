#include "formats/plane_map.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/numeric_text.h"

namespace tabtransform {

namespace {

constexpr Extended kRadiansPerDegree = 0.017453292519943295769236907684886127L;

}  // namespace

KeyMap::KeyMap(const Key& key, std::string_view rounding, char separator)
    : key_(key), rounding_(rounding, separator) {}

PlanePoint KeyMap::Carry(PlanePoint point) {
    const MapPoint carried = TransformWithKey(key_, MapPoint{point.x, point.y, 0.0});
    // As in a control-point line: the rounding text is read before anything is rounded.
    const double x = RoundToDigits(carried.x, rounding_.Digits());
    const double y = RoundToDigits(carried.y, rounding_.Digits());
    return {x, y};
}

LinearPart KeyMap::Linear() const {
    if (const auto* fitted = std::get_if<AffineKey>(&key_))
        return {fitted->a, fitted->b, fitted->d, fitted->e};
    // Transform turns a point about the shifted station by adding the rotation to the point's
    // directional angle, which grows from +X toward +Y; at distance D and angle φ the point
    // (D cos φ, D sin φ) goes to (D cos(φ+r), D sin(φ+r)) = (cos r·dx − sin r·dy,
    // sin r·dx + cos r·dy). With rotation 0 the point is only shifted.
    const double rotation = std::get<TransformParameters>(key_).rotation;
    if (rotation == 0)
        return {};
    const Extended r = static_cast<Extended>(rotation) * kRadiansPerDegree;
    const Extended c = std::cos(r);
    const Extended s = std::sin(r);
    return {c, -s, s, c};
}

std::string ApplyEdits(std::string_view text, const std::vector<TextEdit>& edits) {
    std::string out;
    out.reserve(text.size() + 16 * edits.size());
    std::size_t at = 0;
    for (const TextEdit& edit : edits) {
        out.append(text.substr(at, edit.offset - at));
        out.append(edit.replacement);
        at = edit.offset + edit.length;
    }
    out.append(text.substr(at));
    return out;
}

std::string Excerpt(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    if (text.size() <= kLongest)
        return std::string(text);
    return std::string(text.substr(0, kLongest)) + "...";
}

}  // namespace tabtransform

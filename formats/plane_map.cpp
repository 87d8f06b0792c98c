#include "formats/plane_map.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/numeric_text.h"

namespace tabtransform {

namespace {

constexpr Extended kRadiansPerDegree = 0.017453292519943295769236907684886127L;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether text is [sign] digits ['.' digits] [('e'|'E') [sign] digits], with at least one digit
// in the mantissa.
bool IsPlainNumber(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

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

std::string CoordinateText(double value) {
    return FormatGeneral(value, '.');
}

std::string ExactText(double value) {
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

std::optional<double> ReadPlainNumber(std::string_view text) {
    if (!IsPlainNumber(text))
        return std::nullopt;
    // from_chars takes no '+'.
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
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

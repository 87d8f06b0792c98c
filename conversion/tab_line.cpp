/*
 * Rewrites one table line: the coordinate pair after the opener is cut out, parsed, carried
 * through a transformation, rounded and appended to the caller's string. The public overloads
 * differ in how rounding and key are passed, and all end in the template AppendRewritten, where
 * the key's type selects the Carry overload. The point passed in is left with the last carried
 * position, unrounded; a line without an opener does not touch it.
 */
#include "conversion/tab_line.h"

#include <algorithm>

#include "core/decimal_separator.h"
#include "core/numeric_text.h"

namespace tabtransform {

namespace {

constexpr std::string_view kOpener = "  (";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::size_t FindControlPointOpener(std::string_view line) {
    // Each quote flips the state, so after an unpaired one the rest of the line counts as quoted
    // and no opener is found there.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ' ' && line.substr(i, kOpener.size()) == kOpener) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::int32_t RoundingText::Digits() {
    const char separator = DecimalSeparator();
    if (!known_ || separator != separator_) {
        // Parsed before the fields are set: if this throws, known_ and separator_ keep their old
        // values and the next call parses again.
        digits_ = ParseDigits(text_);
        separator_ = separator;
        known_ = true;
    }
    return digits_;
}

bool AppendRewrittenTabLine(std::string& out, std::string_view line, std::string_view rounding,
                            TMapPoint& point, const TransformParameters& params) {
    // This cache lives for one call only, so each control point parses the rounding text anew; a
    // caller with many lines passes its own RoundingText.
    RoundingText text(rounding);
    return AppendRewrittenTabLine(out, line, text, point, params);
}

namespace {

void Carry(const TransformParameters& params, double y, double x, TMapPoint& point) {
    TransformPoint(params.Y1, params.X1, params.Z1, y, x, 0.0, params.EY1, params.EX1, params.EZ1,
                   params.Rotation, point);
}

void Carry(const AffineKey& key, double y, double x, TMapPoint& point) {
    // ApplyAffineKey takes x before y, the other two transforms y before x. All are doubles, so a
    // swap would compile unnoticed.
    const PlanePoint mapped = ApplyAffineKey(key, x, y);
    point.X = mapped.x;
    point.Y = mapped.y;
}

void Carry(const Key& key, double y, double x, TMapPoint& point) {
    TransformWithKey(key, y, x, point);
}

// `line` must not view the storage of `out`: `rest` still points into it while `out` grows.
template <typename K>
bool AppendRewritten(std::string& out, std::string_view line, RoundingText& rounding,
                     TMapPoint& point, const K& key) {
    const std::size_t opener = FindControlPointOpener(line);
    if (opener == std::string_view::npos) {
        out.append(line);
        return false;
    }

    std::string_view first = "0";
    std::string_view second = "0";
    std::string_view rest = line.substr(opener + kOpener.size());

    if (const auto comma = rest.find(','); comma != std::string_view::npos) {
        first = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
    }
    // Searched only after the comma was cut off, so a ")" ahead of the comma is not seen as the
    // closer.
    if (const auto close = rest.find(')'); close != std::string_view::npos) {
        second = rest.substr(0, close);
        // Pairs written with any run of blanks, or none, before the image position keep that
        // position whole; anything else loses the two bytes after ")", as the format always has.
        std::size_t after = close + 1;
        while (after < rest.size() && IsBlank(rest[after]))
            ++after;
        if (after < rest.size() && rest[after] == '(') {
            // For "  (1,2)  (3,4) L", `rest` is "2)  (3,4) L": close is 1, after stops at 4, and
            // "3,4) L" remains. The "(" removed here returns with the ") (" appended below.
            rest.remove_prefix(after + 1);
        } else {
            // The min matters because remove_prefix past the end is undefined: with "2)" close + 3
            // is 4, but only 2 bytes exist.
            rest.remove_prefix(std::min(rest.size(), close + 3));
        }
    }

    const double y = ParseCoordinate(second, 0.0);
    const double x = ParseCoordinate(first, 0.0);
    Carry(key, y, x, point);

    // The rounding text is read before anything is rounded; a failure leaves `out` untouched.
    const double roundedX = RoundToDigits(point.X, rounding.Digits());
    const double roundedY = RoundToDigits(point.Y, rounding.Digits());
    out.append(kOpener);
    AppendFormatGeneral(out, roundedX, '.');
    out += ',';
    AppendFormatGeneral(out, roundedY, '.');
    out.append(") (");
    out.append(rest);
    return true;
}

}  // namespace

bool AppendRewrittenTabLine(std::string& out, std::string_view line, RoundingText& rounding,
                            TMapPoint& point, const TransformParameters& params) {
    return AppendRewritten(out, line, rounding, point, params);
}

bool AppendRewrittenTabLine(std::string& out, std::string_view line, RoundingText& rounding,
                            TMapPoint& point, const Key& key) {
    return AppendRewritten(out, line, rounding, point, key);
}

bool AppendRewrittenTabLine(std::string& out, std::string_view line, RoundingText& rounding,
                            TMapPoint& point, const AffineKey& key) {
    return AppendRewritten(out, line, rounding, point, key);
}

std::string RewriteTabLine(std::string_view line, std::string_view rounding, TMapPoint& point,
                           const TransformParameters& params) {
    std::string out;
    out.reserve(line.size() + 16);
    AppendRewrittenTabLine(out, line, rounding, point, params);
    return out;
}

}  // namespace tabtransform

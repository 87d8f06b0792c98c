/*
 * Finds the control point in a raster table line, carries its map pair and rebuilds the line
 * around the result. The public functions all end in one template, AppendRewritten, where the type
 * of the key picks the Carry overload that computes the new point. A line with no opener is copied
 * through before any number is read. The caller keeps one RoundingText across lines, so the number
 * of places is parsed at the first control point and reused afterwards.
 */
#include "formats/tab_line.h"

#include <algorithm>

#include "core/numeric_text.h"

namespace tabtransform {

namespace {

constexpr std::string_view kOpener = "  (";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::size_t FindControlPointOpener(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Each quote flips the state, so a doubled quote inside a text cancels out, and an
        // unclosed one hides the rest of the line.
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ' ' && line.substr(i, kOpener.size()) == kOpener) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::int32_t RoundingText::Digits() {
    if (!known_) {
        digits_ = ParseDigits(text_, separator_);
        // Set only after ParseDigits has returned, so a throw leaves the text unread and the next
        // call fails again.
        known_ = true;
    }
    return digits_;
}

namespace {

MapPoint Carry(const TransformParameters& params, const MapPoint& point) {
    return Transform(params, point);
}

MapPoint Carry(const AffineKey& key, const MapPoint& point) {
    const PlanePoint mapped = ApplyAffineKey(key, point.x, point.y);
    return {mapped.x, mapped.y, point.z};
}

MapPoint Carry(const Key& key, const MapPoint& point) {
    return TransformWithKey(key, point);
}

// The point a move gave the line, in place of the line's own.
MapPoint Carry(const PlanePoint& moved, const MapPoint& point) {
    return {moved.x, moved.y, point.z};
}

// The line must not be a view into the output string: its tail is appended last, after earlier
// appends may have moved the buffer.
template <typename K>
bool AppendRewritten(std::string& out, std::string_view line, RoundingText& rounding, const K& key,
                     MapPoint* carried) {
    const std::size_t opener = FindControlPointOpener(line);
    if (opener == std::string_view::npos) {
        out.append(line);
        return false;
    }

    std::string_view first = "0";
    std::string_view second = "0";
    std::string_view rest = line.substr(opener + kOpener.size());

    // The comma is cut off first, so the search for the closer starts behind it and a parenthesis
    // before the comma stays in the first coordinate.
    if (const auto comma = rest.find(','); comma != std::string_view::npos) {
        first = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
    }
    if (const auto close = rest.find(')'); close != std::string_view::npos) {
        second = rest.substr(0, close);
        // Pairs written with any run of blanks, or none, before the image position keep that
        // position whole; anything else loses the two bytes after ")", which the rebuilt ") ("
        // stands for.
        std::size_t after = close + 1;
        // After the comma of "1,2)  (3,4) L" the rest is "2)  (3,4) L": the closer is at 1, the
        // scan stops at 4, and "3,4) L" is kept.
        while (after < rest.size() && IsBlank(rest[after]))
            ++after;
        if (after < rest.size() && rest[after] == '(') {
            rest.remove_prefix(after + 1);
        } else {
            // The minimum covers a line that ends right after the closer: "0)" has two bytes,
            // while the closer plus three would be four.
            rest.remove_prefix(std::min(rest.size(), close + 3));
        }
    }

    const double y = ParseCoordinate(second, 0.0, rounding.Separator());
    const double x = ParseCoordinate(first, 0.0, rounding.Separator());
    const MapPoint point = Carry(key, MapPoint{x, y, 0.0});
    // Stored before rounding, so it may already be set when a rounding failure is thrown.
    if (carried)
        *carried = point;

    // The rounding text is read before anything is rounded; a failure leaves `out` untouched.
    const double roundedX = RoundToDigits(point.x, rounding.Digits());
    const double roundedY = RoundToDigits(point.y, rounding.Digits());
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
                            const TransformParameters& params, MapPoint* carried) {
    return AppendRewritten(out, line, rounding, params, carried);
}

bool AppendRewrittenTabLine(std::string& out, std::string_view line, RoundingText& rounding,
                            const Key& key, MapPoint* carried) {
    return AppendRewritten(out, line, rounding, key, carried);
}

bool AppendRewrittenTabLine(std::string& out, std::string_view line, RoundingText& rounding,
                            const AffineKey& key, MapPoint* carried) {
    return AppendRewritten(out, line, rounding, key, carried);
}

bool AppendTabLineWithPoint(std::string& out, std::string_view line, RoundingText& rounding,
                            PlanePoint point) {
    return AppendRewritten(out, line, rounding, point, nullptr);
}

std::string RewriteTabLine(std::string_view line, std::string_view rounding, const Key& key) {
    std::string out;
    out.reserve(line.size() + 16);
    RoundingText text(rounding);
    AppendRewrittenTabLine(out, line, text, key);
    return out;
}

}  // namespace tabtransform

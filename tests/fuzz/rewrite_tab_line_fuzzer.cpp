// One line of a raster table file through the control-point rewrite.
// Input: see fuzz_input.h; the rest after the rounding text is the line.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/tab_line.h"
#include "core/numeric_text.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "number_form.h"

using namespace tabtransform;
using fuzz::Require;

namespace {

constexpr std::string_view kOpener = "  (";

// The opener is the leftmost "  (" with an even number of double quotes before it.
void CheckOpener(std::string_view line, std::size_t opener) {
    std::size_t quotes = 0;
    std::size_t expected = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (quotes % 2 == 0 && line.substr(i, 3) == kOpener) {
            expected = i;
            break;
        }
        quotes += line[i] == '"';
    }
    Require(opener == expected, "FindControlPointOpener missed the first unquoted \"  (\"", line);
}

// The parts of a control-point line, cut by the separator and closer rules.
struct Parts {
    std::string_view first = "0";
    std::string_view second = "0";
    std::string_view rest;
};

Parts Cut(std::string_view line, std::size_t opener) {
    Parts parts;
    std::string_view remainder = line.substr(opener + kOpener.size());
    const std::size_t comma = remainder.find(',');
    if (comma != std::string_view::npos) {
        parts.first = remainder.substr(0, comma);
        remainder = remainder.substr(comma + 1);
    }
    const std::size_t close = remainder.find(')');
    if (close == std::string_view::npos) {
        parts.rest = remainder;
        return parts;
    }
    parts.second = remainder.substr(0, close);
    std::size_t next = close + 1;
    while (next < remainder.size() && (remainder[next] == ' ' || remainder[next] == '\t'))
        ++next;
    if (next < remainder.size() && remainder[next] == '(')
        parts.rest = remainder.substr(next + 1);
    else
        parts.rest = remainder.substr(std::min(remainder.size(), close + 3));
    return parts;
}

// The rewrite done step by step with the building blocks, in the order that decides which
// failure is met first: the second coordinate, the first, the rounding text for X, then for Y.
struct Expected {
    std::string line;
    double x = 0;
    double y = 0;
    double roundedX = 0;
    double roundedY = 0;
};

Expected Rebuild(const Parts& parts, std::string_view rounding, char separator,
                 const TransformParameters& p) {
    const double y = ParseCoordinate(parts.second, 0.0, separator);
    const double x = ParseCoordinate(parts.first, 0.0, separator);
    const MapPoint point = Transform(p, {x, y, 0.0});
    Expected expected;
    expected.x = point.x;
    expected.y = point.y;
    expected.roundedX = RoundToDigits(point.x, ParseDigits(rounding, separator));
    expected.roundedY = RoundToDigits(point.y, ParseDigits(rounding, separator));
    expected.line = std::string(kOpener) + FormatGeneral(expected.roundedX, '.') + "," +
                    FormatGeneral(expected.roundedY, '.') + ") (" + std::string(parts.rest);
    return expected;
}

// A written coordinate reads back as the number it stands for, where the reading can see it:
// the tolerant reading drops the exponent letter, so only the plain form counts. The decimal
// passes through long double on its way back, so a 15-digit text may land one unit of the last
// place away from the double it came from; whole numbers below 10^15 are exact both ways.
void CheckWritten(std::string_view shown, double rounded) {
    Require(fuzz::IsGeneralFormat(shown, '.'), "a coordinate is not in the general format", shown);
    const double magnitude = std::fabs(rounded);
    if (!fuzz::IsPlainForm(shown) || magnitude == 0)
        return;
    const double back = ParseCoordinate(shown, 0.0, '.');
    Require(std::fabs(back - rounded) <= 5.2e-15 * magnitude,
            "a written coordinate reads back too far from the rounded value", shown);
    Require(FormatGeneral(back, '.') == shown, "a written coordinate does not read back to itself",
            shown);
    if (rounded == std::trunc(rounded) && magnitude < 1e15)
        Require(back == rounded, "a whole coordinate does not read back exactly", shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Header header = fuzz::ReadHeader(data, size);
    const std::string_view line = header.rest;

    const std::size_t opener = FindControlPointOpener(line);
    CheckOpener(line, opener);

    MapPoint point;
    const fuzz::Outcome actual = fuzz::Capture([&] {
        std::string out;
        RoundingText rounding(header.rounding, header.separator);
        AppendRewrittenTabLine(out, line, rounding, header.params, &point);
        return out;
    });

    // Appending keeps what the buffer held and tells whether a control point was there.
    std::string appended = "held";
    bool sawPoint = false;
    const fuzz::Outcome viaAppend = fuzz::Capture([&] {
        RoundingText rounding(header.rounding, header.separator);
        sawPoint = AppendRewrittenTabLine(appended, line, rounding, Key{header.params});
        Require(appended.starts_with("held"), "AppendRewrittenTabLine lost what the buffer held");
        return appended.substr(4);
    });
    Require(viaAppend == actual, "the two-point key alone and held in a Key disagree",
            actual.Describe() + " / " + viaAppend.Describe());

    if (opener == std::string_view::npos) {
        Require(!actual.failed, "a line without a control point failed", actual.text);
        Require(actual.text == line, "a line without a control point was changed", line);
        Require(!sawPoint, "a line without a control point was counted as one", line);
        return 0;
    }

    const Parts parts = Cut(line, opener);
    Expected expected;
    const fuzz::Outcome rebuilt = fuzz::Capture([&] {
        expected = Rebuild(parts, header.rounding, header.separator, header.params);
        return expected.line;
    });
    Require(actual == rebuilt, "the rewrite differs from its steps done one by one",
            actual.Describe() + " / " + rebuilt.Describe());
    if (actual.failed)
        return 0;
    Require(sawPoint, "a control-point line was not counted as one", line);

    const std::string& out = actual.text;
    Require(out.starts_with(kOpener), "a rewritten line does not start with \"  (\"", out);
    Require(out.ends_with(parts.rest), "a rewritten line lost the rest of its line", out);
    const std::size_t comma = out.find(',', kOpener.size());
    const std::size_t close = out.find(") (", kOpener.size());
    Require(comma != std::string::npos && close != std::string::npos && comma < close &&
                close + 3 + parts.rest.size() == out.size(),
            "a rewritten line is not \"  (\" X \",\" Y \") (\" rest", out);
    Require(point.x == expected.x && point.y == expected.y,
            "the carried point is not the transformed point", out);

    const std::string_view shownX = std::string_view(out).substr(3, comma - 3);
    const std::string_view shownY = std::string_view(out).substr(comma + 1, close - comma - 1);
    CheckWritten(shownX, expected.roundedX);
    CheckWritten(shownY, expected.roundedY);
    return 0;
}

/*
 * Draws the points of tab files before and after the transformation as one SVG picture.
 * ReadPreviewFile runs a file's lines through the line rewriter and keeps just the coordinates, as
 * two lists of equal length that PreviewSvg later draws. PreviewSvg first finds the bounds of all
 * finite points and marks, derives one Frame from them, and then appends the parts to a single
 * string. SVG paints in document order, so the order of those appends decides what lies on top.
 * Nothing is written to disk here: failures while reading leave as RunFailure, and the picture is
 * returned as text.
 */
#include "conversion/preview_svg.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "conversion/conversion_run.h"
#include "conversion/line_model.h"
#include "conversion/run_report.h"
#include "conversion/safe_replace.h"
#include "conversion/system_files.h"
#include "conversion/tab_line.h"
#include "conversion/text_rewrite.h"
#include "core/numeric_text.h"

namespace tabtransform {

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 700;
// These margins leave a plot area of 770 by 550 pixels. The bottom one is the widest because tick
// labels (18 pixels below the area), the axis name (36) and the scale bar (62) all have to fit in
// it.
constexpr double kLeft = 100, kRight = 30, kTop = 60, kBottom = 90;
constexpr const char* kGrey = "#8a8a8a";
constexpr const char* kBlue = "#1f5fd6";

// A number for an attribute: two decimals and '.', whatever the locale says.
std::string Num(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    // to_chars writes no terminating zero, so the end of the text has to come from result.ptr.
    return std::string(text, result.ptr);
}

// A number for a label, as the files write numbers.
std::string Label(double value) {
    // Tick values are products such as -0.0 * 200, and this turns a negative zero or a tiny
    // remainder into a plain 0 for the label.
    if (std::fabs(value) < 1e-9)
        value = 0;
    return FormatGeneral(value, '.');
}

// Text for XML: the five special characters escaped, control characters as '?', and every byte
// that does not belong to well-formed UTF-8 as U+FFFD.
std::string Xml(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&apos;";
                    break;
                default:
                    // Line feeds and carriage returns become '?' too; tab is the one control
                    // character that passes.
                    out += (c < 0x20 && c != '\t') || c == 0x7f ? '?' : static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // Stays 0 for a byte that cannot begin a sequence: a continuation byte, 0xc0 and 0xc1
        // (which could only start overlong forms) and everything above 0xf4.
        std::size_t length = 0;
        unsigned int low = 0x80, high = 0xbf;  // the range of the second byte
        if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            // After 0xe0 a second byte below 0xa0 would be an overlong form, and after 0xed one
            // above 0x9f would encode a surrogate; neither is well-formed UTF-8.
            if (c == 0xe0)
                low = 0xa0;
            if (c == 0xed)
                high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            // The same kind of limit for four bytes: below 0x90 after 0xf0 is overlong, above 0x8f
            // after 0xf4 lies beyond U+10FFFF.
            if (c == 0xf0)
                low = 0x90;
            if (c == 0xf4)
                high = 0x8f;
        }
        // The length test comes first so that the loop never reads past the end when the text
        // stops inside a sequence.
        bool good = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; good && k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            good = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xbf);
        }
        if (good) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Only one byte is skipped, so that a valid character right after a broken sequence
            // survives: the bytes e2 86 41 give two replacement characters and then "A".
            out += "\xef\xbf\xbd";
            ++i;
        }
    }
    return out;
}

// Map units to pixels: one scale for both axes, Y upwards.
struct Frame {
    double centreX = 0, centreY = 0;  // drawn at (originX, originY)
    double scale = 1;                 // pixels per map unit
    double originX = 0, originY = 0;

    double X(double x) const { return originX + (x - centreX) * scale; }
    // SVG's y grows downwards, hence the minus: with originY 335, centreY 10 and scale 2, the map
    // value 20 lands at pixel 315, above the centre.
    double Y(double y) const { return originY - (y - centreY) * scale; }
};

// The flags decide whether a pair of points is drawn and counted in the bounds; the points
// themselves are filled in either way.
struct Marks {
    bool station = false, sight = false;
    PlotPoint stationBefore, stationAfter, sightBefore, sightAfter;
};

Marks StationAndSight(const TransformParameters& p) {
    Marks m;
    const MapPoint& station = p.conditional.station;
    const MapPoint& sighting = p.conditional.sighting;
    // A conditional station at (0, 0) still counts when the reduced one is set, since the origin
    // is then a real starting point. The sighting point has no such second test and is left out
    // when it is (0, 0).
    m.station =
        station.x != 0 || station.y != 0 || p.reduced.station.x != 0 || p.reduced.station.y != 0;
    m.stationBefore = {station.x, station.y};
    MapPoint carried = Transform(p, MapPoint{station.x, station.y, 0.0});
    m.stationAfter = {carried.x, carried.y};
    m.sight = sighting.x != 0 || sighting.y != 0;
    m.sightBefore = {sighting.x, sighting.y};
    carried = Transform(p, MapPoint{sighting.x, sighting.y, 0.0});
    m.sightAfter = {carried.x, carried.y};
    return m;
}

// The points are joined in list order and SVG closes the shape from the last to the first. The
// class and colour go in unescaped, so they must be plain literals.
std::string Polygon(const std::vector<PlotPoint>& points, const Frame& f, const char* cls,
                    const char* colour, std::size_t file) {
    std::string s = "<polygon class=\"" + std::string(cls) + "\" data-file=\"" +
                    std::to_string(file) + "\" fill=\"" + colour +
                    "\" fill-opacity=\"0.08\" stroke=\"" + colour +
                    "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" points=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0)
            s += ' ';
        s += Num(f.X(points[i].x)) + "," + Num(f.Y(points[i].y));
    }
    return s + "\"/>\n";
}

std::string Dots(const std::vector<PlotPoint>& points, const Frame& f, const char* colour) {
    std::string s;
    for (const PlotPoint& p : points) {
        s += "<circle cx=\"" + Num(f.X(p.x)) + "\" cy=\"" + Num(f.Y(p.y)) + "\" r=\"2.5\" fill=\"" +
             colour + "\"/>\n";
    }
    return s;
}

// Takes pixels, unlike Polygon and Dots, which take map units and a Frame; this lets the legend
// use the same mark at a fixed place.
std::string StationMark(double x, double y, const char* colour) {
    return "<circle class=\"station\" cx=\"" + Num(x) + "\" cy=\"" + Num(y) +
           "\" r=\"6\" fill=\"white\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
}

std::string SightMark(double x, double y, const char* colour) {
    return "<polygon class=\"sight\" points=\"" + Num(x) + "," + Num(y - 7) + " " + Num(x + 6) +
           "," + Num(y + 5) + " " + Num(x - 6) + "," + Num(y + 5) + "\" fill=\"white\" stroke=\"" +
           colour + "\" stroke-width=\"2\"/>\n";
}

// Escapes the text itself, so callers pass it raw; escaping it beforehand would show "&amp;" in
// the picture. The extra attributes are added as they are and must begin with a space.
std::string Text(double x, double y, std::string_view text, const char* anchor = "start",
                 const char* extra = "") {
    return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + anchor + "\"" +
           extra + ">" + Xml(text) + "</text>\n";
}

// Characters of UTF-8 text, for the room a word takes.
double Letters(std::string_view text) {
    return static_cast<double>(std::count_if(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes have the top bits 10; leaving them out counts a two-byte letter
        // once.
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
}

}  // namespace

// Rounds span / count up to 1, 2, 5 or 10 times a power of ten. For a span of 1100 and a count of
// 6, raw is 183.3 and power 100; 100 is too small, so the step is 200.
double NiceStep(double span, int count) {
    // Written as a negation so that NaN is caught as well; the result 1 keeps callers from
    // dividing by zero.
    if (!(span > 0) || !std::isfinite(span) || count <= 0)
        return 1;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        // A hair of slack, so that 0.2 / 2 is taken as 0.1 and not stepped up to 0.2.
        if (factor * power >= raw * (1 - 1e-12))
            return factor * power;
    }
    // Ten times the power is enough in exact arithmetic; this covers rounding in log10 or pow.
    return 10 * power;
}

PreviewFile ReadPreviewFile(const std::string& path, std::string_view rounding, const Key& key,
                            char separator) {
    PreviewFile file;
    file.path = path;
    InputFile in;
    // Line number 0 marks a failure that belongs to the file and not to one of its lines.
    if (const SystemError error = in.Open(path); error != 0)
        throw RunFailure("Cannot open file \"" + path + "\". " + ErrorText(error), path, 0);

    // With every value 0 the transformation leaves a point as it was read: the carried point is
    // then the coordinates as the run reads them.
    const TransformParameters identity;
    RoundingText roundingText(rounding, separator);
    MapPoint point;
    std::string scratch;
    std::size_t lineNumber = 0;
    auto take = [&](std::string_view line) {
        // Counted before anything can return or throw, so lines without a point count too and an
        // error names the right line.
        ++lineNumber;
        scratch.clear();
        try {
            // A line that yields no point adds to neither list, which keeps before[i] and after[i]
            // the same point.
            if (!AppendRewrittenTabLine(scratch, line, roundingText, identity, &point))
                return;
            const PlotPoint before{point.x, point.y};
            // The second pass overwrites point, so the first result had to be copied before it.
            // The text gathered in scratch is not used; only the coordinates matter here.
            AppendRewrittenTabLine(scratch, line, roundingText, key, &point);
            const std::int32_t digits = roundingText.Digits();
            file.before.push_back(before);
            // Both entries are added only once the two passes have succeeded. The carried point is
            // rounded to the digits reported after its own line was rewritten.
            file.after.push_back({RoundToDigits(point.x, digits), RoundToDigits(point.y, digits)});
        } catch (const ConversionError& e) {
            throw RunFailure(e.what(), path, lineNumber);
        }
    };
    LineSplitter splitter;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        std::size_t got = 0;
        if (const SystemError error = in.Read(buffer.data(), buffer.size(), got); error != 0)
            throw RunFailure("Cannot open file \"" + path + "\". " + ErrorText(error), path, 0);
        if (got == 0)
            break;
        splitter.Feed(std::string_view(buffer.data(), got), take);
    }
    // Finish gets take as well, so lines can still arrive after the last read, and their errors
    // are reported in the same way.
    splitter.Finish(take);
    return file;
}

std::string PreviewSvg(const std::vector<PreviewFile>& files, const TransformParameters& params,
                       const PreviewTexts& texts) {
    const Marks marks = StationAndSight(params);

    // The bounds of everything drawn.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    // The bounds start inside out, so the first finite point sets all four.
    double maxX = -minX, maxY = -minX;
    auto cover = [&](const PlotPoint& p) {
        // One infinite or NaN coordinate would otherwise spoil the scale for every other point.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    };
    for (const PreviewFile& file : files) {
        std::for_each(file.before.begin(), file.before.end(), cover);
        std::for_each(file.after.begin(), file.after.end(), cover);
    }
    if (marks.station) {
        cover(marks.stationBefore);
        cover(marks.stationAfter);
    }
    if (marks.sight) {
        cover(marks.sightBefore);
        cover(marks.sightAfter);
    }
    // True when no finite point was covered, as infinity is not below minus infinity; an area from
    // 0 to 1 is shown then.
    if (!(minX <= maxX)) {
        minX = minY = 0;
        maxX = maxY = 1;
    }
    // A single point or a line still gets an area around it.
    const double largest =
        std::max({maxX - minX, maxY - minY, std::fabs(minX) * 1e-9, std::fabs(minY) * 1e-9, 1e-9});
    const double spanX = std::max(maxX - minX, largest * 0.01) * 1.1;
    const double spanY = std::max(maxY - minY, largest * 0.01) * 1.1;
    const double plotWidth = kWidth - kLeft - kRight;
    const double plotHeight = kHeight - kTop - kBottom;
    Frame f;
    // The smaller scale fits both directions: for spans of 1100 and 11 it is min(0.7, 50) = 0.7
    // pixels per unit.
    f.scale = std::min(plotWidth / spanX, plotHeight / spanY);
    // The middle of everything drawn in the middle of the plot area.
    f.centreX = (minX + maxX) / 2;
    f.centreY = (minY + maxY) / 2;
    f.originX = kLeft + plotWidth / 2;
    f.originY = kTop + plotHeight / 2;
    // The limits of the whole plot area in map units, which in one direction can reach far beyond
    // the points; ticks are laid out over these.
    const double shownMinX = f.centreX - plotWidth / 2 / f.scale;
    const double shownMaxX = f.centreX + plotWidth / 2 / f.scale;
    const double shownMinY = f.centreY - plotHeight / 2 / f.scale;
    const double shownMaxY = f.centreY + plotHeight / 2 / f.scale;

    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
        std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\" viewBox=\"0 0 " +
        std::to_string(kWidth) + " " + std::to_string(kHeight) +
        "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";

    // Axes: a frame round the plot area, ticks and their values, the axis names.
    const double left = kLeft, right = kWidth - kRight, top = kTop, bottom = kHeight - kBottom;
    svg += "<g class=\"axes\" stroke=\"#444\" fill=\"none\">\n<rect x=\"" + Num(left) + "\" y=\"" +
           Num(top) + "\" width=\"" + Num(plotWidth) + "\" height=\"" + Num(plotHeight) +
           "\"/>\n</g>\n<g class=\"ticks\" fill=\"#222\">\n";
    const double stepX = NiceStep(shownMaxX - shownMinX, 6);
    // k counts whole steps, and each value is a fresh product, so rounding errors do not add up
    // along the axis. Shown from -50 to 1050 with step 200, k starts at 0 and the ticks run from 0
    // to 1000.
    for (double k = std::ceil(shownMinX / stepX); k * stepX <= shownMaxX; k += 1) {
        const double v = k * stepX;
        const double x = f.X(v);
        svg += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(bottom) + "\" x2=\"" + Num(x) +
               "\" y2=\"" + Num(bottom + 5) + "\" stroke=\"#444\"/>\n";
        svg += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(top) + "\" x2=\"" + Num(x) + "\" y2=\"" +
               Num(bottom) + "\" stroke=\"#eee\"/>\n";
        svg += Text(x, bottom + 18, Label(v), "middle");
    }
    const double stepY = NiceStep(shownMaxY - shownMinY, 6);
    for (double k = std::ceil(shownMinY / stepY); k * stepY <= shownMaxY; k += 1) {
        const double v = k * stepY;
        const double y = f.Y(v);
        svg += "<line x1=\"" + Num(left - 5) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(left) +
               "\" y2=\"" + Num(y) + "\" stroke=\"#444\"/>\n";
        svg += "<line x1=\"" + Num(left) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(right) +
               "\" y2=\"" + Num(y) + "\" stroke=\"#eee\"/>\n";
        // The 4 pixels lower the baseline so that the digits stand level with the tick.
        svg += Text(left - 8, y + 4, Label(v), "end");
    }
    svg += "</g>\n";
    svg += Text(right, bottom + 36, "X \xe2\x86\x92 (" + texts.units + ")", "end",
                " class=\"axis-name\" font-weight=\"bold\"");
    svg += Text(left - 8, top - 12, "Y \xe2\x86\x91", "end",
                " class=\"axis-name\" font-weight=\"bold\"");

    // The files: every outline before under every outline after.
    svg += "<g class=\"files\">\n";
    // The index i goes into data-file here and in the next loop, which ties a file's two outlines
    // together.
    for (std::size_t i = 0; i < files.size(); ++i) {
        svg += "<g class=\"file\" data-file=\"" + std::to_string(i) + "\">\n<title>" +
               Xml(files[i].path) + "</title>\n";
        svg += Polygon(files[i].before, f, "outline before", kGrey, i);
        svg += Dots(files[i].before, f, kGrey);
        svg += "</g>\n";
    }
    // A loop of its own, because drawing both outlines per file would put a later file's grey over
    // an earlier file's blue.
    for (std::size_t i = 0; i < files.size(); ++i) {
        svg += "<g class=\"file\" data-file=\"" + std::to_string(i) + "\">\n<title>" +
               Xml(files[i].path) + "</title>\n";
        svg += Polygon(files[i].after, f, "outline after", kBlue, i);
        svg += Dots(files[i].after, f, kBlue);
        svg += "</g>\n";
    }
    svg += "</g>\n";

    // Station and sighting points in both frames.
    svg += "<g class=\"marks\">\n";
    // Drawn before the station, whose white-filled circle therefore covers the triangle where they
    // meet.
    if (marks.sight) {
        svg += SightMark(f.X(marks.sightBefore.x), f.Y(marks.sightBefore.y), kGrey);
        svg += SightMark(f.X(marks.sightAfter.x), f.Y(marks.sightAfter.y), kBlue);
    }
    if (marks.station) {
        svg += StationMark(f.X(marks.stationBefore.x), f.Y(marks.stationBefore.y), kGrey);
        svg += StationMark(f.X(marks.stationAfter.x), f.Y(marks.stationAfter.y), kBlue);
    }
    svg += "</g>\n";

    // The scale bar: a round length near a fifth of the plot's width.
    const double length = NiceStep((shownMaxX - shownMinX) / 5, 1);
    const double barLeft = left, barY = bottom + 62;
    const double barRight = barLeft + length * f.scale;
    svg += "<g class=\"scale-bar\" stroke=\"#222\" stroke-width=\"2\">\n<line x1=\"" +
           Num(barLeft) + "\" y1=\"" + Num(barY) + "\" x2=\"" + Num(barRight) + "\" y2=\"" +
           Num(barY) + "\"/>\n<line x1=\"" + Num(barLeft) + "\" y1=\"" + Num(barY - 5) +
           "\" x2=\"" + Num(barLeft) + "\" y2=\"" + Num(barY + 5) + "\"/>\n<line x1=\"" +
           Num(barRight) + "\" y1=\"" + Num(barY - 5) + "\" x2=\"" + Num(barRight) + "\" y2=\"" +
           Num(barY + 5) + "\"/>\n</g>\n";
    svg += Text(barRight + 8, barY + 4, Label(length) + " " + texts.units, "start",
                " class=\"scale-label\"");

    // The legend along the top.
    double x = left;
    const double y = 28;
    // Each call draws at the shared x and then moves it on, so the order of the calls is the order
    // in the legend.
    auto swatch = [&](const char* colour, const std::string& word) {
        svg += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y - 9) +
               "\" width=\"22\" height=\"10\" fill=\"" + colour +
               "\" fill-opacity=\"0.08\" stroke=\"" + colour + "\" stroke-width=\"1.5\"/>\n";
        svg += Text(x + 28, y, word);
        // The text's real width is unknown here, so 7 pixels per character are assumed, plus 28
        // before the word and 12 after it. A word of six letters moves x from 100 to 182.
        x += 40 + 7.0 * Letters(word);
    };
    svg += "<g class=\"legend\">\n";
    swatch(kGrey, texts.before);
    swatch(kBlue, texts.after);
    // The marks are drawn round their centre, unlike the swatches, so they are shifted right by 6
    // to begin at x.
    svg += StationMark(x + 6, y - 4, "#444");
    svg += Text(x + 18, y, texts.station);
    x += 40 + 7.0 * Letters(texts.station);
    svg += SightMark(x + 6, y - 4, "#444");
    // The last entry, so x need not move on.
    svg += Text(x + 18, y, texts.sight);
    svg += "</g>\n</svg>\n";
    return svg;
}

}  // namespace tabtransform

#include "preview/preview_svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "core/numeric_text.h"
#include "core/utf8.h"
#include "files/system_files.h"
#include "formats/aux_xml.h"
#include "formats/file_kind.h"
#include "formats/line_model.h"
#include "formats/plane_map.h"
#include "formats/system_rewrite.h"
#include "formats/text_failure.h"
#include "formats/tab_line.h"
#include "formats/text_rewrite.h"
#include "formats/world_file.h"
#include "run/run_report.h"

namespace tabtransform {

namespace {

constexpr double kLeft = 100, kRight = 30, kTop = 60, kBottom = 90;
constexpr Rgb kGrey{0x8a, 0x8a, 0x8a};
constexpr Rgb kBlue{0x1f, 0x5f, 0xd6};
constexpr Rgb kWhite{0xff, 0xff, 0xff};
constexpr Rgb kFrame{0x44, 0x44, 0x44};
constexpr Rgb kGrid{0xee, 0xee, 0xee};
constexpr Rgb kInk{0x22, 0x22, 0x22};

// A number for an attribute: two decimals and '.', whatever the locale says.
std::string Num(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

std::string Hex(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// A number for a label, as the files write numbers. A tick is a whole multiple of its step, so
// the tick at 0 is exactly 0 (or -0, written "0"); nothing near 0 is taken for it.
std::string Label(double value) {
    return FormatGeneral(value, '.');
}

// Text for XML: well-formed UTF-8 with the five special characters escaped and control
// characters as '?'.
std::string Xml(std::string_view text) {
    std::string out;
    for (const char c : WellFormedUtf8(text)) {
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
                out += (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f ? '?' : c;
        }
    }
    return out;
}

// The painter that writes the picture as an SVG document.
class SvgPainter : public PreviewPainter {
  public:
    SvgPainter() {
        svg_ =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
            std::to_string(kPreviewWidth) + "\" height=\"" + std::to_string(kPreviewHeight) +
            "\" viewBox=\"0 0 " + std::to_string(kPreviewWidth) + " " +
            std::to_string(kPreviewHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    }

    std::string Finish() { return std::move(svg_) + "</svg>\n"; }

    void Begin(std::string_view name, int file, std::string_view title) override {
        svg_ += "<g class=\"" + std::string(name) + "\"" + FileAttribute(file) + ">\n";
        if (!title.empty())
            svg_ += "<title>" + Xml(title) + "</title>\n";
    }
    void End() override { svg_ += "</g>\n"; }

    void Line(PixelPoint from, PixelPoint to, const Ink& ink) override {
        svg_ += "<line x1=\"" + Num(from.x) + "\" y1=\"" + Num(from.y) + "\" x2=\"" + Num(to.x) +
                "\" y2=\"" + Num(to.y) + "\"" + Paint(ink, true) + "/>\n";
    }
    void Rectangle(PixelPoint corner, double width, double height, const Ink& ink) override {
        svg_ += "<rect x=\"" + Num(corner.x) + "\" y=\"" + Num(corner.y) + "\" width=\"" +
                Num(width) + "\" height=\"" + Num(height) + "\"" + Paint(ink) + "/>\n";
    }
    void Polygon(const std::vector<PixelPoint>& corners, const Ink& ink, std::string_view name,
                 int file) override {
        svg_ += "<polygon" + ClassAttribute(name) + FileAttribute(file) + Paint(ink) +
                " stroke-linejoin=\"round\" points=\"";
        for (std::size_t i = 0; i < corners.size(); ++i) {
            if (i > 0)
                svg_ += ' ';
            svg_ += Num(corners[i].x) + "," + Num(corners[i].y);
        }
        svg_ += "\"/>\n";
    }
    void Circle(PixelPoint centre, double radius, const Ink& ink, std::string_view name) override {
        svg_ += "<circle" + ClassAttribute(name) + " cx=\"" + Num(centre.x) + "\" cy=\"" +
                Num(centre.y) + "\" r=\"" + Num(radius) + "\"" + Paint(ink) + "/>\n";
    }
    void Text(PixelPoint at, std::string_view text, Anchor anchor, bool bold,
              std::string_view name) override {
        const char* const anchors[] = {"start", "middle", "end"};
        svg_ += "<text" + ClassAttribute(name) + " x=\"" + Num(at.x) + "\" y=\"" + Num(at.y) +
                "\" text-anchor=\"" + anchors[static_cast<int>(anchor)] + "\"" +
                (bold ? " font-weight=\"bold\"" : "") + ">" + Xml(text) + "</text>\n";
    }

  private:
    static std::string ClassAttribute(std::string_view name) {
        return name.empty() ? std::string() : " class=\"" + std::string(name) + "\"";
    }
    static std::string FileAttribute(int file) {
        return file < 0 ? std::string() : " data-file=\"" + std::to_string(file) + "\"";
    }
    // The attributes of `ink`; a line has no inside.
    static std::string Paint(const Ink& ink, bool line = false) {
        std::string s;
        if (!line)
            s += " fill=\"" + (ink.fill ? Hex(*ink.fill) : std::string("none")) + "\"";
        if (!line && ink.fill && ink.fillOpacity < 1)
            s += " fill-opacity=\"" + Num(ink.fillOpacity) + "\"";
        if (ink.stroke) {
            s += " stroke=\"" + Hex(*ink.stroke) + "\"";
            if (ink.strokeWidth != 1)
                s += " stroke-width=\"" + Num(ink.strokeWidth) + "\"";
        }
        return s;
    }

    std::string svg_;
};

// Map units to pixels: one scale for both axes, Y upwards.
struct Frame {
    double centreX = 0, centreY = 0;  // drawn at (originX, originY)
    double scale = 1;                 // pixels per map unit
    double originX = 0, originY = 0;

    // (value - centre) · scale. The difference of two finite doubles may overflow when they lie
    // more than the largest double apart; their halves never do, and the picture then spans so
    // much that the halving costs nothing that shows.
    double Offset(double value, double centre) const {
        const double difference = value - centre;
        if (std::isfinite(difference))
            return difference * scale;
        return (value / 2 - centre / 2) * (2 * scale);
    }
    double X(double x) const { return originX + Offset(x, centreX); }
    double Y(double y) const { return originY - Offset(y, centreY); }
    PixelPoint operator()(const PlotPoint& p) const { return {X(p.x), Y(p.y)}; }
};

bool Finite(const PlotPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

struct Marks {
    bool station = false, sight = false;
    PlotPoint stationBefore, stationAfter, sightBefore, sightAfter;
};

Marks StationAndSight(const TransformParameters& p) {
    Marks m;
    const MapPoint& station = p.conditional.station;
    const MapPoint& sighting = p.conditional.sighting;
    m.station =
        station.x != 0 || station.y != 0 || p.reduced.station.x != 0 || p.reduced.station.y != 0;
    m.stationBefore = {station.x, station.y};
    MapPoint carried = Transform(p, MapPoint{station.x, station.y, 0.0});
    m.stationAfter = {carried.x, carried.y};
    m.sight = sighting.x != 0 || sighting.y != 0;
    m.sightBefore = {sighting.x, sighting.y};
    carried = Transform(p, MapPoint{sighting.x, sighting.y, 0.0});
    m.sightAfter = {carried.x, carried.y};
    // A point that cannot be placed is not drawn.
    m.station = m.station && Finite(m.stationBefore) && Finite(m.stationAfter);
    m.sight = m.sight && Finite(m.sightBefore) && Finite(m.sightAfter);
    return m;
}

// A file's outline and a dot at each of its control points.
void Outline(PreviewPainter& painter, const std::vector<PlotPoint>& points, const Frame& f,
             const char* name, Rgb colour, int file) {
    std::vector<PixelPoint> corners;
    corners.reserve(points.size());
    for (const PlotPoint& p : points) {
        if (Finite(p))
            corners.push_back(f(p));
    }
    painter.Polygon(corners, Ink{colour, 0.08, colour, 1.5}, name, file);
    for (const PixelPoint& corner : corners)
        painter.Circle(corner, 2.5, Ink{colour, 1, {}, 1}, {});
}

void StationMark(PreviewPainter& painter, PixelPoint at, Rgb colour) {
    painter.Circle(at, 6, Ink{kWhite, 1, colour, 2}, "station");
}

void SightMark(PreviewPainter& painter, PixelPoint at, Rgb colour) {
    painter.Polygon({{at.x, at.y - 7}, {at.x + 6, at.y + 5}, {at.x - 6, at.y + 5}},
                    Ink{kWhite, 1, colour, 2}, "sight", -1);
}

// Characters of UTF-8 text, for the room a word takes.
double Letters(std::string_view text) {
    return static_cast<double>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
}

// At most this many ticks on an axis.
constexpr int kMostTicks = 12;

// The values of the ticks across [low, high] (finite, low < high, `half` half their distance):
// whole multiples of a nice step, about six of them, in increasing order. The step is never finer
// than the 13th significant digit of the values, so that the labels' 15 digits tell the ticks
// apart and a step too small to change a value cannot make two ticks of one.
std::vector<double> TickValues(double low, double high, double half) {
    double step = NiceStep(half, 3);
    const double finest = std::max(std::fabs(low), std::fabs(high)) * 1e-13;
    if (finest > 0 && std::isfinite(finest))
        step = std::max(step, NiceStep(finest, 1));
    std::vector<double> ticks;
    const double first = std::ceil(low / step);
    if (!std::isfinite(first))
        return ticks;
    for (int i = 0; i < kMostTicks; ++i) {
        const double value = (first + i) * step;
        if (!(value <= high))  // beyond the frame, or beyond the doubles
            break;
        if (ticks.empty() || value > ticks.back())
            ticks.push_back(value);
    }
    return ticks;
}

}  // namespace

double NiceStep(double span, int count) {
    if (!(span > 0) || !std::isfinite(span) || count <= 0)
        return 1;
    const double raw = span / count;
    if (!(raw > 0))
        return span;  // below the smallest double: the span is as fine as a step can be
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        const double step = factor * power;
        // A hair of slack, so that 0.2 / 2 is taken as 0.1 and not stepped up to 0.2.
        if (step > 0 && std::isfinite(step) && step >= raw * (1 - 1e-12))
            return step;
    }
    // Next to the largest doubles the next nice step is beyond them; among the smallest, a power
    // of ten may be below them.
    return raw;
}

namespace {

std::string CannotOpen(const std::string& path, SystemError error) {
    return "Cannot open file \"" + path + "\". " + ErrorText(error);
}

// Hands the file to `take` piece by piece, to its end; a failed read throws the run's failure.
template <class Take>
void ReadInPieces(InputFile& in, const std::string& path, Take take) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        std::size_t got = 0;
        if (const SystemError error = in.Read(buffer.data(), buffer.size(), got); error != 0)
            throw RunFailure(CannotOpen(path, error), path, 0);
        if (got == 0)
            return;
        take(std::string_view(buffer.data(), got));
    }
}

// The points of a table: each control-point line read as the run reads it, once with a key that
// leaves it as it is and once with the run's key.
void ReadTable(InputFile& in, PreviewFile& file, std::string_view rounding, const Key& key,
               char separator) {
    // With every value 0 the transformation leaves a point as it was read: the carried point is
    // then the coordinates as the run reads them.
    const TransformParameters identity;
    RoundingText roundingText(rounding, separator);
    MapPoint point;
    std::string scratch;
    std::size_t lineNumber = 0;
    auto take = [&](std::string_view line) {
        ++lineNumber;
        scratch.clear();
        try {
            if (!AppendRewrittenTabLine(scratch, line, roundingText, identity, &point))
                return;
            const PlotPoint before{point.x, point.y};
            AppendRewrittenTabLine(scratch, line, roundingText, key, &point);
            const std::int32_t digits = roundingText.Digits();
            file.before.push_back(before);
            file.after.push_back({RoundToDigits(point.x, digits), RoundToDigits(point.y, digits)});
        } catch (const ConversionError& e) {
            throw RunFailure(e.what(), file.path, lineNumber);
        }
    };
    LineSplitter splitter;
    ReadInPieces(in, file.path, [&](std::string_view piece) { splitter.Feed(piece, take); });
    splitter.Finish(take);
    file.moved.controlPoints = file.before.size();
}

// The run's plane map, keeping every point it carries: as read, and as carried.
class RecordingMap : public PlaneMap {
  public:
    RecordingMap(PlaneMap& map, PreviewFile& file) : map_(map), file_(file) {}
    PlanePoint Carry(PlanePoint point) override {
        const PlanePoint carried = map_.Carry(point);
        file_.before.push_back({point.x, point.y});
        file_.after.push_back({carried.x, carried.y});
        return carried;
    }
    LinearPart Linear() const override { return map_.Linear(); }

  private:
    PlaneMap& map_;
    PreviewFile& file_;
};

// The points of a world file or auxiliary file: the file read whole, as the run reads it, through
// the run's own reader of its kind, whose carried points are kept; its new text is dropped.
void ReadGeoreferencing(InputFile& in, PreviewFile& file, FileKind kind, std::string_view rounding,
                        const Key& key, char separator) {
    std::string text;
    ReadInPieces(in, file.path, [&](std::string_view piece) { text.append(piece); });
    KeyMap map(key, rounding, separator);
    RecordingMap recording(map, file);
    try {
        const RewrittenText rewritten = kind == FileKind::WorldFile
                                            ? RewriteWorldFile(text, recording)
                                            : RewriteAuxXml(text, recording);
        file.moved = rewritten.moved;
    } catch (const ConversionError& e) {
        throw RunFailure(e.what(), file.path, 0);
    }
}

}  // namespace

PreviewFile ReadPreviewFile(const std::string& path, std::string_view rounding, const Key& key,
                            char separator) {
    PreviewFile file;
    file.path = path;
    InputFile in;
    if (const SystemError error = in.Open(path); error != 0)
        throw RunFailure(CannotOpen(path, error), path, 0);
    try {
        const FileKind kind = KindOfPath(path);
        if (kind == FileKind::WorldFile || kind == FileKind::AuxXml)
            ReadGeoreferencing(in, file, kind, rounding, key, separator);
        else
            ReadTable(in, file, rounding, key, separator);
    } catch (const std::bad_alloc&) {
        // As in the run: a text that memory cannot hold.
        throw RunFailure("Text exceeds memo capacity", path, 0);
    }
    return file;
}

PreviewFile ReadPreviewFile(const std::string& path, std::string_view rounding, const Key& key,
                            SystemMove& move, char separator) {
    // The points as read: the file through a key that leaves every point where it is.
    PreviewFile file = ReadPreviewFile(path, rounding, Key{TransformParameters{}}, separator);
    file.after.clear();
    InputFile in;
    if (const SystemError error = in.Open(path); error != 0)
        throw RunFailure(CannotOpen(path, error), path, 0);
    const FileKind kind = KindOfPath(path);
    const MovedRewriter rewriter = MovedRewriterFor(kind);
    std::string moved;
    try {
        RewriteStats stats = rewriter(
            [&](char* buffer, std::size_t size) {
                std::size_t got = 0;
                if (const SystemError error = in.Read(buffer, size, got); error != 0)
                    throw RunFailure(CannotOpen(path, error), path, 0);
                return got;
            },
            [&](std::string_view bytes) { moved.append(bytes); }, rounding, separator, key, move,
            path);
        file.moved = stats.moved;
    } catch (const RunFailure&) {
        throw;
    } catch (const TextFailure& failure) {
        throw RunFailure(failure.Message(), path, failure.Line());
    } catch (const ConversionError& failure) {
        throw RunFailure(failure.what(), path, 0);
    }
    // The points as the moved text holds them, read back as the points as read were.
    const Key identity{TransformParameters{}};
    if (kind == FileKind::WorldFile || kind == FileKind::AuxXml) {
        PreviewFile written;
        KeyMap map(identity, "18", separator);
        RecordingMap recording(map, written);
        try {
            if (kind == FileKind::WorldFile)
                RewriteWorldFile(moved, recording);
            else
                RewriteAuxXml(moved, recording);
        } catch (const ConversionError& e) {
            throw RunFailure(e.what(), path, 0);
        }
        file.after = written.before;
    } else {
        RoundingText all("18");
        std::string scratch;
        for (const std::string& line : SplitLines(moved)) {
            MapPoint point;
            scratch.clear();
            if (AppendRewrittenTabLine(scratch, line, all, identity, &point))
                file.after.push_back({point.x, point.y});
        }
    }
    return file;
}

PreviewFile ReadPreviewGeoTiff(const std::string& path, const std::string& text,
                               std::string_view rounding, const Key& key, SystemMove* move,
                               char separator) {
    PreviewFile file;
    file.path = path;
    const Key identity{TransformParameters{}};
    try {
        // The points as read, and as the key alone carries them.
        KeyMap map(move ? identity : key, move ? std::string_view("18") : rounding, separator);
        RecordingMap recording(map, file);
        file.moved = RewriteAuxXml(text, recording).moved;
        if (!move)
            return file;
        file.after.clear();
        std::size_t at = 0;
        std::string moved;
        const RewriteStats stats = RewriteGeoTiffMoved(
            [&](char* buffer, std::size_t size) {
                const std::size_t n = std::min(size, text.size() - at);
                text.copy(buffer, n, at);
                at += n;
                return n;
            },
            [&](std::string_view bytes) { moved.append(bytes); }, rounding, separator, key,
            *move, path);
        file.moved = stats.moved;
        PreviewFile written;
        KeyMap same(identity, "18", separator);
        RecordingMap again(same, written);
        RewriteAuxXml(moved, again);
        file.after = written.before;
    } catch (const TextFailure& failure) {
        throw RunFailure(failure.Message(), path, failure.Line());
    } catch (const ConversionError& failure) {
        throw RunFailure(failure.what(), path, 0);
    }
    return file;
}

void DrawPreview(const std::vector<PreviewFile>& files, const TransformParameters& params,
                 const PreviewTexts& texts, PreviewPainter& painter) {
    const Marks marks = StationAndSight(params);

    // The bounds of everything drawn.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    auto cover = [&](const PlotPoint& p) {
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
    if (!(minX <= maxX)) {
        minX = minY = 0;
        maxX = maxY = 1;
    }
    // Worked out in halves, which no finite coordinates overflow: half the range on each axis,
    // the middle of everything drawn.
    const double halfX = maxX / 2 - minX / 2, halfY = maxY / 2 - minY / 2;
    const auto middle = [](double low, double high) {
        const double sum = low + high;
        return std::isfinite(sum) ? sum / 2 : low / 2 + high / 2;
    };
    // A single point or a line still gets an area around it, at least a billionth of its
    // distance from 0: the labels then tell the ticks apart.
    const double largest = std::max(
        {halfX, halfY, std::fabs(minX) * 0.5e-9, std::fabs(minY) * 0.5e-9, 0.5e-9});
    const double plotWidth = kPreviewWidth - kLeft - kRight;
    const double plotHeight = kPreviewHeight - kTop - kBottom;
    // Pixels per map unit for `room` pixels to hold `half` map units and a tenth more.
    const auto fit = [](double room, double half) {
        const double padded = half * 1.1;
        return std::isfinite(padded) ? room / padded : room / 1.1 / half;
    };
    Frame f;
    f.scale = std::min(fit(plotWidth / 2, std::max(halfX, largest * 0.01)),
                       fit(plotHeight / 2, std::max(halfY, largest * 0.01)));
    // The middle of everything drawn in the middle of the plot area.
    f.centreX = middle(minX, maxX);
    f.centreY = middle(minY, maxY);
    f.originX = kLeft + plotWidth / 2;
    f.originY = kTop + plotHeight / 2;
    // What the plot area shows, within the doubles: half its width and height in map units, and
    // its edges.
    constexpr double kHighest = std::numeric_limits<double>::max();
    const double shownHalfX = std::min(plotWidth / 2 / f.scale, kHighest);
    const double shownHalfY = std::min(plotHeight / 2 / f.scale, kHighest);
    const double shownMinX = std::max(f.centreX - shownHalfX, -kHighest);
    const double shownMaxX = std::min(f.centreX + shownHalfX, kHighest);
    const double shownMinY = std::max(f.centreY - shownHalfY, -kHighest);
    const double shownMaxY = std::min(f.centreY + shownHalfY, kHighest);

    painter.Rectangle({0, 0}, kPreviewWidth, kPreviewHeight, Ink{kWhite, 1, {}, 1});

    // Axes: a frame round the plot area, ticks and their values, the axis names.
    const double left = kLeft, right = kPreviewWidth - kRight, top = kTop,
                 bottom = kPreviewHeight - kBottom;
    painter.Begin("axes", -1, {});
    painter.Rectangle({left, top}, plotWidth, plotHeight, Ink{{}, 1, kFrame, 1});
    painter.End();
    painter.Begin("ticks", -1, {});
    const Ink tick{{}, 1, kFrame, 1}, grid{{}, 1, kGrid, 1};
    for (const double v : TickValues(shownMinX, shownMaxX, shownHalfX)) {
        const double x = f.X(v);
        painter.Line({x, bottom}, {x, bottom + 5}, tick);
        painter.Line({x, top}, {x, bottom}, grid);
        painter.Text({x, bottom + 18}, Label(v), Anchor::Middle, false, {});
    }
    for (const double v : TickValues(shownMinY, shownMaxY, shownHalfY)) {
        const double y = f.Y(v);
        painter.Line({left - 5, y}, {left, y}, tick);
        painter.Line({left, y}, {right, y}, grid);
        painter.Text({left - 8, y + 4}, Label(v), Anchor::End, false, {});
    }
    painter.End();
    painter.Text({right, bottom + 36}, "X \xe2\x86\x92 (" + texts.units + ")", Anchor::End, true,
                 "axis-name");
    painter.Text({left - 8, top - 12}, "Y \xe2\x86\x91", Anchor::End, true, "axis-name");

    // The files: every outline before under every outline after.
    painter.Begin("files", -1, {});
    for (const bool after : {false, true}) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            const int file = static_cast<int>(i);
            painter.Begin("file", file, files[i].path);
            if (after)
                Outline(painter, files[i].after, f, "outline after", kBlue, file);
            else
                Outline(painter, files[i].before, f, "outline before", kGrey, file);
            painter.End();
        }
    }
    painter.End();

    // Station and sighting points in both frames.
    painter.Begin("marks", -1, {});
    if (marks.sight) {
        SightMark(painter, f(marks.sightBefore), kGrey);
        SightMark(painter, f(marks.sightAfter), kBlue);
    }
    if (marks.station) {
        StationMark(painter, f(marks.stationBefore), kGrey);
        StationMark(painter, f(marks.stationAfter), kBlue);
    }
    painter.End();

    // The scale bar: a round length near a fifth of the plot's width.
    const double length = NiceStep(shownHalfX / 2.5, 1);
    const double barLeft = left, barY = bottom + 62;
    const double barRight = barLeft + std::min(length * f.scale, plotWidth);
    const Ink bar{{}, 1, kInk, 2};
    painter.Begin("scale-bar", -1, {});
    painter.Line({barLeft, barY}, {barRight, barY}, bar);
    painter.Line({barLeft, barY - 5}, {barLeft, barY + 5}, bar);
    painter.Line({barRight, barY - 5}, {barRight, barY + 5}, bar);
    painter.End();
    painter.Text({barRight + 8, barY + 4}, Label(length) + " " + texts.units, Anchor::Start, false,
                 "scale-label");

    // The legend along the top.
    double x = left;
    const double y = 28;
    auto swatch = [&](Rgb colour, const std::string& word) {
        painter.Rectangle({x, y - 9}, 22, 10, Ink{colour, 0.08, colour, 1.5});
        painter.Text({x + 28, y}, word, Anchor::Start, false, {});
        x += 40 + 7.0 * Letters(word);
    };
    painter.Begin("legend", -1, {});
    swatch(kGrey, texts.before);
    swatch(kBlue, texts.after);
    StationMark(painter, {x + 6, y - 4}, kFrame);
    painter.Text({x + 18, y}, texts.station, Anchor::Start, false, {});
    x += 40 + 7.0 * Letters(texts.station);
    SightMark(painter, {x + 6, y - 4}, kFrame);
    painter.Text({x + 18, y}, texts.sight, Anchor::Start, false, {});
    painter.End();
}

std::string PreviewSvg(const std::vector<PreviewFile>& files, const TransformParameters& params,
                       const PreviewTexts& texts) {
    SvgPainter painter;
    DrawPreview(files, params, texts, painter);
    return painter.Finish();
}

}  // namespace tabtransform

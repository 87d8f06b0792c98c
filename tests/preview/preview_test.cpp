#include "preview/preview_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "run/run_report.h"
#include "files/safe_replace.h"
#include "formats/tab_line.h"
#include "formats/text_rewrite.h"
#include "temp_dir.h"

using namespace tabtransform;

namespace {

// Moves the station from (100,200) to (1100,2200), so a point gains 1000 in X and 2000 in Y: (1,2)
// becomes (1001,2002). The sighting points and angles keep their defaults.
TransformParameters Shift() {
    TransformParameters p;
    p.conditional.station.x = 100;
    p.conditional.station.y = 200;
    p.reduced.station.x = 1100;
    p.reduced.station.y = 2200;
    return p;
}

// The corners of the outlines of one class, in pixels, in order of appearance.
std::vector<std::vector<std::pair<double, double>>> Outlines(const std::string& svg,
                                                             const std::string& cls) {
    std::vector<std::vector<std::pair<double, double>>> outlines;
    const std::regex polygon("<polygon class=\"outline " + cls + "\"[^>]* points=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), polygon);
         it != std::sregex_iterator(); ++it) {
        std::vector<std::pair<double, double>> corners;
        // A named copy, because the iterator below keeps referring to the string and a temporary
        // would be gone.
        const std::string points = (*it)[1];
        const std::regex pair("(-?[0-9.]+),(-?[0-9.]+)");
        for (auto p = std::sregex_iterator(points.begin(), points.end(), pair);
             p != std::sregex_iterator(); ++p) {
            corners.emplace_back(std::stod((*p)[1]), std::stod((*p)[2]));
        }
        // Added even when no pair was found, so a polygon with an empty point list still counts as
        // an outline.
        outlines.push_back(corners);
    }
    return outlines;
}

}  // namespace

TEST(PreviewFileTest, ControlPointsAsReadAndAsTheRunWritesThem) {
    TempDir dir;
    const std::string path = dir.Write("A.TAB",
                                       "!table\r\n"
                                       "  File \"plan  (2).tif\"\r\n"  // quoted: no point
                                       "  (150.25,250.75) (0,0) P1\n"  // rounded to .1
                                       "xx  (-7,1000) (0,0)\r"         // lead-in dropped
                                       "  (1,2)");                     // no line break
    const PreviewFile file = ReadPreviewFile(path, "1", Shift());
    EXPECT_EQ(file.path, path);
    ASSERT_EQ(file.before.size(), 3u);
    ASSERT_EQ(file.after.size(), 3u);
    const double before[3][2] = {{150.25, 250.75}, {-7, 1000}, {1, 2}};
    const double after[3][2] = {{1150.2, 2250.8}, {993, 3000}, {1001, 2002}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(file.before[i].x, before[i][0]) << i;
        EXPECT_EQ(file.before[i].y, before[i][1]) << i;
        EXPECT_EQ(file.after[i].x, after[i][0]) << i;
        EXPECT_EQ(file.after[i].y, after[i][1]) << i;
    }
}

TEST(PreviewFileTest, AGeoTiffsGeoreferencingAsReadAndAsTheRunWritesIt) {
    // The header's example: the geotransform's corner, shifted by the key and rounded.
    const PreviewFile file = ReadPreviewGeoTiff(
        "scan.tif", "<PAMDataset><GeoTransform>100, 1, 0, 200, 0, -1</GeoTransform></PAMDataset>",
        "0", Shift(), nullptr);
    ASSERT_EQ(file.before.size(), 1u);
    ASSERT_EQ(file.after.size(), 1u);
    EXPECT_EQ(file.before[0].x, 100);
    EXPECT_EQ(file.before[0].y, 200);
    EXPECT_EQ(file.after[0].x, 1100);
    EXPECT_EQ(file.after[0].y, 2200);
    EXPECT_EQ(file.moved.geoTransforms, 1u);
    // What cannot be read fails with the path, as the run names it.
    try {
        ReadPreviewGeoTiff("scan.tif", "<PAMDataset><GeoTransform>1, 2</GeoTransform></PAMDataset>",
                           "0", Shift(), nullptr);
        ADD_FAILURE() << "a geotransform of two numbers read";
    } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.Path(), "scan.tif");
    }
}

TEST(PreviewFileTest, FailsAsTheRunWouldAndChangesNothing) {
    TempDir dir;
    const std::string text = "!table\r\n  (1,2) (0,0)\r\n  (1.5.5,2) (0,0)\r\n";
    std::string expected;
    try {
        // The expected message comes from the rewriting code itself, so preview and run are held
        // to the same wording.
        RewriteTabLine("  (1.5.5,2) (0,0)", "0", Shift());
    } catch (const ConversionError& e) {
        expected = e.what();
    }
    // Without this check a line that RewriteTabLine accepted would leave nothing to compare with.
    ASSERT_FALSE(expected.empty());
    const std::string path = dir.Write("A.TAB", text);
    try {
        ReadPreviewFile(path, "0", Shift());
        ADD_FAILURE() << "no failure";
    } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.Path(), path);
        EXPECT_EQ(failure.Line(), 3u);
        EXPECT_EQ(failure.Message(), expected);
    }
    EXPECT_THROW(ReadPreviewFile(path, "x", Shift()), RunFailure);  // the rounding text
    // Reading must leave the file as it was and put no other file beside it.
    EXPECT_EQ(TempDir::Read(path), text);
    EXPECT_EQ(dir.CountEntries(), 1u);
    try {
        ReadPreviewFile((dir.Path() / "none.TAB").string(), "0", Shift());
        ADD_FAILURE() << "no failure";
    } catch (const RunFailure& failure) {
        // rfind with position 0 tests only the beginning, which leaves the rest of the message
        // open.
        EXPECT_EQ(std::string(failure.Message()).rfind("Cannot open file \"", 0), 0u);
    }
}

// Pixel Y grows downwards in SVG, so the corner with the larger Y must have the smaller pixel
// value. The leg of 20 must be drawn twice as long as the leg of 10, or the axes would have
// different scales.
TEST(PreviewSvgTest, XToTheRightYUpwardsOnOneScale) {
    // A right angle with legs of 10 along X and 20 along Y, shifted by the key.
    PreviewFile file;
    file.before = {{0, 0}, {10, 0}, {0, 20}};
    file.after = {{1000, 2000}, {1010, 2000}, {1000, 2020}};
    const std::string svg = PreviewSvg({file}, Shift());
    for (const char* frame : {"before", "after"}) {
        const auto outlines = Outlines(svg, frame);
        ASSERT_EQ(outlines.size(), 1u) << frame;
        const auto& c = outlines[0];
        ASSERT_EQ(c.size(), 3u);
        EXPECT_GT(c[1].first, c[0].first) << "X grows to the right";
        EXPECT_NEAR(c[1].second, c[0].second, 0.01);
        EXPECT_LT(c[2].second, c[0].second) << "Y grows upwards";
        EXPECT_NEAR(c[2].first, c[0].first, 0.01);
        EXPECT_NEAR(c[0].second - c[2].second, 2 * (c[1].first - c[0].first), 0.02)
            << "one scale for both axes";
    }
    // Every drawn thing lies on the picture.
    for (const auto& outline : Outlines(svg, "(before|after)")) {
        for (const auto& [x, y] : outline) {
            EXPECT_GE(x, 0);
            EXPECT_LE(x, 900);
            EXPECT_GE(y, 0);
            EXPECT_LE(y, 700);
        }
    }
}

// Without points, or with a single one, the extent is empty or zero, and dividing by it would put
// "nan" or "inf" into the text. The search covers the whole SVG, so a label containing those
// letters would fail too. Each file must give a "before" outline even when it has no points.
TEST(PreviewSvgTest, DegenerateInputsStillDraw) {
    const std::vector<std::vector<PreviewFile>> cases = {
        {},                                                  // no file
        {PreviewFile{"a", {}, {}}},                          // no control point
        {PreviewFile{"a", {{5, 5}}, {{5, 5}}}},              // one point, not moved
        {PreviewFile{"a", {{1e15, 1}, {1e15 + 2, 1}}, {}}},  // a short line far out
    };
    for (const auto& files : cases) {
        const std::string svg = PreviewSvg(files, TransformParameters{});
        EXPECT_EQ(svg.find("nan"), std::string::npos) << svg;
        EXPECT_EQ(svg.find("inf"), std::string::npos) << svg;
        EXPECT_EQ(Outlines(svg, "before").size(), files.size());
    }
}

TEST(PreviewSvgTest, NiceSteps) {
    const struct {
        double span;
        int count;
        double step;
    } cases[] = {{1000, 5, 200},
                 {0.37, 4, 0.1},
                 {9000, 4, 5000},
                 {1, 1, 1},
                 {0.2, 2, 0.1},
                 {530000, 6, 100000},
                 // Next to the largest doubles: the next nice step (2e308) is beyond them.
                 {1.5e308, 1, 1.5e308},
                 {DBL_MAX, 2, 1e308},
                 // Among the smallest: 1e-324 is below them.
                 {4.9406564584124654e-324, 1, 4.9406564584124654e-324},
                 // Not a span: a step of 1.
                 {0, 6, 1},
                 {-5, 6, 1},
                 {INFINITY, 6, 1},
                 {NAN, 6, 1},
                 {5, 0, 1}};
    for (const auto& c : cases) {
        const double step = NiceStep(c.span, c.count);
        EXPECT_DOUBLE_EQ(step, c.step) << c.span << " / " << c.count;
        EXPECT_TRUE(std::isfinite(step) && step > 0) << c.span << " / " << c.count;
    }
}

namespace {

// Keeps what a painter is given: the depth of the parts, and every point, by the part it is in.
class RecordingPainter : public PreviewPainter {
  public:
    // A drawing that goes on and on fails here, at once, instead of running out of time or memory.
    static constexpr std::size_t kMostPoints = 10000;
    struct TooManyShapes {};

    int depth = 0, deepest = 0;
    std::vector<std::pair<Anchor, std::string>> texts;  // every text, in order
    // Stays set once an End comes without an open part. The final depth alone would miss an End
    // followed by a Begin, which returns to 0.
    bool unbalanced = false;
    std::vector<std::string> parts;     // the names of the open parts, innermost last
    std::map<std::string, int> shapes;  // shapes by name ("" for unnamed ones)
    std::vector<PixelPoint> points;

    void Begin(std::string_view name, int, std::string_view) override {
        parts.emplace_back(name);
        deepest = std::max(deepest, ++depth);
    }
    void End() override {
        unbalanced = unbalanced || depth == 0;
        --depth;
        if (!parts.empty())
            parts.pop_back();
    }
    void Line(PixelPoint from, PixelPoint to, const Ink&) override {
        points.push_back(from);
        points.push_back(to);
        if (points.size() > kMostPoints)
            throw TooManyShapes{};
    }
    void Rectangle(PixelPoint corner, double width, double height, const Ink&) override {
        points.push_back(corner);
        points.push_back({corner.x + width, corner.y + height});
    }
    void Polygon(const std::vector<PixelPoint>& corners, const Ink&, std::string_view name,
                 int) override {
        ++shapes[std::string(name)];
        points.insert(points.end(), corners.begin(), corners.end());
    }
    void Circle(PixelPoint centre, double, const Ink&, std::string_view name) override {
        ++shapes[std::string(name)];
        points.push_back(centre);
    }
    void Text(PixelPoint at, std::string_view text, Anchor anchor, bool,
              std::string_view) override {
        points.push_back(at);
        texts.emplace_back(anchor, text);
        if (points.size() > kMostPoints)
            throw TooManyShapes{};
    }
};

}  // namespace

TEST(PreviewDrawingTest, PartsNestAndEverythingLiesOnTheCanvas) {
    // Seen from its station, the sighting point lies 100 along Y before and 100 along X after, a
    // quarter turn. This case expects two sights beyond the legend's.
    TransformParameters turned = Shift();
    turned.conditional.sighting.x = 100;
    turned.conditional.sighting.y = 300;
    turned.reduced.sighting.x = 1200;
    turned.reduced.sighting.y = 2200;
    const struct {
        std::vector<PreviewFile> files;
        TransformParameters params;
        int outlines, stations, sights;  // the legend has one station and one sight of its own
    } cases[] = {
        {{}, {}, 0, 1, 1},
        {{PreviewFile{"a", {{5, 5}}, {{5, 5}}}}, {}, 1, 1, 1},
        {{PreviewFile{"a", {{0, 0}, {10, 0}, {0, 20}}, {{1000, 2000}, {1010, 2000}, {1000, 2020}}},
          PreviewFile{"b", {{1e15, 1}}, {}}},
         Shift(),
         2,
         3,
         1},
        {{PreviewFile{"a", {{0, 0}, {10, 0}}, {{1000, 2000}, {1010, 2000}}}}, turned, 1, 3, 3},
    };
    for (const auto& c : cases) {
        // A new painter for each case, so counts and points do not carry over.
        RecordingPainter painter;
        DrawPreview(c.files, c.params, PreviewTexts{}, painter);
        EXPECT_FALSE(painter.unbalanced);
        EXPECT_EQ(painter.depth, 0);
        // A file's part inside the part of all files.
        EXPECT_EQ(painter.deepest, c.files.empty() ? 1 : 2);
        // operator[] creates a missing name with 0, which is what the case without files expects.
        EXPECT_EQ(painter.shapes["outline before"], c.outlines);
        EXPECT_EQ(painter.shapes["outline after"], c.outlines);
        EXPECT_EQ(painter.shapes["station"], c.stations);
        EXPECT_EQ(painter.shapes["sight"], c.sights);
        // Points exactly on the edge of the canvas are accepted.
        for (const PixelPoint& p : painter.points) {
            EXPECT_TRUE(p.x >= 0 && p.x <= kPreviewWidth && p.y >= 0 && p.y <= kPreviewHeight)
                << p.x << ", " << p.y;
        }
    }
}

// Far out, far apart, close together, all in one place, or not finite: every finite range draws,
// with every shape on the canvas, a handful of ticks whose labels differ, and a scale bar.
TEST(PreviewDrawingTest, AnyFiniteRangeDrawsInBoundedTimeAndMemory) {
    const double big = DBL_MAX, tiny = 4.9406564584124654e-324;
    const struct {
        const char* what;
        std::vector<PlotPoint> before, after;  // the finite ones are the corners
        bool spread = false;  // the points lie across the plot area, not in one spot
    } cases[] = {
        {"the two ends of the doubles", {{big, 1}, {-big, 2}}, {{big, 2}, {-big, 3}}, true},
        {"beyond the doubles on both axes", {{big, big}, {-big, -big}}, {{-big, big}}, true},
        {"1e308 either side", {{1e308, 1}, {-1e308, 2}}, {{1e308, 2}, {-1e308, 3}}, true},
        {"far out, 16 apart", {{1e17, 0}, {1e17 + 16, 0}}, {{1e17 + 32, 0}}},
        {"far out, one point", {{1e300, -1e300}}, {{1e300, -1e300}}},
        {"the smallest doubles", {{tiny, 0}, {0, tiny}}, {{2 * tiny, tiny}}},
        {"next to 0, a billionth apart", {{1e-12, 0}, {2e-12, 1e-12}}, {{3e-12, 0}}},
        {"equal", {{5, 5}, {5, 5}}, {{5, 5}, {5, 5}}},
        {"not finite, among finite ones",
         {{NAN, 1}, {INFINITY, 2}, {3, 4}, {5, -INFINITY}},
         {{1, 1}, {2, 2}}},
        {"nothing finite", {{NAN, NAN}}, {{INFINITY, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PreviewFile file{"a", c.before, c.after};
        RecordingPainter painter;
        try {
            DrawPreview({file}, TransformParameters{}, PreviewTexts{}, painter);
        } catch (const RecordingPainter::TooManyShapes&) {
            ADD_FAILURE() << "the drawing does not end";
            continue;
        }
        for (const PixelPoint& p : painter.points) {
            ASSERT_TRUE(p.x >= 0 && p.x <= kPreviewWidth && p.y >= 0 && p.y <= kPreviewHeight)
                << p.x << ", " << p.y;
        }
        // The tick labels come first: those of X centred, then those of Y ending at the axis.
        // On each axis a few, each different from the one before.
        for (const Anchor axis : {Anchor::Middle, Anchor::End}) {
            std::vector<std::string> labels;
            for (const auto& [anchor, text] : painter.texts) {
                if (text.rfind("X \xe2\x86\x92", 0) == 0)
                    break;
                if (anchor == axis)
                    labels.push_back(text);
            }
            EXPECT_GE(labels.size(), axis == Anchor::Middle ? 2u : 1u);
            EXPECT_LE(labels.size(), 12u);
            for (std::size_t i = 1; i < labels.size(); ++i)
                EXPECT_NE(labels[i], labels[i - 1]) << i;
            for (const std::string& label : labels)
                EXPECT_EQ(label.find_first_of("NI"), std::string::npos) << label;  // NAN, INF
        }
        const std::string svg = PreviewSvg({file}, TransformParameters{});
        EXPECT_EQ(svg.find("nan"), std::string::npos);
        EXPECT_EQ(svg.find("inf"), std::string::npos);
        EXPECT_EQ(svg.find("INF"), std::string::npos);
        const auto finite = [](const std::vector<PlotPoint>& points) {
            return static_cast<std::size_t>(
                std::count_if(points.begin(), points.end(), [](const PlotPoint& p) {
                    return std::isfinite(p.x) && std::isfinite(p.y);
                }));
        };
        double lowest = kPreviewWidth, highest = 0;
        for (const auto& [frame, points] :
             {std::pair{"before", c.before}, std::pair{"after", c.after}}) {
            const auto outlines = Outlines(svg, frame);
            ASSERT_EQ(outlines.size(), 1u) << frame;
            EXPECT_EQ(outlines[0].size(), finite(points)) << frame;
            for (const auto& corner : outlines[0]) {
                lowest = std::min(lowest, corner.first);
                highest = std::max(highest, corner.first);
            }
        }
        if (c.spread) {
            EXPECT_GT(highest - lowest, 400) << "the points drawn where they lie, not in one spot";
        }
        EXPECT_NE(svg.find("class=\"scale-bar\""), std::string::npos);
    }
}

// Each kind of file a run takes is read by what the run moves in it, through the run's own
// readers, as read and as the run writes it.
TEST(PreviewFileTest, WorldFilesAndAuxiliaryFilesGiveThePointsTheRunMoves) {
    TempDir dir;
    const struct {
        const char* name;
        std::string text;
        std::vector<PlotPoint> before, after;
        const char* moved;  // MovedPhrase
    } cases[] = {
        {"plan.tfw", "0.5\r\n0\r\n0\r\n-0.5\r\n100.25\r\n200.75\r\n", {{100.25, 200.75}},
         {{1100.2, 2200.8}}, "world file"},
        {"plan.png.aux.xml",
         "<PAMDataset><GCPList Projection=\"\">\n"
         "  <GCP Id=\"1\" Pixel=\"0\" Line=\"0\" X=\"150.04\" Y=\"250.06\"/>\n"
         "  <GCP Y='10' X='20' Id='2' Pixel='9' Line='9'/>\n"
         "</GCPList><GeoTransform>5, 1, 0, 6, 0, -1</GeoTransform></PAMDataset>",
         {{150.04, 250.06}, {20, 10}, {5, 6}},
         {{1150, 2250.1}, {1020, 2010}, {1005, 2006}},
         "geotransform and 2 GCPs"},
        // The ending decides: an auxiliary file, not a table, though ".tab" is in its name.
        {"sheet.tab.aux.xml", "<GeoTransform>1,2,0,3,0,-2</GeoTransform>", {{1, 3}},
         {{1001, 2003}}, "geotransform"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Write(c.name, c.text);
        const PreviewFile file = ReadPreviewFile(path, "1", Shift());
        EXPECT_EQ(file.path, path);
        EXPECT_EQ(MovedPhrase(file.moved), c.moved) << c.name;
        ASSERT_EQ(file.before.size(), c.before.size()) << c.name;
        ASSERT_EQ(file.after.size(), c.after.size()) << c.name;
        for (std::size_t i = 0; i < c.before.size(); ++i) {
            EXPECT_EQ(file.before[i].x, c.before[i].x) << c.name << " " << i;
            EXPECT_EQ(file.before[i].y, c.before[i].y) << c.name << " " << i;
            EXPECT_EQ(file.after[i].x, c.after[i].x) << c.name << " " << i;
            EXPECT_EQ(file.after[i].y, c.after[i].y) << c.name << " " << i;
        }
        EXPECT_EQ(TempDir::Read(path), c.text) << "nothing is changed";
    }
    EXPECT_EQ(dir.CountEntries(), std::size(cases));

    // A file that cannot be read as its kind fails as the run fails, with the path.
    const std::string five = dir.Write("five.tfw", "1\n0\n0\n-1\n5\n");
    try {
        ReadPreviewFile(five, "1", Shift());
        ADD_FAILURE() << "no failure";
    } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.Path(), five);
        EXPECT_EQ(failure.Line(), 0u);
        EXPECT_EQ(failure.Message(),
                  "A world file needs six lines, one number on each; this one has 5 lines");
    }
}

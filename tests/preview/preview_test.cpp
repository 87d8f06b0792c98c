#include "preview/preview_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        const std::string points = (*it)[1];
        const std::regex pair("(-?[0-9.]+),(-?[0-9.]+)");
        for (auto p = std::sregex_iterator(points.begin(), points.end(), pair);
             p != std::sregex_iterator(); ++p) {
            corners.emplace_back(std::stod((*p)[1]), std::stod((*p)[2]));
        }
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

TEST(PreviewFileTest, FailsAsTheRunWouldAndChangesNothing) {
    TempDir dir;
    const std::string text = "!table\r\n  (1,2) (0,0)\r\n  (1.5.5,2) (0,0)\r\n";
    std::string expected;
    try {
        RewriteTabLine("  (1.5.5,2) (0,0)", "0", Shift());
    } catch (const ConversionError& e) {
        expected = e.what();
    }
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
    EXPECT_EQ(TempDir::Read(path), text);
    EXPECT_EQ(dir.CountEntries(), 1u);
    try {
        ReadPreviewFile((dir.Path() / "none.TAB").string(), "0", Shift());
        ADD_FAILURE() << "no failure";
    } catch (const RunFailure& failure) {
        EXPECT_EQ(std::string(failure.Message()).rfind("Cannot open file \"", 0), 0u);
    }
}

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
    } cases[] = {{1000, 5, 200}, {0.37, 4, 0.1}, {9000, 4, 5000},
                 {1, 1, 1},      {0.2, 2, 0.1},  {530000, 6, 100000}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NiceStep(c.span, c.count), c.step) << c.span << " / " << c.count;
}

namespace {

// Keeps what a painter is given: the depth of the parts, and every point, by the part it is in.
class RecordingPainter : public PreviewPainter {
  public:
    int depth = 0, deepest = 0;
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
    void Text(PixelPoint at, std::string_view, Anchor, bool, std::string_view) override {
        points.push_back(at);
    }
};

}  // namespace

TEST(PreviewDrawingTest, PartsNestAndEverythingLiesOnTheCanvas) {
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
        RecordingPainter painter;
        DrawPreview(c.files, c.params, PreviewTexts{}, painter);
        EXPECT_FALSE(painter.unbalanced);
        EXPECT_EQ(painter.depth, 0);
        // A file's part inside the part of all files.
        EXPECT_EQ(painter.deepest, c.files.empty() ? 1 : 2);
        EXPECT_EQ(painter.shapes["outline before"], c.outlines);
        EXPECT_EQ(painter.shapes["outline after"], c.outlines);
        EXPECT_EQ(painter.shapes["station"], c.stations);
        EXPECT_EQ(painter.shapes["sight"], c.sights);
        for (const PixelPoint& p : painter.points) {
            EXPECT_TRUE(p.x >= 0 && p.x <= kPreviewWidth && p.y >= 0 && p.y <= kPreviewHeight)
                << p.x << ", " << p.y;
        }
    }
}


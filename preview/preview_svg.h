#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "preview/preview_painter.h"
#include "core/key.h"
#include "core/transform.h"

namespace tabtransform {

// A look before the leap: the control points of the chosen files as they are and as a run with
// the same key would write them, drawn as one SVG picture. The command line writes the picture
// to a file; the window shows it. Nothing here touches a file but to read it.

struct PlotPoint {
    double x = 0;  // the first number of a coordinate pair
    double y = 0;  // the second
};

struct PreviewFile {
    std::string path;
    std::vector<PlotPoint> before;  // the control points in file order, as read
    std::vector<PlotPoint> after;   // the same points as the run writes them, rounded
};

// Reads one file as the run reads it and works out what the run would write, changing nothing.
// Throws RunFailure as the run does: "Cannot open file ..." for a file that cannot be read, the
// failure of a line with the path and the line number.
//   "  (150.25,250.75) (0,0) P1", shift +1000/+2000, rounding "1"
//     -> before {150.25, 250.75}, after {1150.2, 2250.8}
// `separator` is the user's decimal separator (RoundingText).
PreviewFile ReadPreviewFile(const std::string& path, std::string_view rounding, const Key& key,
                            char separator = '.');

// The words of the picture, so that each front end speaks its own language. UTF-8.
struct PreviewTexts {
    std::string before = "before";
    std::string after = "after";
    std::string station = "station point";
    std::string sight = "sighting point";
    std::string units = "map units";
};

// The picture, drawn to `painter` on its canvas of kPreviewWidth x kPreviewHeight pixels:
// - per file, one part "file" (its index, its path as the title) holding its outline before,
//   then after: a closed polygon through its control points in file order ("outline before",
//   grey; "outline after", blue, both filled faintly), and a dot per control point; every
//   outline before comes under every outline after;
// - the station point (circle, "station") and the sighting point (triangle, "sight") in the
//   conditional frame (grey) and where the run carries them (blue); a point whose coordinates
//   are both 0 counts as not typed and is not drawn (so a fitted key, which has neither, passes
//   default parameters);
// - X to the right and Y upwards, as the files write them (the first number of a pair is X), on
//   one scale for both, with ticks labelled in map units ("axes", "ticks", "axis-name"), and a
//   scale bar ("scale-bar", "scale-label");
// - a legend with `texts` ("legend").
// The same inputs give the same shapes in the same order, whatever the painter.
void DrawPreview(const std::vector<PreviewFile>& files, const TransformParameters& params,
                 const PreviewTexts& texts, PreviewPainter& painter);

// The picture as an SVG document (UTF-8), 900 x 700 pixels: every part a group <g> whose class
// is its name (a file's group with data-file="INDEX" and its path as <title>), every named shape
// with that name as its class, the outlines with data-file too.
std::string PreviewSvg(const std::vector<PreviewFile>& files, const TransformParameters& params,
                       const PreviewTexts& texts = {});


// A step of 1, 2 or 5 times a power of ten, the smallest not below `span` / `count`: the
// spacing of `count` ticks over `span`.
//   (1000, 5) -> 200   (0.37, 4) -> 0.1   (9000, 4) -> 5000
double NiceStep(double span, int count);

}  // namespace tabtransform

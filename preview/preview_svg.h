#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/key.h"
#include "core/transform.h"
#include "formats/moved_items.h"
#include "formats/system_move.h"
#include "preview/preview_painter.h"

namespace tabtransform {

// A look before the leap: the points of the chosen files that a run moves, as they are and as a
// run with the same key would write them, drawn as one SVG picture. The command line writes the
// picture to a file; the window shows it. Nothing here touches a file but to read it. Which paths
// are drawn is the run's own rule (run/path_rule.h): the front ends leave out what it skips.

struct PlotPoint {
    double x = 0;  // the first number of a coordinate pair
    double y = 0;  // the second
};

// The points of one file that a run moves, in the order of the file:
// - a raster table: its control points;
// - a world file: its origin, the 5th and 6th terms (the centre of the upper-left pixel);
// - an auxiliary file: the origin of each <GeoTransform> (its 1st and 4th numbers, the corner of
//   the upper-left pixel) and the X and Y of each <GCP>, in the order they stand in the XML.
struct PreviewFile {
    std::string path;
    std::vector<PlotPoint> before;  // the points as read
    std::vector<PlotPoint> after;   // the same points as the run writes them, rounded
    MovedItems moved{};             // what the run would move: counts as the run reports them
};

// Reads one file as the run reads it, by its kind (KindOfPath), and works out what the run would
// write, changing nothing. Throws RunFailure as the run does: "Cannot open file ..." for a file
// that cannot be read; for a table the failure of a line with the path and the line number; for
// a world file or auxiliary file that cannot be read as its kind the reason with the path.
//   table "  (150.25,250.75) (0,0) P1", shift +1000/+2000, rounding "1"
//     -> before {150.25, 250.75}, after {1150.2, 2250.8}, moved.controlPoints 1
//   world file "0.5\n0\n0\n-0.5\n100.25\n200.75\n", the same key
//     -> before {100.25, 200.75}, after {1100.2, 2200.8}, moved.worldFile
// `separator` is the user's decimal separator (RoundingText). A path of no kind a run rewrites
// is read as a table.
PreviewFile ReadPreviewFile(const std::string& path, std::string_view rounding, const Key& key,
                            char separator = '.');

// A GeoTIFF's points, from its georeferencing as GeoTiffAccess reads it (`text`, the text of an
// auxiliary file): its geotransform's corner and its GCPs, as read and as the run writes them,
// after the key and, when `move` is given, the move between systems. Throws RunFailure with the
// path for a text that cannot be read and for a refusal of the move.
//   "<PAMDataset><GeoTransform>100, 1, 0, 200, 0, -1</GeoTransform></PAMDataset>", shift
//   +1000/+2000, rounding "0" -> before {100, 200}, after {1100, 2200}, moved.geoTransforms 1
PreviewFile ReadPreviewGeoTiff(const std::string& path, const std::string& text,
                               std::string_view rounding, const Key& key, SystemMove* move,
                               char separator = '.');

// The same for a run that moves the file between coordinate systems after the key: the points
// as read, and as the move's rewriter of its kind (MovedRewriterFor) writes them; a refusal of
// the move is thrown as RunFailure with the path, as the run names it.
PreviewFile ReadPreviewFile(const std::string& path, std::string_view rounding, const Key& key,
                            SystemMove& move, char separator = '.');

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
//   then after: a closed polygon through its points in file order ("outline before", grey;
//   "outline after", blue, both filled faintly), and a dot per point; every outline before comes
//   under every outline after. A file with one point (a world file) has an outline of one corner:
//   its dot;
// - the station point (circle, "station") and the sighting point (triangle, "sight") in the
//   conditional frame (grey) and where the run carries them (blue). The station is drawn unless
//   the conditional station and the reduced station are both 0,0: a station typed at 0,0 and
//   carried elsewhere is drawn, at 0,0 and where it goes. The sighting point is drawn unless its
//   conditional coordinates are both 0. Parameters all 0, as passed for a fitted key (which has
//   neither point), draw neither;
// - X to the right and Y upwards, as the files write them (the first number of a pair is X), on
//   one scale for both, with ticks labelled in map units ("axes", "ticks", "axis-name"), and a
//   scale bar ("scale-bar", "scale-label");
// - a legend with `texts` ("legend").
// Any finite coordinates draw, in bounded time and memory, with every shape on the canvas: the
// frame is worked out so that nothing overflows however far out or far apart the points lie (up
// to the largest doubles), a range of a single point gets an area around it, ticks are at most a
// dozen and never finer than the labels' 15 digits tell apart. A point that is not finite (NaN,
// an infinity) is left out.
// The same inputs give the same shapes in the same order, whatever the painter.
void DrawPreview(const std::vector<PreviewFile>& files, const TransformParameters& params,
                 const PreviewTexts& texts, PreviewPainter& painter);

// The picture as an SVG document (UTF-8), 900 x 700 pixels: every part a group <g> whose class
// is its name (a file's group with data-file="INDEX" and its path as <title>), every named shape
// with that name as its class, the outlines with data-file too.
std::string PreviewSvg(const std::vector<PreviewFile>& files, const TransformParameters& params,
                       const PreviewTexts& texts = {});


// A step of 1, 2 or 5 times a power of ten, the smallest not below `span` / `count`: the
// spacing of `count` ticks over `span`. Always finite and above 0: 1 for a span that is not a
// positive finite number or a count below 1; `span` / `count` itself where no such step is a
// finite double above 0 (next to the largest doubles, among the smallest).
//   (1000, 5) -> 200   (0.37, 4) -> 0.1   (9000, 4) -> 5000   (1.5e308, 1) -> 1.5e308
double NiceStep(double span, int count);

}  // namespace tabtransform

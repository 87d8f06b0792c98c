#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/key.h"
#include "formats/geotiff_access.h"
#include "formats/system_move.h"

namespace tabtransform {

// --plot OUT.svg: reads the chosen files as a run with this key would and draws them before and
// after into `picture` (PreviewSvg), changing none of them. Which paths are drawn is the run's
// own rule (run/path_rule.h): raster tables, world files and auxiliary files; the paths the run
// would skip are named on `err` with the run's reason ("skipped: PATH (WHY)") and left out of
// the drawing. Each drawn file gets a line that says what was drawn in the run's words:
//   "drawn: a.tab (4 control points)"   "drawn: a.tfw (world file)"
//   "drawn: b.png.aux.xml (geotransform and 12 GCPs)"
//   "skipped: scan.png (not named as a raster table, world file, .aux.xml or GeoTIFF)"
// Returns 0 when the picture was written and every path drawn with something the run moves in
// it, else 1. A file that cannot be read, or a line or file that cannot be rewritten, is named on
// `err` as the run names it, and no picture is written (1).
// With `move`, the run moves the files between coordinate systems after the key, and the
// drawing shows where the move puts the points. GeoTIFFs are read through `geoTiffs`
// ("drawn: scan.tif (geotransform)"); without it they are skipped as the run skips them.
int PlotCommand(const std::string& picture, const std::vector<std::string>& paths,
                std::string_view rounding, const Key& key, std::ostream& err,
                SystemMove* move = nullptr, GeoTiffAccess* geoTiffs = nullptr);

}  // namespace tabtransform

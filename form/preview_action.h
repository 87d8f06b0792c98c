#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/key.h"
#include "form/catalogue.h"
#include "formats/geotiff_access.h"
#include "preview/preview_svg.h"
#include "run/run_report.h"

namespace tabtransform {

// A path the preview leaves out, as a run would skip it (run/path_rule.h).
struct SkippedPath {
    std::string path;
    SkipReason why = SkipReason::None;

    bool operator==(const SkippedPath&) const = default;
};

// What the window's "Просмотр…" draws for the chosen paths: the picture as an SVG document for a
// view that shows SVG, or drawn to the painter of a view that paints it.
struct PreviewPlan {
    std::vector<PreviewFile> files;    // the files drawn
    TransformParameters params;        // the station and sighting points drawn
    std::vector<SkippedPath> skipped;  // paths a run would skip unread, and why: not drawn
    Language language = Language::Russian;  // of the picture's words

    // The picture in the window's words, UTF-8.
    std::string Svg() const;
    // The same picture, to any painter.
    void Draw(PreviewPainter& painter) const;
};

// Reads every path a run takes, by the run's own rule (SkipReasonOf in run/path_rule.h: an
// existing regular file named as a raster table, a world file or an auxiliary file, not a
// leftover temporary file), each by its kind (ReadPreviewFile), and draws them with the window's
// words; the others are listed with the reason the run gives. Throws RunFailure as the run does
// (a file that cannot be read, a line or a file that cannot be rewritten); nothing is changed.
// The points are carried with `key`, whichever kind it is; the station and sighting points are
// drawn for a two-point key alone, as a fitted key has none. With `move`, each file is then moved
// between coordinate systems, as the run would move it.
// A GeoTIFF is read through `geoTiffs` (ReadPreviewGeoTiff); without it, or when it holds no
// georeferencing, it is listed as the run lists it (NoGeoTiffs, NoGeoreferencing).
//   {"a.tab", "a.tfw", "plan.txt"} -> files a.tab and a.tfw, skipped {plan.txt, OtherKind}
PreviewPlan PlanPreview(const std::vector<std::string>& paths, std::string_view rounding,
                        const Key& key, char separator, SystemMove* move = nullptr,
                        GeoTiffAccess* geoTiffs = nullptr);

// The words of the window's picture.
//   before "до", after "после", station "точка стояния", sight "точка визирования",
//   units "единиц карты"
// In English: "before", "after", "station", "sighting point", "map units".
PreviewTexts WindowPreviewTexts(Language language = Language::Russian);

}  // namespace tabtransform

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "preview/preview_svg.h"
#include "core/key.h"

namespace tabtransform {

// What the window's "Просмотр…" draws for the chosen paths: the picture as an SVG document for a
// view that shows SVG, or drawn to the painter of a view that paints it.
struct PreviewPlan {
    std::vector<PreviewFile> files;    // the files drawn
    TransformParameters params;        // the station and sighting points drawn
    std::vector<std::string> skipped;  // paths a run would skip unread: not drawn

    // The picture in the window's words, UTF-8.
    std::string Svg() const;
    // The same picture, to any painter.
    void Draw(PreviewPainter& painter) const;
};

// Reads every path a run would read (an existing regular file, ".TAB" in its upper-case form,
// not a leftover temporary file) and draws them with the window's words. Throws RunFailure as
// the run does (a file that cannot be read, a line that cannot be rewritten); nothing is changed.
// The station and sighting points are drawn for a two-point key; a fitted key has none.
PreviewPlan PlanPreview(const std::vector<std::string>& paths, std::string_view rounding,
                        const Key& key, char separator);

// The words of the window's picture.
//   before "до", after "после", station "точка стояния", sight "точка визирования",
//   units "единиц карты"
PreviewTexts WindowPreviewTexts();

}  // namespace tabtransform

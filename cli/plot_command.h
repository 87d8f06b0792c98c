#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/key.h"

namespace tabtransform {

// --plot OUT.svg: reads the chosen files as a run with this key would and draws them before and
// after into `picture` (PreviewSvg), changing none of them. Paths the run would skip are named
// on `err` ("skipped: PATH (why)") and left out of the drawing; each drawn file gets a line
// "drawn: PATH (N control points)". Returns 0 when the picture was written and every path drawn
// with at least one control point, else 1. A file that cannot be read, or a line that cannot be
// rewritten, is named on `err` as the run names it, and no picture is written (1).
int PlotCommand(const std::string& picture, const std::vector<std::string>& paths,
                std::string_view rounding, const Key& key, std::ostream& err);

}  // namespace tabtransform

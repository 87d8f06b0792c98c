#pragma once

#include <string>
#include <string_view>

#include "formats/line_model.h"
#include "formats/tab_line.h"

namespace sample {

// A small raster table with LF line breaks, so that a rewritten file differs in every line.
inline const std::string kTab =
    "!table\n"
    "!version 300\n"
    "Definition Table\n"
    "  File \"plan.tif\"\n"
    "  (400100.25,1200200.75) (0,0) Label \"Pt 1\",\n"
    "  (400900.5,1200800.125) (4000,3000) Label \"Pt 2\"\n"
    "  Units \"m\"\n";

// Shift and rotation as the command line gets them, and the same as parameters.
inline constexpr const char* kFromStation = "400000,1200000";
inline constexpr const char* kToStation = "1000,2000";
inline constexpr const char* kRotation = "30";
inline constexpr const char* kDigits = "2";

inline tabtransform::TransformParameters Parameters() {
    tabtransform::TransformParameters p;
    p.conditional.station.x = 400000;
    p.conditional.station.y = 1200000;
    p.reduced.station.x = 1000;
    p.reduced.station.y = 2000;
    p.rotation = 30;
    return p;
}

// What a rewrite of `text` must give, line by line through the whole-text splitter: a path of its
// own, apart from the streaming one that the file rewrite takes.
inline std::string Rewritten(std::string_view text,
                             const tabtransform::TransformParameters& params = Parameters(),
                             std::string_view digits = kDigits) {
    std::string out;
    for (const std::string& line : tabtransform::SplitLines(text))
        out += tabtransform::RewriteTabLine(line, digits, params) + "\r\n";
    return out;
}

}  // namespace sample

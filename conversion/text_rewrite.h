#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "conversion/file_kind.h"
#include "conversion/moved_items.h"
#include "conversion/run_report.h"
#include "core/transform.h"

namespace tabtransform {

struct RewriteStats {
    std::size_t lines = 0;
    std::size_t controlPoints = 0;
    MovedItems moved;  // for a table, moved.controlPoints is controlPoints
};

// Rewrites a whole text, chunk by chunk: `read` fills a buffer and returns how many bytes it gave
// (0 at the end); `write` takes the rewritten bytes, every line followed by CR LF. Memory stays
// bounded by the longest line. A failure of RewriteTabLine throws RunFailure with an empty path
// and the line number, a line too long for memory "Text exceeds memo capacity"; failures of
// `read` and `write` pass through as they are.
//   "A\n  (1,2) (0,0)" with a shift of +1000, +2000 -> "A\r\n  (1001,2002) (0,0)\r\n"
RewriteStats RewriteTabText(const std::function<std::size_t(char*, std::size_t)>& read,
                            const std::function<void(std::string_view)>& write,
                            std::string_view rounding, TMapPoint& point,
                            const TransformParameters& params);

// The rewrite of a whole text by the kind of its file: RewriteTabText for a raster table; for a
// world file or an auxiliary file the text is read whole and goes through RewriteWorldFile or
// RewriteAuxXml with the two-point key, and written at once. A text that cannot be read as its
// kind throws RunFailure with the reason, an empty path and no line; so do the failures of
// carrying a point. `kind` is never FileKind::Other.
//   WorldFile, "2\n0\n0\n-2\n100\n200\n" with a shift of +1000, +2000, rounding "0"
//     -> "2\n0\n0\n-2\n1100\n2200\n", stats.moved.worldFile, stats.lines 0
RewriteStats RewriteTextOfKind(FileKind kind,
                               const std::function<std::size_t(char*, std::size_t)>& read,
                               const std::function<void(std::string_view)>& write,
                               std::string_view rounding, TMapPoint& point,
                               const TransformParameters& params);

}  // namespace tabtransform

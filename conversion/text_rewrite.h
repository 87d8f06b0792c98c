#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "conversion/run_report.h"
#include "core/key.h"

namespace tabtransform {

struct RewriteStats {
    std::size_t lines = 0;
    std::size_t controlPoints = 0;
};

// Rewrites a whole text, chunk by chunk: `read` fills a buffer and returns how many bytes it gave
// (0 at the end); `write` takes the rewritten bytes, every line followed by CR LF. Memory stays
// bounded by the longest line. A failure of RewriteTabLine throws RunFailure with an empty path
// and the line number, a line too long for memory "Text exceeds memo capacity"; failures of
// `read` and `write` pass through as they are. Every control point is carried with `key`
// (TransformWithKey).
//   "A\n  (1,2) (0,0)" with a shift of +1000, +2000 -> "A\r\n  (1001,2002) (0,0)\r\n"
RewriteStats RewriteTabText(const std::function<std::size_t(char*, std::size_t)>& read,
                            const std::function<void(std::string_view)>& write,
                            std::string_view rounding, TMapPoint& point, const Key& key);

}  // namespace tabtransform

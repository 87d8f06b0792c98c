#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "formats/file_kind.h"
#include "formats/moved_items.h"
#include "formats/text_failure.h"
#include "core/key.h"
#include "core/transform.h"

namespace tabtransform {

struct RewriteStats {
    std::size_t lines = 0;
    std::size_t controlPoints = 0;
    MovedItems moved;  // for a table, moved.controlPoints is controlPoints
};

// Rewrites a whole text, chunk by chunk: `read` fills a buffer and returns how many bytes it gave
// (0 at the end); `write` takes the rewritten bytes, every line followed by CR LF. `separator` is
// the user's decimal separator (RoundingText): it shapes the texts failures quote. Memory stays
// bounded by the longest line. A failure of RewriteTabLine throws TextFailure with the line
// number, a line too long for memory "Text exceeds memo capacity" (line 0); failures of
// `read` and `write` pass through as they are. Every control point is carried with `key`
// (TransformWithKey).
//   "A\n  (1,2) (0,0)" with a shift of +1000, +2000 -> "A\r\n  (1001,2002) (0,0)\r\n"
RewriteStats RewriteTabText(const std::function<std::size_t(char*, std::size_t)>& read,
                            const std::function<void(std::string_view)>& write,
                            std::string_view rounding, char separator, const Key& key);

// Pulls the old text: fills a buffer, returns how many bytes it gave, 0 at the end.
using TextSource = std::function<std::size_t(char*, std::size_t)>;
// Takes the new text, piece by piece.
using TextSink = std::function<void(std::string_view)>;

// The rewrite of one kind of file: the old text in through `read`, the new one out through
// `write`. A text that cannot be read as its kind throws TextFailure (with the line where
// there is one); the run then changes no file.
using TextRewriter = RewriteStats (*)(const TextSource& read, const TextSink& write,
                                      std::string_view rounding, char separator, const Key& key);

// The rewriter of a kind (see KindOfPath); RewriteTabText for a raster table, RewriteWorldFileText
// for a world file, RewriteAuxXmlText for an auxiliary file and for a GeoTIFF (whose
// georeferencing a run reads and writes as the text of an auxiliary file, GeoTiffText), none for a kind the run does not
// rewrite. Adding a kind means a value of FileKind, a test of the name in KindOfPath and a
// rewriter here.
TextRewriter RewriterFor(FileKind kind);

// The rewriters of world files and auxiliary files: the text is read whole, goes through
// RewriteWorldFile or RewriteAuxXml with the run's key as a KeyMap, and is written at once; a
// text that cannot be read as its kind throws TextFailure with the reason and line 0; so
// do the failures of carrying a point.
//   world file "2\n0\n0\n-2\n100\n200\n" with a shift of +1000, +2000, rounding "0"
//     -> "2\n0\n0\n-2\n1100\n2200\n", stats.moved.worldFile, stats.lines 0
RewriteStats RewriteWorldFileText(const TextSource& read, const TextSink& write,
                                  std::string_view rounding, char separator, const Key& key);
RewriteStats RewriteAuxXmlText(const TextSource& read, const TextSink& write,
                               std::string_view rounding, char separator, const Key& key);

}  // namespace tabtransform

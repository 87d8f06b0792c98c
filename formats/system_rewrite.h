#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/fit.h"
#include "core/key.h"
#include "formats/system_move.h"
#include "formats/text_rewrite.h"

namespace tabtransform {

// The rewriters of a run between coordinate systems: the key first (the local frame into the
// source system), then the move (the source system into the target).

// The CoordSys clause of a raster table's line: from the word "CoordSys" (letters compared
// case-blind), when it is the line's first word after blanks, to the end of the line; empty for
// any other line.
//   "  CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0"
//     -> "CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0"
//   "CoordSys NonEarth Units \"m\"" -> the whole line      "  Units \"m\"" -> ""
std::string_view CoordSysClause(std::string_view line);

// The text of an auxiliary file's first <SRS> element, its XML entities (&quot; &amp; &lt; &gt;
// &apos;) read; nothing when there is none.
//   "<PAMDataset><SRS dataAxisToSRSAxisMapping=\"1,2\">GEOGCS[&quot;WGS 84&quot;]</SRS>"
//     -> "GEOGCS[\"WGS 84\"]"
std::optional<std::string> AuxXmlSrs(std::string_view text);

// A raster table, read whole. Its source system is asked of `move` with the first CoordSys
// clause (or none); every control point is carried with the key, then all of them are moved at
// once and each is rounded to the run's places (AppendTabLineWithPoint); the clause is replaced
// by the target's, after the blanks that led it. Every line is written with CR LF, as a run
// with a key alone writes it; every other byte stays. The line of the clause holds no control
// point. A failure of a line throws TextFailure with its number; a refusal of the move passes
// through as it is.
//   "  (500000,0) (0,0) A\n  CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0\n"
//   moved into UTM zone 38N, rounding "2" ->
//   "  (-168881.69,0) (0,0) A\r\n  CoordSys Earth Projection 8, 104, \"m\", 45, 0, 0.9996,
//    500000, 0\r\n"
RewriteStats RewriteTabTextMoved(const TextSource& read, const TextSink& write,
                                 std::string_view rounding, char separator, const Key& key,
                                 SystemMove& move, const std::string& path);

// The six terms x = a·col + b·row + c, y = d·col + e·row + f of an affine sidecar moved: the
// exact move of a grid of kFitGrid × kFitGrid points over the whole image (columns and rows from
// `first` to size + `first`: -0.5 for a world file, whose terms place pixel centres; 0 for a
// GDAL geotransform, whose terms place corners), carried with the key and then moved, fitted by
// least squares (FitKey, affine). c and f are rounded to the run's places. `misfit` is the
// largest distance, in pixels, between where the terms as rounded place a grid point and where
// the move puts it.
inline constexpr int kFitGrid = 21;
struct MovedTerms {
    double a = 1, b = 0, c = 0;
    double d = 0, e = 1, f = 0;
    double misfit = 0;
    std::size_t points = 0;
};
MovedTerms FitMovedTerms(const AffineKey& terms, double first, const Key& key, FileMove& move,
                         std::int32_t digits);

// A world file: its six terms replaced by FitMovedTerms (a, d, b, e as ExactText, c and f as
// CoordinateText), every other byte kept; its source system is asked of `move` with nothing
// declared (the move knows where else to look). A misfit over the move's MaxError() throws
// MoveRefused naming both.
RewriteStats RewriteWorldFileMoved(const TextSource& read, const TextSink& write,
                                   std::string_view rounding, char separator, const Key& key,
                                   SystemMove& move, const std::string& path);

// An auxiliary file: each GCP's X and Y moved exactly, point by point, and rounded as control
// points are; each <GeoTransform> as FitMovedTerms gives it, over the image from its corner (0);
// the content of the <SRS> element, and the Projection of a <GCPList>, replaced by the target's
// WKT (FileMove::Declaration), XML-escaped (a file with a <GeoTransform> and no <SRS> gets one
// after its <PAMDataset> tag); every other byte kept. Its source system is asked of
// `move` with its SRS, or else with its GCPList's Projection, or nothing. A misfit over the
// move's MaxError() throws MoveRefused.
//   "<PAMDataset><SRS>A</SRS><GCPList Projection=\"A\"><GCP Id=\"1\" Pixel=\"0\" Line=\"0\"
//    X=\"500000\" Y=\"0\"/></GCPList></PAMDataset>", A UTM zone 37N, into 38N, rounding "2"
//   -> the GCP's X="-168881.69" Y="0", the SRS and Projection the WKT of UTM zone 38N
RewriteStats RewriteAuxXmlMoved(const TextSource& read, const TextSink& write,
                                std::string_view rounding, char separator, const Key& key,
                                SystemMove& move, const std::string& path);

// A GeoTIFF's georeferencing, as the text of an auxiliary file (GeoTiffText), moved as
// RewriteAuxXmlMoved moves an auxiliary file's; the move is asked for the file as a GeoTIFF (its
// image is the file itself).
RewriteStats RewriteGeoTiffMoved(const TextSource& read, const TextSink& write,
                                 std::string_view rounding, char separator, const Key& key,
                                 SystemMove& move, const std::string& path);

// The rewriter of a kind in a run between systems; none for a kind it cannot move.
using MovedRewriter = RewriteStats (*)(const TextSource& read, const TextSink& write,
                                       std::string_view rounding, char separator, const Key& key,
                                       SystemMove& move, const std::string& path);
MovedRewriter MovedRewriterFor(FileKind kind);

}  // namespace tabtransform

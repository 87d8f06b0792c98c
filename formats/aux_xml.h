#pragma once

#include <string_view>

#include "formats/plane_map.h"

namespace tabtransform {

// Rewrites a GDAL auxiliary file (NAME.aux.xml) for a new frame, editing its numbers where they
// stand: nothing else of the XML is read back or written anew, so every other byte stays.
// - Each <GeoTransform> holds six numbers, separated by commas, in the order c, a, b, f, d, e of
//     x = c + a·col + b·row,   y = f + d·col + e·row   (col, row of a pixel's corner).
//   The corner (c, f) is carried as a control point is, rounded to the run's places and written
//   as CoordinateText; a, b, d, e are multiplied by the key's linear part L
//     a' = L.a·a + L.b·d   d' = L.d·a + L.e·d   b' = L.a·b + L.b·e   e' = L.d·b + L.e·e
//   and written as ExactText; a term whose value does not change keeps its text, and the blanks
//   around each number stay.
// - Each <GCP> has its X and Y attributes carried as a control point, rounded and written as
//   CoordinateText; Id, Info, Pixel, Line, Z and any other attribute stay as they are. Attributes
//   may come in any order, quoted with " or '; in any tag, a quoted value may hold '>'.
// A map that carries the six terms whole (PlaneMap::CarryTerms: a move between coordinate
// systems) gives all six numbers of a <GeoTransform>, c and f as CoordinateText, the others as
// ExactText.
// Comments, CDATA sections, processing instructions and declarations are passed over.
// Shift +1000 in X and +2000 in Y, rounding "0":
//   "<GeoTransform> 1.0e+02, 5.0e-01, 0, 2.0e+02, 0, -5.0e-01</GeoTransform>"
//     -> "<GeoTransform> 1100, 5.0e-01, 0, 2200, 0, -5.0e-01</GeoTransform>"
//   "<GCP Id=\"1\" Pixel=\"0.5\" Line=\"0.5\" X=\"10.4\" Y=\"20.6\" Z=\"7\"/>"
//     -> "<GCP Id=\"1\" Pixel=\"0.5\" Line=\"0.5\" X=\"1010\" Y=\"2021\" Z=\"7\"/>"
// Throws UnreadableFile with the reason when the text holds neither a <GeoTransform> nor a
// <GCPList>, when a <GeoTransform> does not hold exactly six numbers, when a <GCP> lacks an X or
// a Y or holds something else than a number there, or when a tag or comment is not closed; the
// failures of carrying a point pass through.
RewrittenText RewriteAuxXml(std::string_view text, PlaneMap& map);

}  // namespace tabtransform

#pragma once

#include <string>

#include "core/errors.h"

namespace tabtransform {

// The georeferencing a GeoTIFF holds inside itself (its geotransform, its GCPs, its coordinate
// system), read and written in place: what a run needs of such a file, and nothing of how it is
// done. The one library that speaks to GDAL (geodesy/) implements it; the command line makes it
// and hands it to the run and to undo. Nothing here includes GDAL.
//
// The georeferencing goes to and fro as the text of a GDAL auxiliary file, so that a GeoTIFF is
// moved by the very rewriters that move auxiliary files (RewriteAuxXmlText, RewriteGeoTiffMoved)
// and its old georeferencing is kept by the journal as any other old text. The text holds what
// the file has, in this order, and nothing else: its <SRS> (WKT, XML-escaped as every value),
// its <GeoTransform> (c, a, b, f, d, e of x = c + a·col + b·row, y = f + d·col + e·row, at pixel
// corners), its <GCPList> (Projection the GCPs' WKT), and <Metadata> with AREA_OR_POINT when the
// file says "Point".
// Every number is written with 17 significant digits, so that it reads back as the same double.
//   a GeoTIFF in UTM zone 37N, pixels of 0.5 m, its corner at (500000, 6200000):
//   <PAMDataset>
//     <SRS>PROJCS[&quot;WGS 84 / UTM zone 37N&quot;,...]</SRS>
//     <GeoTransform>500000, 0.5, 0, 6200000, 0, -0.5</GeoTransform>
//   </PAMDataset>
//   a GeoTIFF with two GCPs and no system:
//   <PAMDataset>
//     <GCPList Projection="">
//       <GCP Id="1" Info="" Pixel="0" Line="0" X="100" Y="200" Z="0" />
//       <GCP Id="2" Info="" Pixel="10" Line="10" X="110" Y="190" Z="0" />
//     </GCPList>
//   </PAMDataset>
class GeoTiffAccess {
  public:
    virtual ~GeoTiffAccess() = default;

    // The file's georeferencing as above; empty when it holds none (no geotransform, no GCP).
    // Throws ConversionError naming the file when it cannot be opened as a TIFF.
    virtual std::string Read(const std::string& path) = 0;

    // The text as Read gives it back once Write has written `text` into a file: a GeoTIFF keeps
    // its GCPs without ids and its system as GeoKeys, which read back in GDAL's own words. The
    // journal records this, so that undo knows the file by it.
    virtual std::string AsWritten(const std::string& text) = 0;

    // Writes into the file what of `text` differs from what it holds, through GDAL's GTiff driver
    // with the file opened for update: the geotransform, the GCPs, the coordinate system. No
    // pixel is read or written; no .aux.xml is made beside the file; the file is flushed to disk
    // before it returns. Throws ConversionError with the reason; a file GDAL could not write
    // holds its old georeferencing or the new one.
    virtual void Write(const std::string& path, const std::string& text) = 0;
};

}  // namespace tabtransform

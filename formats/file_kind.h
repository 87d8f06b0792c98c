#pragma once

#include <string>
#include <string_view>

namespace tabtransform {

// Whether a path's upper-case form holds ".TAB" anywhere: a raster table, unless the ending of a
// world file or an auxiliary file says otherwise (KindOfPath).
//   "a.tab", "A.TAB", "x.Tab.bak", "/d.TaB/x" -> true      "a.ta", "a_tab", "" -> false
bool HasTabExtension(std::string_view path);

// What a chosen path is to a run, by its name alone.
enum class FileKind {
    Other,        // not taken: skipped and reported
    RasterTable,  // a MapInfo raster table: its control-point lines are rewritten
    WorldFile,    // a world file: its six terms are rewritten
    AuxXml,       // a GDAL auxiliary file: its <GeoTransform> and <GCP> coordinates are rewritten
    GeoTiff,      // a GeoTIFF: the georeferencing inside it (geotransform, GCPs, coordinate
                  // system) is rewritten in place through GDAL, its pixels left as they are
};

// The kind of a path, its letters compared case-blind. The endings of georeferencing files are
// looked at first; any other path whose upper-case form holds ".TAB" anywhere is a raster table.
//   "a.tfw", "B.JGW", "c.tiff.tiffw", "d.wld", "plan.j2w"   -> WorldFile
//   "scan.png.aux.xml", "SCAN.TIF.AUX.XML"                   -> AuxXml
//   "a.TAB", "a.tab.bak", "x.tabula"                         -> RasterTable
//   "a.tab.aux.xml"                                          -> AuxXml (the ending decides)
//   "x/.tfw"                                                 -> WorldFile
//   "scan.tif", "SCAN.TIFF", "a.tab.tif"                     -> GeoTiff
//   "a.xml", "a.aux", "a.tifx", "a.txt", "tfw", "a_tfw"      -> Other
FileKind KindOfPath(std::string_view path);

// The name patterns of every kind a run takes, for a file dialog's filter, separated by blanks:
//   "*.tab *.tfw *.tifw *.tiffw *.jgw *.jpgw *.jpegw *.pgw *.pngw *.gfw *.gifw *.bpw *.bmpw *.j2w
//    *.wld *.aux.xml *.tif *.tiff"
std::string KindPatterns();

}  // namespace tabtransform

#pragma once

#include <string>

#include "formats/geotiff_access.h"

namespace tabtransform {

// GeoTiffAccess through GDAL's GTiff driver: the georeferencing read from a GeoTIFF opened
// read-only, written into one opened for update (SetGeoTransform, SetGCPs, SetSpatialRef), never
// a pixel read or written. GDAL's auxiliary files are switched off for every file opened here
// (GDAL_PAM_ENABLED=NO, for that open alone): an .aux.xml beside the file neither adds to what
// is read nor receives what is written. Only the GTiff driver is asked to open a file, so that a
// .tif that is no TIFF is refused rather than taken by another driver.
//   GdalGeoTiffAccess access;
//   access.Read("/d/scan.tif")
//     -> "<PAMDataset>\n  <SRS>PROJCS[&quot;WGS 84 / UTM zone 37N&quot;,...]</SRS>\n
//         <GeoTransform>500000, 0.5, 0, 6200000, 0, -0.5</GeoTransform>\n</PAMDataset>\n"
//   access.Write("/d/scan.tif", text);   // the geotransform shifted by +1000, +2000 in the text
//   access.Read("/d/scan.tif")           // -> the same text with 501000 and 6202000
class GdalGeoTiffAccess : public GeoTiffAccess {
  public:
    GdalGeoTiffAccess();
    ~GdalGeoTiffAccess() override;
    GdalGeoTiffAccess(const GdalGeoTiffAccess&) = delete;
    GdalGeoTiffAccess& operator=(const GdalGeoTiffAccess&) = delete;
    std::string Read(const std::string& path) override;
    std::string AsWritten(const std::string& text) override;
    // Writes through a process of its own (geotiff_access.cpp), made at the first write: a
    // write under way is finished though the program be killed. On Windows that process is
    // tabtransform-geotiff-writer.exe beside the program (ServeGeoTiffWrites); without it no
    // GeoTIFF is written, and Write says so.
    void Write(const std::string& path, const std::string& text) override;

  private:
#ifdef _WIN32
    void* writer_ = nullptr;    // the writing process, once made
    void* requests_ = nullptr;  // to it
    void* replies_ = nullptr;   // from it
#else
    int writer_ = 0;   // the writing process, once made
    int socket_ = -1;  // to it
#endif
};

#ifdef _WIN32
// The life of the Windows writing process (cli/geotiff_writer_win32.cpp), given the two ends of
// its pipes by their handle values: each request (a path and the text to write) is written whole,
// with the file taken for this process alone first, before the next is read; the end of the
// requests, whether the program is done or gone, ends it. Returns its exit status.
int ServeGeoTiffWrites(void* requests, void* replies);
#endif

}  // namespace tabtransform

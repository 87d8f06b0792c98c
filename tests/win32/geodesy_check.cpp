// The chain from our programs to PROJ and GDAL, in a few lines of output that the Windows build
// (static PROJ, SQLite and GDAL, run under Wine) and the Linux one (Debian's shared libraries)
// must print alike (tests/win32/compare_geodesy.sh):
//   1. the MapInfo clause GDAL writes for EPSG:28407 (Pulkovo 1942 / Gauss-Kruger zone 7);
//   2. what GDAL's raster side reads of a small GeoTIFF with a world file beside it (its size and
//      geotransform) and whether it keeps metadata in an .aux.xml file (PAM), all in GDAL's
//      memory file system, so that nothing is left on disk;
//   3. for each of a few points of that zone, the point in EPSG:32637 (UTM zone 37N on WGS 84)
//      as PROJ transforms it, easting first, in 17 significant digits, and the name of the
//      operation PROJ used for it.
// Where proj.db lies beside the program (the Windows setup and zip put it there), PROJ and GDAL
// are told to look for it there and nowhere else; elsewhere PROJ's own search is left as it is.
// Exits 1 with the reason when PROJ or GDAL refuses.
//   Earth Projection 8, 1001, "m", 39, 0, 1, 7500000, 0
//   GTiff 3x2, world file 7400000.5 0.25 0 6200001 0 -0.25, .aux.xml written
//   7400000 6200000 -> 399923.84576872655 6197418.7616417464 | axis order change (2D) + Inverse
//     of 6-degree Gauss-Kruger zone 7 + Pulkovo 1942 to WGS 84 (20) + UTM zone 37N    (one line)

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <proj.h>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "files/program_folder.h"

namespace {

int Fail(const char* what, const std::string& why) {
    std::fprintf(stderr, "geodesy_check: %s: %s\n", what, why.c_str());
    return 1;
}

}  // namespace

int main() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // '\n' as on Linux, so that the outputs compare as bytes
#endif
    PJ_CONTEXT* context = proj_context_create();
    const std::string folder = tabtransform::ProgramFolder();
    VSIStatBufL stat;
    if (VSIStatL((folder + "/proj.db").c_str(), &stat) == 0) {  // UTF-8 on every system
        const char* paths[] = {folder.c_str(), nullptr};
        proj_context_set_search_paths(context, 1, paths);
        OSRSetPROJSearchPaths(paths);
    }

    OGRSpatialReferenceH zone7 = OSRNewSpatialReference(nullptr);
    if (OSRImportFromEPSG(zone7, 28407) != OGRERR_NONE)
        return Fail("EPSG:28407", CPLGetLastErrorMsg());
    char* clause = nullptr;
    if (OSRExportToMICoordSys(zone7, &clause) != OGRERR_NONE || clause == nullptr)
        return Fail("MapInfo clause of EPSG:28407", CPLGetLastErrorMsg());
    std::printf("%s\n", clause);
    CPLFree(clause);
    OSRDestroySpatialReference(zone7);

    // A world file gives the centre of the first pixel: GDAL's geotransform its corner.
    GDALAllRegister();
    GDALDriverH gtiff = GDALGetDriverByName("GTiff");
    if (gtiff == nullptr || GDALGetDriverByName("MapInfo File") == nullptr)
        return Fail("drivers", "GTiff or MapInfo File missing");
    const char* tiff = "/vsimem/check/plan.tif";
    GDALDatasetH made = GDALCreate(gtiff, tiff, 3, 2, 1, GDT_Byte, nullptr);
    if (made == nullptr)
        return Fail("GTiff", CPLGetLastErrorMsg());
    GDALClose(made);
    const std::string world = "0.25\n0\n0\n-0.25\n7400000.625\n6200000.875\n";
    VSILFILE* tfw = VSIFOpenL("/vsimem/check/plan.tfw", "wb");
    VSIFWriteL(world.data(), 1, world.size(), tfw);
    VSIFCloseL(tfw);
    GDALDatasetH raster = GDALOpen(tiff, GA_ReadOnly);
    double transform[6] = {};
    if (raster == nullptr || GDALGetGeoTransform(raster, transform) != CE_None)
        return Fail("world file", CPLGetLastErrorMsg());
    std::printf("GTiff %dx%d, world file %.17g %.17g %.17g %.17g %.17g %.17g, ",
                GDALGetRasterXSize(raster), GDALGetRasterYSize(raster), transform[0], transform[1],
                transform[2], transform[3], transform[4], transform[5]);
    GDALSetMetadataItem(raster, "CHECKED", "yes", nullptr);
    GDALClose(raster);
    std::printf(".aux.xml %s\n",
                VSIStatL("/vsimem/check/plan.tif.aux.xml", &stat) == 0 ? "written" : "missing");
    VSIRmdirRecursive("/vsimem/check");

    PJ* official = proj_create_crs_to_crs(context, "EPSG:28407", "EPSG:32637", nullptr);
    if (official == nullptr)
        return Fail("EPSG:28407 to EPSG:32637",
                    proj_context_errno_string(context, proj_context_errno(context)));
    PJ* move = proj_normalize_for_visualization(context, official);
    proj_destroy(official);
    if (move == nullptr)
        return Fail("easting first", proj_context_errno_string(context, proj_context_errno(context)));

    // Inside zone 7 and at its edges, north and south, with fractions of a millimetre.
    const double points[][2] = {{7400000, 6200000},
                                {7500000, 5500000},
                                {7612345.678, 6800000.5},
                                {7350000.25, 4500000.75},
                                {7299999.9999, 7700000.0001}};
    for (const auto& point : points) {
        const PJ_COORD moved = proj_trans(move, PJ_FWD, proj_coord(point[0], point[1], 0, 0));
        if (proj_errno(move) != 0)
            return Fail("a point", proj_context_errno_string(context, proj_errno(move)));
        PJ* used = proj_trans_get_last_used_operation(move);
        std::printf("%.17g %.17g -> %.17g %.17g | %s\n", point[0], point[1], moved.xy.x, moved.xy.y,
                    used != nullptr ? proj_get_name(used) : "?");
        proj_destroy(used);
    }
    proj_destroy(move);
    proj_context_destroy(context);
    return 0;
}

// The headers' examples of GeoTIFF access replayed on GeoTIFFs that GDAL makes here; what a run
// does with them is held to GDAL in geotiff_cli_test.py.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <filesystem>
#include <string>

#include "geodesy/geotiff_access.h"
#include "temp_dir.h"

namespace tabtransform {
namespace {

// A GeoTIFF of 8 × 8 pixels in UTM zone 37N with the geotransform given, or none.
std::string MakeGeoTiff(const TempDir& dir, const char* name, const double* terms) {
    // Without terms the file gets neither a geotransform nor a system, which gives the GCP test a
    // bare raster to start from.
    const std::string path = (dir.Path() / name).string();
    // The drivers must be registered before GTiff is looked up by name.
    GDALAllRegister();
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 8, 8, 1, GDT_Byte, nullptr);
    if (terms) {
        double copy[6];
        std::copy(terms, terms + 6, copy);
        GDALSetGeoTransform(ds, copy);
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(srs, 32637);
        GDALSetSpatialRef(ds, srs);
        // The dataset keeps its own copy of the system, so this one is released here.
        OSRDestroySpatialReference(srs);
    }
    // Closing writes the file out and frees the dataset; before that the file on disk may be
    // incomplete.
    GDALClose(ds);
    return path;
}

TEST(GeoTiffAccess, TheHeadersExamples) {
    TempDir dir;
    // The order is GDAL's: x origin, pixel width, rotation, y origin, rotation, pixel height. The
    // height is negative as rows run south, so the far corner at pixel (8, 8) is 500004, 6199996.
    const double terms[6] = {500000, 0.5, 0, 6200000, 0, -0.5};
    const std::string scan = MakeGeoTiff(dir, "scan.tif", terms);
    GdalGeoTiffAccess access;

    const std::string text = access.Read(scan);
    EXPECT_EQ(text.rfind("<PAMDataset>\n  <SRS>PROJCS[&quot;WGS 84 / UTM zone 37N&quot;,", 0), 0u)
        << text;
    const std::string transform = "  <GeoTransform>500000, 0.5, 0, 6200000, 0, -0.5</GeoTransform>\n";
    // Asserted, because the replace further down would throw if the text were not found.
    ASSERT_NE(text.find(transform), std::string::npos) << text;
    // 14 is the length of the closing tag with its line break, so the geotransform must be the
    // last element.
    EXPECT_EQ(text.substr(text.size() - transform.size() - 14), transform + "</PAMDataset>\n");

    std::string shifted = text;
    shifted.replace(shifted.find(transform), transform.size(),
                    "  <GeoTransform>501000, 0.5, 0, 6202000, 0, -0.5</GeoTransform>\n");
    // AsWritten foretells what Read will give after Write. The next two lines check that forecast
    // against the real file.
    EXPECT_EQ(access.AsWritten(shifted), shifted);
    access.Write(scan, shifted);
    EXPECT_EQ(access.Read(scan), shifted);
    // GDAL can put what a format doesn't hold into a sidecar; here everything must have gone into
    // the GeoTIFF itself.
    EXPECT_FALSE(std::filesystem::exists(scan + ".aux.xml"));

    // GCPs keep their places and lose their ids: a GeoTIFF's tie points have none.
    const std::string gcps =
        "<PAMDataset>\n  <GCPList Projection=\"\">\n"
        "    <GCP Id=\"a\" Info=\"\" Pixel=\"0\" Line=\"0\" X=\"100\" Y=\"200\" Z=\"0\" />\n"
        "    <GCP Id=\"b\" Info=\"\" Pixel=\"10\" Line=\"10\" X=\"110\" Y=\"190\" Z=\"0\" />\n"
        "  </GCPList>\n</PAMDataset>\n";
    const std::string gcpsAsWritten =
        "<PAMDataset>\n  <GCPList Projection=\"\">\n"
        "    <GCP Id=\"1\" Info=\"\" Pixel=\"0\" Line=\"0\" X=\"100\" Y=\"200\" Z=\"0\" />\n"
        "    <GCP Id=\"2\" Info=\"\" Pixel=\"10\" Line=\"10\" X=\"110\" Y=\"190\" Z=\"0\" />\n"
        "  </GCPList>\n</PAMDataset>\n";
    EXPECT_EQ(access.AsWritten(gcps), gcpsAsWritten);
    const std::string points = MakeGeoTiff(dir, "points.tif", nullptr);
    EXPECT_EQ(access.Read(points), "") << "no georeferencing: nothing";
    access.Write(points, gcps);
    EXPECT_EQ(access.Read(points), gcpsAsWritten);
}

TEST(GeoTiffAccess, RefusesWhatIsNoGeoTiff) {
    TempDir dir;
    GdalGeoTiffAccess access;
    const std::string fake = dir.Write("fake.tif", "not a TIFF\n");
    EXPECT_THROW(access.Read(fake), ConversionError);
    EXPECT_THROW(access.Write(fake, "<PAMDataset>\n  <GeoTransform>1, 1, 0, 1, 0, -1</GeoTransform>"
                                    "\n</PAMDataset>\n"),
                 ConversionError);
    // A refused write must leave the file's bytes as they were.
    EXPECT_EQ(TempDir::Read(fake), "not a TIFF\n");
    // No file is involved here: the text itself is refused because its root element is not
    // PAMDataset.
    EXPECT_THROW(access.AsWritten("<NotPam/>"), ConversionError);
}

}  // namespace
}  // namespace tabtransform

/*
 * Checks the reading of coordinate systems, the operations between them and the moving of whole
 * files, using real EPSG data and fixed expected numbers. A Geodesy turns a code, clause,
 * definition or file path into a CoordinateSystem, Between gives the operation from one system to
 * another, and Carry moves points in place. CrsMove sits on top of a Geodesy, decides file by file
 * whether a move may be made, and is handed to the rewriters, which pull their input and push
 * their output through callbacks. Each test makes its own Geodesy, so operations kept by one test
 * don't reach another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/system_rewrite.h"
#include "geodesy/crs_move.h"
#include "geodesy/geodesy.h"
#include "temp_dir.h"

using namespace tabtransform;

namespace {

// The MapInfo form of EPSG:32637: central meridian 39, scale 0.9996 and false easting 500000.
// Tests compare it letter by letter with what MapInfo() gives, so its spacing matters too.
constexpr const char* kUtm37Clause =
    "CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0";
// The MapInfo form of EPSG:28407. The false easting carries the zone number in front: 7500000 is
// zone 7 plus 500000.
constexpr const char* kGk7Clause = "CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0";

// A 24-bit BMP of the given size, written byte by byte, for GDAL to read the size from.
std::string Bitmap(std::uint32_t width, std::uint32_t height) {
    // BMP rows are padded to a multiple of 4 bytes: 37 pixels take 111 bytes, so a row is 112.
    const std::uint32_t row = (width * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = row * height;
    std::string bmp;
    // Writes the low byte first, as BMP asks: 54 in four bytes becomes 36 00 00 00 in hexadecimal.
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    bmp += "BM";
    // The order of these calls is the BMP header layout, so none can be moved. 54 is the file
    // header of 14 bytes plus the information header of 40, and is also where the pixels start.
    put(54 + pixels, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(width, 4);
    put(height, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(pixels, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    bmp.append(pixels, '\0');
    return bmp;
}

// Carry works on a vector and changes it in place, so a single point is wrapped in one and read
// back. What Carry throws passes through to the test.
PlanePoint Moved(const Operation& operation, PlanePoint point) {
    std::vector<PlanePoint> points{point};
    operation.Carry(points);
    return points[0];
}

}  // namespace

// The examples of geodesy.h.
TEST(Geodesy, TheHeadersExamples) {
    Geodesy geodesy;
    const Operation& gk = geodesy.Between(geodesy.Read("EPSG:28407"), geodesy.Read("EPSG:32637"));
    // The point lies 100 km west of its zone's central meridian, 7500000 - 7400000, and the result
    // lies about as far west of 500000. The rest of the difference comes from the scale of 0.9996
    // and the change of datum.
    const PlanePoint moved = Moved(gk, {7400000, 6200000});
    EXPECT_NEAR(moved.x, 399923.85, 0.005);
    EXPECT_NEAR(moved.y, 6197418.76, 0.005);
    EXPECT_FALSE(gk.Facts().ballpark);
    // Several transformations between the two datums are known, and the facts tell that there was
    // a choice.
    EXPECT_GT(gk.Facts().alternatives, 1u);

    const Operation& utm = geodesy.Between(geodesy.Read("EPSG:32637"), geodesy.Read("EPSG:32638"));
    // Easting 500000 on the equator is longitude 39. Zone 38 is centred on 45, so the point falls
    // 668881.69 m west of its central meridian, and 500000 - 668881.69 = -168881.69.
    const PlanePoint edge = Moved(utm, {500000, 0});
    EXPECT_NEAR(edge.x, -168881.69, 0.01);
    EXPECT_NEAR(edge.y, 0, 1e-6);
    EXPECT_EQ(utm.Facts().accuracy, 0);
    EXPECT_EQ(DescribeOperation(utm.Facts()),
              "Inverse of UTM zone 37N + UTM zone 38N (accuracy 0 m)");
}

// Every way a user names one system gives the same system: its MapInfo clause, its EPSG code.
TEST(Geodesy, ReadsEveryFormOfOneSystem) {
    TempDir dir;
    Geodesy geodesy;
    const std::string wkt = geodesy.Read("EPSG:32637").Wkt();
    const std::string prj = dir.Write("utm.prj", wkt + "\n");
    const std::string tab = dir.Write(
        "a.tab", "Definition Table\r\n  (1,2) (0,0)\r\n  " + std::string(kUtm37Clause) + "\r\n");
    // A definition is full of double quotes, which the auxiliary file holds as entities, so the
    // reader has to turn them back.
    std::string escaped;
    for (char c : wkt)
        escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
    const std::string aux =
        dir.Write("a.png.aux.xml", "<PAMDataset>\n  <SRS dataAxisToSRSAxisMapping=\"1,2\">" +
                                       escaped + "</SRS>\n</PAMDataset>\n");
    const std::string forms[] = {
        "EPSG:32637", "+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs +type=crs",
        wkt,          kUtm37Clause,
        prj,          tab,
        aux,
    };
    for (const std::string& form : forms) {
        const CoordinateSystem system = geodesy.Read(form);
        EXPECT_EQ(system.MapInfo(), kUtm37Clause) << form;
        EXPECT_EQ(system.Identified(), "EPSG:32637") << form;
        // A form that doesn't carry the EPSG code may be recognised with less certainty, so the
        // loop asks for 70, while the code itself must give 100 below.
        EXPECT_GE(system.Confidence(), 70) << form;
        EXPECT_TRUE(system.OnEarth()) << form;
    }
    EXPECT_EQ(geodesy.Read("EPSG:32637").Confidence(), 100);
    EXPECT_THROW(geodesy.Read("EPSG:99999999"), GeodesyError);
    // A table that declares no system is an error, unlike a NonEarth clause, which is read but is
    // not on the Earth.
    EXPECT_THROW(geodesy.Read(dir.Write("none.tab", "Definition Table\n")), GeodesyError);
    EXPECT_FALSE(geodesy.Read("CoordSys NonEarth Units \"m\"").OnEarth());
}

// A MapInfo clause without a datum's name in EPSG's words is still joined to WGS 84 by the
// datum shifts EPSG knows, and identified with a confidence below 100.
TEST(Geodesy, ATablesClauseIsIdentifiedAndShiftedLikeItsEpsgSystem) {
    Geodesy geodesy;
    const CoordinateSystem clause = geodesy.Read(kGk7Clause);
    EXPECT_EQ(clause.Identified(), "EPSG:28407");
    EXPECT_LT(clause.Confidence(), 100);
    EXPECT_EQ(clause.IdentifiedName(), "Pulkovo 1942 / Gauss-Kruger zone 7");
    // The same point and the same numbers as for EPSG:28407 above, so the clause must lead to an
    // equally good datum shift and not to a ballpark one.
    const Operation& op = geodesy.Between(clause, geodesy.Read("EPSG:32637"));
    EXPECT_FALSE(op.Facts().ballpark);
    const PlanePoint moved = Moved(op, {7400000, 6200000});
    EXPECT_NEAR(moved.x, 399923.85, 0.005);
    EXPECT_NEAR(moved.y, 6197418.76, 0.005);
}

// PROJ's context and each operation are made once: the same pair gives the same operation.
TEST(Geodesy, AnOperationIsMadeOncePerPair) {
    // Addresses are compared, not contents. The first operation must stay where it is while others
    // are made, since callers hold references to it.
    Geodesy geodesy;
    const CoordinateSystem a = geodesy.Read("EPSG:32637");
    const CoordinateSystem b = geodesy.Read("EPSG:32638");
    EXPECT_EQ(geodesy.Read("EPSG:32637"), a);
    const Operation* first = &geodesy.Between(a, b);
    EXPECT_EQ(&geodesy.Between(a, b), first);
    // Systems read anew find the stored operation, so the lookup goes by what a system is and not
    // by which object holds it.
    EXPECT_EQ(&geodesy.Between(geodesy.Read("EPSG:32637"), geodesy.Read("EPSG:32638")), first);
    // The direction is part of the pair: the way back is an operation of its own.
    EXPECT_NE(&geodesy.Between(b, a), first);
}

// Easting or longitude first, whatever a system's official axis order.
TEST(Geodesy, AxesAreEastingFirst) {
    Geodesy geodesy;
    const Operation& geographic =
        geodesy.Between(geodesy.Read("EPSG:32637"), geodesy.Read("EPSG:4326"));
    // The point is on the central meridian and the equator, so the answer is longitude 39,
    // latitude 0. EPSG:4326 officially puts latitude first, which would give 0, 39.
    const PlanePoint meridian = Moved(geographic, {500000, 0});
    EXPECT_NEAR(meridian.x, 39, 1e-12);
    EXPECT_NEAR(meridian.y, 0, 1e-12);
    const Operation& northFirst =
        geodesy.Between(geodesy.Read("EPSG:28407"), geodesy.Read("EPSG:28408"));
    // EPSG:28407 officially puts the northing first, yet the easting is passed as x. Longitude 39
    // lies west of zone 8's meridian 45, so the result must stay below 8500000.
    const PlanePoint east = Moved(northFirst, {7500000, 0});
    EXPECT_LT(east.x, 8500000);  // zone 8's false easting, minus the 6 degrees
    EXPECT_NEAR(east.y, 0, 1e-6);
    // A point that can't be carried has to raise an error, so that no unusable number gets into a
    // file.
    std::vector<PlanePoint> far{{1e30, 1e30}};
    EXPECT_THROW(geographic.Carry(far), GeodesyError);
}

TEST(Geodesy, BallparkAndWhatMapInfoCannotExpress) {
    Geodesy geodesy;
    const CoordinateSystem clause = geodesy.Read(kGk7Clause);
    // This system names an ellipsoid but no datum, so no proper shift to it can be found and the
    // operation is only a ballpark one.
    const CoordinateSystem noDatum =
        geodesy.Read("+proj=utm +zone=37 +ellps=WGS84 +units=m +type=crs");
    EXPECT_TRUE(geodesy.Between(clause, noDatum).Facts().ballpark);
    const CoordinateSystem geos =
        geodesy.Read("+proj=geos +h=35785831 +lon_0=0 +datum=WGS84 +type=crs");
    EXPECT_TRUE(geos.OnEarth());
    EXPECT_EQ(geos.MapInfo(), "");
    EXPECT_EQ(geodesy.Read("EPSG:4326").MapInfo(), "CoordSys Earth Projection 1, 104");
}

TEST(Geodesy, TheRasterOfASidecarAndItsSize) {
    TempDir dir;
    // The extension is in capitals on purpose: the raster must be found from "scan.bpw" and
    // returned with its name as it is on disk.
    dir.Write("scan.BMP", Bitmap(37, 21));
    const std::string world = dir.Write("scan.bpw", "1\n0\n0\n-1\n0\n0\n");
    const std::string aux = dir.Write("scan.BMP.aux.xml", "<PAMDataset/>");
    EXPECT_EQ(RasterOf(world), (dir.Path() / "scan.BMP").string());
    EXPECT_EQ(RasterOf(aux), (dir.Path() / "scan.BMP").string());
    EXPECT_EQ(RasterOf(dir.Write("other.tfw", "")), std::nullopt);
    Geodesy geodesy;
    // The dimensions differ from each other, so a swap of width and height would be noticed.
    const ImageSize size = geodesy.RasterSize(*RasterOf(world));
    EXPECT_EQ(size.width, 37);
    EXPECT_EQ(size.height, 21);
    EXPECT_THROW(geodesy.RasterSize(world), MoveRefused);
}

// The refusals of a run's move, each before the file is rewritten.
TEST(CrsMove, Refusals) {
    Geodesy geodesy;
    // The first field is the target system. A source named in the second takes the place of the
    // file's own declaration, and the third allows ballpark operations.
    CrsMove move(geodesy, {"EPSG:32637", "", false, 0.1});
    const struct {
        const char* declared;
        const char* reason;
    } cases[] = {
        {"", "no coordinate system: give --from-crs"},
        {"CoordSys NonEarth Units \"m\"", "no coordinate system: give --from-crs"},
    };
    // The exact message is part of the check, so the exception is caught by hand, and ADD_FAILURE
    // reports a case in which nothing was thrown.
    for (const auto& c : cases) {
        try {
            move.ForFile("a.tab", FileKind::RasterTable, c.declared);
            ADD_FAILURE() << c.declared;
        } catch (const MoveRefused& e) {
            EXPECT_STREQ(e.what(), c.reason);
        }
    }
    EXPECT_NE(move.ForFile("a.tab", FileKind::RasterTable, kGk7Clause), nullptr);
    EXPECT_EQ(move.OperationsUsed().size(), 1u);
    EXPECT_NE(move.ForFile("b.tab", FileKind::RasterTable, kGk7Clause), nullptr);
    EXPECT_EQ(move.OperationsUsed().size(), 1u);  // once per source system

    CrsMove ballpark(geodesy,
                     {"+proj=utm +zone=37 +ellps=WGS84 +units=m +type=crs", "", false, 0.1});
    // The target has no datum, so the move is refused; the same target with the third field set to
    // true is accepted below.
    EXPECT_THROW(ballpark.ForFile("a.tab", FileKind::RasterTable, kGk7Clause), MoveRefused);
    CrsMove allowed(geodesy, {"+proj=utm +zone=37 +ellps=WGS84 +units=m +type=crs", "", true, 0.1});
    EXPECT_NE(allowed.ForFile("a.tab", FileKind::RasterTable, kGk7Clause), nullptr);

    // The geostationary view can't be expressed as a MapInfo clause. A table, which has to carry
    // one, is therefore refused, while a world file can still be moved to it.
    CrsMove geos(geodesy, {"+proj=geos +h=35785831 +lon_0=0 +datum=WGS84 +type=crs", "EPSG:4326",
                           false, 0.1});
    EXPECT_THROW(geos.CheckBeforeRun(true), MoveRefused);
    EXPECT_NO_THROW(geos.CheckBeforeRun(false));
    EXPECT_THROW(geos.ForFile("a.tab", FileKind::RasterTable, kGk7Clause), MoveRefused);
    // The given source overrides what the file declares.
    EXPECT_EQ(geos.ForFile("a.tfw", FileKind::WorldFile, {})->Declaration(),
              geodesy.Read("+proj=geos +h=35785831 +lon_0=0 +datum=WGS84 +type=crs").Wkt());
}

// The example of formats/system_rewrite.h, through the real move.
TEST(CrsMove, TheTableExampleOfTheRewriter) {
    Geodesy geodesy;
    CrsMove move(geodesy, {"EPSG:32638", "", false, 0.1});
    // The input breaks its lines with a lone LF and the output must have CR LF, so the text also
    // shows that breaks are made uniform.
    const std::string in = "  (500000,0) (0,0) A\n  " + std::string(kUtm37Clause) + "\n";
    std::size_t at = 0;
    std::string out;
    RewriteTabTextMoved(
        [&](char* buffer, std::size_t size) {
            // Hands out at most what the buffer holds, and 0 once the input is used up, which ends
            // the reading.
            const std::size_t n = std::min(size, in.size() - at);
            in.copy(buffer, n, at);
            at += n;
            return n;
        },
        [&](std::string_view bytes) { out.append(bytes); }, "2", '.', Key{}, move, "a.tab");
    // The point and the clause must change together: the meridian goes from 39 to 45 and the
    // easting from 500000 to -168881.69, rounded to 2 decimals. The pixel position (0,0) and the
    // label stay as they were.
    EXPECT_EQ(out,
              "  (-168881.69,0) (0,0) A\r\n  CoordSys Earth Projection 8, 104, \"m\", 45, 0, "
              "0.9996, 500000, 0\r\n");
}

// The chooser of systems: by words of the name, or by the code.
TEST(Geodesy, FindsSystemsByNameOrCode) {
    Geodesy geodesy;
    // The header's example, and the same in other letters and with the datum's name.
    const auto example = geodesy.FindSystems("gauss kruger zone 7");
    // The search may return further matches, so the test looks for the wanted code anywhere in the
    // list and doesn't rely on its order.
    EXPECT_TRUE(std::any_of(example.begin(), example.end(),
                            [](const Geodesy::Listed& l) { return l.code == "EPSG:28407"; }));
    // Letter case plays no part, and "GAUSS-KRUGER" with a hyphen matches as "gauss kruger" with a
    // space does.
    const auto byName = geodesy.FindSystems("pulkovo 1942 GAUSS-KRUGER zone 7");
    ASSERT_FALSE(byName.empty());
    const bool zone7 = std::any_of(byName.begin(), byName.end(), [](const Geodesy::Listed& l) {
        return l.code == "EPSG:28407" && l.name == "Pulkovo 1942 / Gauss-Kruger zone 7";
    });
    EXPECT_TRUE(zone7);
    for (const Geodesy::Listed& listed : byName)
        EXPECT_NE(listed.name.find("zone 7"), std::string::npos) << listed.name;
    // A code, bare or with its prefix, must give exactly one system. The size is asserted because
    // byCode[0] is read right after.
    for (const char* code : {"32637", "EPSG:32637"}) {
        const auto byCode = geodesy.FindSystems(code);
        ASSERT_EQ(byCode.size(), 1u) << code;
        EXPECT_EQ(byCode[0].name, "WGS 84 / UTM zone 37N");
        EXPECT_FALSE(byCode[0].area.empty());
    }
    // The second argument is an upper limit: there are far more UTM zones than three.
    EXPECT_EQ(geodesy.FindSystems("utm zone", 3).size(), 3u);
    EXPECT_TRUE(geodesy.FindSystems("no such system anywhere").empty());
    EXPECT_TRUE(geodesy.FindSystems("").empty());
}

// The auxiliary file's example of formats/system_rewrite.h, through the real move.
TEST(CrsMove, TheAuxiliaryFileExampleOfTheRewriter) {
    Geodesy geodesy;
    CrsMove move(geodesy, {"EPSG:32638", "", false, 0.1});
    std::string a;
    // The quotes must be escaped, since the definition also goes into a Projection attribute,
    // which a bare quote would end.
    for (char c : geodesy.Read("EPSG:32637").Wkt())
        a += c == '"' ? std::string("&quot;") : std::string(1, c);
    const std::string in = "<PAMDataset><SRS>" + a + "</SRS><GCPList Projection=\"" + a +
                           "\"><GCP Id=\"1\" Pixel=\"0\" Line=\"0\" X=\"500000\" "
                           "Y=\"0\"/></GCPList></PAMDataset>";
    std::size_t at = 0;
    std::string out;
    const RewriteStats stats = RewriteAuxXmlMoved(
        [&](char* buffer, std::size_t size) {
            const std::size_t n = std::min(size, in.size() - at);
            in.copy(buffer, n, at);
            at += n;
            return n;
        },
        [&](std::string_view bytes) { out.append(bytes); }, "2", '.', Key{}, move, "a.png.aux.xml");
    std::string b;
    for (char c : geodesy.Read("EPSG:32638").Wkt())
        b += c == '"' ? std::string("&quot;") : std::string(1, c);
    // Both copies of the definition, in the element and in the attribute, must be replaced along
    // with the GCP. Pixel and Line are places in the image, so they stay.
    EXPECT_EQ(out, "<PAMDataset><SRS>" + b + "</SRS><GCPList Projection=\"" + b +
                       "\"><GCP Id=\"1\" Pixel=\"0\" Line=\"0\" X=\"-168881.69\" "
                       "Y=\"0\"/></GCPList></PAMDataset>");
    EXPECT_EQ(stats.moved.gcps, 1u);
}

// A conversion alone, no change of datum, is exact; a transformation has PROJ's stated accuracy.
TEST(Geodesy, TheAccuracyOfAConversionIsZero) {
    Geodesy geodesy;
    // UTM zone 37N and EPSG:4326 share the WGS 84 datum, so only the projection is undone and the
    // accuracy is 0. The second pair changes the datum and must report more than 0.
    const OperationFacts inverse =
        geodesy.Between(geodesy.Read("EPSG:32637"), geodesy.Read("EPSG:4326")).Facts();
    EXPECT_EQ(inverse.accuracy, 0);
    EXPECT_EQ(DescribeOperation(inverse), "Inverse of UTM zone 37N (accuracy 0 m)");
    const OperationFacts shift =
        geodesy.Between(geodesy.Read("EPSG:28407"), geodesy.Read("EPSG:32637")).Facts();
    EXPECT_GT(shift.accuracy, 0);
}

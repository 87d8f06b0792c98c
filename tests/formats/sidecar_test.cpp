/*
 * Checks how a key is carried into georeferencing files: KeyMap for points and linear terms,
 * RewriteWorldFile and RewriteAuxXml for the two text formats, and the rules that sort paths by
 * name and word the results. The control-point line of a table is the reference: AsControlPoint
 * rewrites one and reads the numbers back, and points carried by KeyMap must equal them. The
 * rewriters are checked as exact text, to show that untouched characters survive, and as geometry,
 * by mapping pixels before and after. Unreadable input is checked by its exact message.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "formats/aux_xml.h"
#include "formats/file_kind.h"
#include "formats/plane_map.h"
#include "formats/tab_line.h"
#include "formats/world_file.h"
#include "core/errors.h"
#include "run/path_rule.h"
#include "shift_fixture.h"

using namespace tabtransform;

namespace {

// A key that takes the station (x1, y1) to (ex1, ey1) and turns about it by rotation, in degrees.
TransformParameters Turn(double rotation, double x1, double y1, double ex1, double ey1) {
    TransformParameters p;
    p.conditional.station.x = x1;
    p.conditional.station.y = y1;
    p.reduced.station.x = ex1;
    p.reduced.station.y = ey1;
    p.rotation = rotation;
    return p;
}

// The coordinates a control-point line gets for (x, y): the reference every carried point of a
// georeferencing file is held to.
PlanePoint AsControlPoint(const TransformParameters& p, const char* rounding, double x, double y) {
    // ExactText writes digits enough to read the same double back, so the line holds the point
    // itself and only the key's rounding changes the result.
    const std::string line = "  (" + ExactText(x) + "," + ExactText(y) + ") (0,0)";
    const std::string out = RewriteTabLine(line, rounding, p);
    const std::size_t comma = out.find(',');
    const std::size_t close = out.find(')');
    // The X starts at index 3, after two blanks and the bracket. For "  (1150,2250) (0,0)" the
    // comma is at 7, so the X takes 4 characters and the Y runs from 8 to the bracket.
    return {*ReadPlainNumber(out.substr(3, comma - 3)),
            *ReadPlainNumber(out.substr(comma + 1, close - comma - 1))};
}

// Splits at the separator, strips blanks and a trailing CR from each part and drops empty parts,
// so a final line break adds no number. Each part that is left must be a number ReadPlainNumber
// accepts.
std::vector<double> Numbers(const std::string& text, char separator) {
    std::vector<double> numbers;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t to = text.find(separator, from);
        if (to == std::string::npos)
            to = text.size();
        std::string part = text.substr(from, to - from);
        while (!part.empty() && (part.back() == '\r' || part.back() == ' '))
            part.pop_back();
        while (!part.empty() && part.front() == ' ')
            part.erase(0, 1);
        if (!part.empty())
            numbers.push_back(*ReadPlainNumber(part));
        from = to + 1;
    }
    return numbers;
}

}  // namespace

// The linear part is what Transform does to differences: far from the station, where the
// rounding of the result is small against the distance, the carried difference of two points
// equals the linear part applied to their difference.
TEST(PlaneMap, TwoPointLinearPartIsTheTurnOfTransform) {
    const double rotations[] = {0, 30, 90, 180, -45, 123.456789, 359.9, 89.9999885408441};
    // Not straight along Y from the station: there Transform replaces the zero X difference
    // by 0.00001, which moves the point by that much across the line.
    const PlanePoint offsets[] = {
        {1e6, 0}, {1e-3, 1e6}, {-7e5, 3e5}, {2.5e5, -9.75e5}, {-1e6, -1e6}};
    for (const double rotation : rotations) {
        const TransformParameters p = Turn(rotation, 100, 200, 1100, 2200);
        // Rounded to 18 places, so the rounding is far below the tolerances and the differences
        // show the linear part alone.
        KeyMap map(p, "18");
        const LinearPart L = map.Linear();
        const PlanePoint station = map.Carry({100, 200});
        EXPECT_EQ(station, (PlanePoint{1100, 2200}));
        // The columns of a turn are unit vectors at right angles.
        EXPECT_NEAR(static_cast<double>(L.a * L.a + L.d * L.d), 1.0, 1e-15);
        EXPECT_NEAR(static_cast<double>(L.a * L.b + L.d * L.e), 0.0, 1e-15);
        for (const PlanePoint& o : offsets) {
            const PlanePoint carried = map.Carry({100 + o.x, 200 + o.y});
            const double dx = carried.x - station.x;
            const double dy = carried.y - station.y;
            const double ex = static_cast<double>(L.a * o.x + L.b * o.y);
            const double ey = static_cast<double>(L.d * o.x + L.e * o.y);
            // The tolerance grows with the distance: 1e-6 for a point 1e6 away. A fixed one would
            // be too strict far out or too loose near the station.
            const double scale = std::hypot(o.x, o.y);
            EXPECT_NEAR(dx, ex, 1e-12 * scale) << "rotation " << rotation << " offset " << o.x;
            EXPECT_NEAR(dy, ey, 1e-12 * scale) << "rotation " << rotation << " offset " << o.y;
        }
    }
    // A quarter turn sends +X to +Y, the sense of directional angles.
    const TransformParameters quarter = Turn(90, 0, 0, 0, 0);
    // With a = 0, b = -1, d = 1, e = 0 the point (1,0) goes to (0,1) and (0,1) to (-1,0), so the
    // signs of b and d fix the sense of the turn.
    const LinearPart L = KeyMap(quarter, "0").Linear();
    EXPECT_NEAR(static_cast<double>(L.d), 1.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(L.b), -1.0, 1e-18);
}

TEST(PlaneMap, CarryIsTheControlPointOfALine) {
    const TransformParameters cases[] = {Shift(), Turn(37.5, 7519.5, 1522.3, 64000, 35000),
                                         Turn(-90, 0, 0, 0, 0), Turn(0, 100, 200, 0, 2200)};
    const char* roundings[] = {"0", "2", "5"};
    const PlanePoint points[] = {{150.25, 250.75}, {440720.123456, 3751320.987654}, {-0.5, 0.5}};
    for (const auto& p : cases) {
        for (const char* rounding : roundings) {
            KeyMap map(p, rounding);
            for (const PlanePoint& point : points) {
                // Exact equality, not nearness: a georeferencing file and a table rewritten with
                // one key must put the same point at the same rounded numbers.
                EXPECT_EQ(map.Carry(point), AsControlPoint(p, rounding, point.x, point.y))
                    << "rotation " << p.rotation << " rounding " << rounding;
            }
        }
    }
    // A rounding text that cannot be read fails at the first point, as in a table.
    const TransformParameters shift = Shift();
    // Making the map does not fail, only carrying a point does, which is why this line stands
    // outside the EXPECT_THROW.
    KeyMap bad(shift, "abc");
    EXPECT_THROW(bad.Carry({1, 2}), ConversionError);
}

TEST(PlaneMap, NumbersReadAndWritten) {
    // The whole text must be one finite number with a point as its decimal sign. A leading plus
    // and a bare point on one side of the digits pass; blanks, a comma, inf, nan, hexadecimal and
    // a value too large for a double, such as 1e999, do not.
    const struct {
        const char* text;
        bool ok;
        double value;
    } reads[] = {
        {"0.5", true, 0.5}, {"-1.25E+02", true, -125}, {"+3", true, 3},     {".5", true, 0.5},
        {"5.", true, 5},    {"1e-3", true, 0.001},     {"-0", true, -0.0},  {"", false, 0},
        {"1,5", false, 0},  {"abc", false, 0},         {"1e999", false, 0}, {"inf", false, 0},
        {"nan", false, 0},  {" 1", false, 0},          {"1 ", false, 0},    {"1e", false, 0},
        {".", false, 0},    {"-", false, 0},           {"0x10", false, 0},  {"1.2.3", false, 0},
        {"--1", false, 0},  {"1e+", false, 0},
    };
    for (const auto& r : reads) {
        const auto value = ReadPlainNumber(r.text);
        EXPECT_EQ(value.has_value(), r.ok) << r.text;
        if (value && r.ok) {
            EXPECT_EQ(*value, r.value) << r.text;
        }
    }
    // Up to 17 significant digits, which are enough to tell any two doubles apart, with no
    // trailing zeros. That is why -0.1 ends in a 1: its nearest double is not exactly a tenth.
    EXPECT_EQ(ExactText(0.5), "0.5");
    EXPECT_EQ(ExactText(-0.1), "-0.10000000000000001");
    EXPECT_EQ(ExactText(1e-7), "9.9999999999999995e-08");
    EXPECT_EQ(ExactText(30), "30");
    // Every double comes back as itself.
    std::mt19937_64 random(14);
    // The seed is fixed, so a failure comes back on the next run. Scaling a value within 10 by
    // powers of two from -300 to 300 reaches very small and very large numbers without leaving a
    // double's range.
    std::uniform_int_distribution<int> exponent(-300, 300);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::ldexp(mantissa(random), exponent(random));
        const auto back = ReadPlainNumber(ExactText(value));
        ASSERT_TRUE(back.has_value()) << ExactText(value);
        ASSERT_EQ(*back, value) << ExactText(value);
    }
}

TEST(WorldFile, Rewrites) {
    // The rows below show its effect: 1000 is added to X and 2000 to Y.
    const TransformParameters shift = Shift();
    const TransformParameters identity;
    const TransformParameters turn30 = Turn(30, 0, 0, 0, 0);
    // X' = 2X - Y + 5, Y' = X + 3Y + 7: neither a turn nor one scale.
    const AffineKey fitted{2, -1, 5, 1, 3, 7};
    // The lines of a world file are a, d, b, e and then the origin. Under the fitted key 0.5, 0,
    // 0, -0.5 gives a' = 2*0.5 = 1, d' = 1*0.5 = 0.5, b' = -1*-0.5 = 0.5 and e' = 3*-0.5 = -1.5.
    // The origin (100.04, 200) goes to 2*100.04 - 200 + 5 = 5.08, written 5.1, and to 100.04 + 600
    // + 7 = 707.04, written 707.
    const struct {
        const char* what;
        Key key;
        const char* rounding;
        std::string in, out;
    } cases[] = {
        {"CR LF, shift", shift, "1", "0.5\r\n0\r\n0\r\n-0.5\r\n100.25\r\n200.75\r\n",
         "0.5\r\n0\r\n0\r\n-0.5\r\n1100.2\r\n2200.8\r\n"},
        {"LF, no last break", shift, "0", "2\n0\n0\n-2\n100\n200", "2\n0\n0\n-2\n1100\n2200"},
        {"CR alone", shift, "0", "2\r0\r0\r-2\r100\r200\r", "2\r0\r0\r-2\r1100\r2200\r"},
        {"mixed breaks stay mixed", shift, "0", "2\r\n0\n0\r-2\r\n100\n200\r\n",
         "2\r\n0\n0\r-2\r\n1100\n2200\r\n"},
        {"lines after the sixth", shift, "0", "2\n0\n0\n-2\n100\n200\n\n  note: 1 2 3\r\nlast",
         "2\n0\n0\n-2\n1100\n2200\n\n  note: 1 2 3\r\nlast"},
        {"blanks around numbers", shift, "0", "  2.0000000000\t\n0 \n\t0\n-2\n 100.4 \n200.6\t\n",
         "  2.0000000000\t\n0 \n\t0\n-2\n 1100 \n2201\t\n"},
        {"unchanged terms keep their text", identity, "3",
         "5.0000000000e-01\r\n0.0000000000\r\n-0.0\r\n-5.0000000000E-01\r\n"
         "440720.0000000000\r\n3751320.1234567\r\n",
         "5.0000000000e-01\r\n0.0000000000\r\n-0.0\r\n-5.0000000000E-01\r\n"
         "440720\r\n3751320.123\r\n"},
        {"turn", turn30, "2", "2\n0\n0\n-2\n10\n0",
         "1.7320508075688772\n1\n1\n-1.7320508075688772\n8.66\n5"},
        {"fitted key", fitted, "1", "0.5\r\n0\r\n0\r\n-0.5\r\n100.04\r\n200\r\n",
         "1\r\n0.5\r\n0.5\r\n-1.5\r\n5.1\r\n707\r\n"},
    };
    for (const auto& c : cases) {
        KeyMap map(c.key, c.rounding);
        // Linear terms whose value does not change keep their characters, -0.0 and exponents
        // included, while the origin is written anew: even the identity turns 440720.0000000000
        // into 440720. In the first row 1100.25 and 2200.75 both lie halfway at one place and go
        // to the even digit, 1100.2 and 2200.8.
        const RewrittenText result = RewriteWorldFile(c.in, map);
        EXPECT_EQ(result.text, c.out) << c.what;
        EXPECT_TRUE(result.moved.worldFile) << c.what;
        EXPECT_EQ(MovedPhrase(result.moved), "world file");
    }
}

// The new file describes the key after the old one: pixel (col, row) maps to the carried image
// of its old position, within the rounding of the origin.
TEST(WorldFile, DescribesTheComposition) {
    const TransformParameters p = Turn(-123.456, 440000, 3750000, 512345.5, 6123456.25);
    // Two places, so the written origin can be off by up to 0.005. That error is a shift common to
    // the whole raster and does not grow with the pixel number, which is what lets one tolerance
    // serve all corners.
    KeyMap map(p, "2");
    const std::string in = "0.25\n0.01\n-0.02\n-0.25\n440123.375\n3751234.625\n";
    const std::vector<double> w = Numbers(in, '\n');
    const std::vector<double> n = Numbers(RewriteWorldFile(in, map).text, '\n');
    ASSERT_EQ(n.size(), 6u);
    const PlanePoint corners[] = {{0, 0}, {1000, 0}, {0, 1000}, {4000, 3000}};
    for (const PlanePoint& px : corners) {
        const double x = w[0] * px.x + w[2] * px.y + w[4];
        const double y = w[1] * px.x + w[3] * px.y + w[5];
        const PlanePoint carried = AsControlPoint(p, "18", x, y);
        EXPECT_NEAR(n[0] * px.x + n[2] * px.y + n[4], carried.x, 0.005 + 1e-9);
        EXPECT_NEAR(n[1] * px.x + n[3] * px.y + n[5], carried.y, 0.005 + 1e-9);
    }
}

TEST(WorldFile, UnreadableTextsGiveTheReason) {
    const struct {
        std::string in;
        const char* reason;
    } cases[] = {
        {"1\n0\n0\n-1\n100\n",
         "A world file needs six lines, one number on each; this one has 5 lines"},
        {"1\r\n0\r\n0\r\n-1\r\n100",
         "A world file needs six lines, one number on each; this one has 5 lines"},
        {"", "A world file needs six lines, one number on each; this one has 0 lines"},
        {"1", "A world file needs six lines, one number on each; this one has 1 line"},
        {"1\n0\nzero\n-1\n100\n200\n", "Line 3 of the world file is not a number: 'zero'"},
        {"1\n0\n0\n-1\n100\n\n200\n", "Line 6 of the world file is not a number: ''"},
        {"1\n0\n0\n-1\n100 200\n200\n", "Line 5 of the world file is not a number: '100 200'"},
        {"1,5\n0\n0\n-1\n100\n200\n", "Line 1 of the world file is not a number: '1,5'"},
        {"\xEF\xBB\xBF"
         "1\n0\n0\n-1\n100\n200\n",
         "Line 1 of the world file is not a number: '\xEF\xBB\xBF"
         "1'"},
        {"1\n0\n0\n-1\n100\nnan\n", "Line 6 of the world file is not a number: 'nan'"},
    };
    const TransformParameters shift = Shift();
    for (const auto& c : cases) {
        KeyMap map(shift, "0");
        // A rewrite that returns is itself a failure, and the type is checked along with the
        // message: an exception of another kind passes this catch and fails the test.
        try {
            RewriteWorldFile(c.in, map);
            ADD_FAILURE() << "no failure for " << c.in;
        } catch (const UnreadableFile& e) {
            EXPECT_STREQ(e.what(), c.reason);
        }
    }
}

namespace {

// A file as GDAL writes one for a raster with a geotransform.
const std::string kGeoTransformAux =
    "<PAMDataset>\n"
    "  <SRS dataAxisToSRSAxisMapping=\"1,2\">LOCAL_CS[\"survey\"]</SRS>\n"
    "  <GeoTransform>  1.0000000000000000e+02,  5.0000000000000000e-01,  0.0000000000000000e+00,"
    "  2.0000000000000000e+02,  0.0000000000000000e+00, -5.0000000000000000e-01</GeoTransform>\n"
    "  <Metadata>\n"
    "    <MDI key=\"AREA_OR_POINT\">Area</MDI>\n"
    "  </Metadata>\n"
    "</PAMDataset>\n";

}  // namespace

TEST(AuxXml, RewritesGeoTransformAndGcps) {
    const TransformParameters shift = Shift();
    // X' = 2X - Y + 5, Y' = X + 3Y + 7: every term of the linear part differs.
    const AffineKey fitted{2, -1, 5, 1, 3, 7};
    // The sheared row in numbers: a = 0.5, b = 0.125, d = -0.0625, e = -0.5 give a' = 1 + 0.0625 =
    // 1.0625, b' = 0.25 + 0.5 = 0.75, d' = 0.5 - 0.1875 = 0.3125 and e' = 0.125 - 1.5 = -1.375.
    // The origin (100, 200) goes to (5, 707).
    const struct {
        const char* what;
        Key key;
        std::string in, out;
        const char* phrase;
    } cases[] = {
        {"geotransform", shift, kGeoTransformAux,
         "<PAMDataset>\n"
         "  <SRS dataAxisToSRSAxisMapping=\"1,2\">LOCAL_CS[\"survey\"]</SRS>\n"
         "  <GeoTransform>  1100,  5.0000000000000000e-01,  0.0000000000000000e+00,"
         "  2200,  0.0000000000000000e+00, -5.0000000000000000e-01</GeoTransform>\n"
         "  <Metadata>\n"
         "    <MDI key=\"AREA_OR_POINT\">Area</MDI>\n"
         "  </Metadata>\n"
         "</PAMDataset>\n",
         "geotransform"},
        // A sheared raster, no term of it 0: the key's linear part times the raster's,
        // a' = 2a - d, b' = 2b - e, d' = a + 3d, e' = b + 3e, each term exact.
        {"sheared geotransform under a fitted key", fitted,
         "<PAMDataset>\n  <GeoTransform>  1.0000000000000000e+02,  5.0000000000000000e-01,"
         "  1.2500000000000000e-01,  2.0000000000000000e+02, -6.2500000000000000e-02,"
         " -5.0000000000000000e-01</GeoTransform>\n</PAMDataset>\n",
         "<PAMDataset>\n  <GeoTransform>  5,  1.0625,  0.75,  707, 0.3125, -1.375</GeoTransform>\n"
         "</PAMDataset>\n",
         "geotransform"},
        {"GCP list, attributes in any order and quoting", shift,
         "<PAMDataset>\r\n<GCPList Projection=\"\">\r\n"
         "  <GCP Id=\"1\" Info=\"X=5\" Pixel=\"0.5\" Line=\"0.5\" X=\"1.504000000000E+02\" "
         "Y=\"2.506E+02\" Z=\"7\"/>\r\n"
         "  <GCP Y='10.06' Z='0' X='20.04' Id='P 2' Pixel='9' Line='9' />\r\n"
         "  <GCP\n Id = \"3\" X = \" 1 \" Y=\"2\"></GCP>\r\n"
         "</GCPList>\r\n</PAMDataset>",
         "<PAMDataset>\r\n<GCPList Projection=\"\">\r\n"
         "  <GCP Id=\"1\" Info=\"X=5\" Pixel=\"0.5\" Line=\"0.5\" X=\"1150.4\" "
         "Y=\"2250.6\" Z=\"7\"/>\r\n"
         "  <GCP Y='2010.1' Z='0' X='1020' Id='P 2' Pixel='9' Line='9' />\r\n"
         "  <GCP\n Id = \"3\" X = \" 1001 \" Y=\"2002\"></GCP>\r\n"
         "</GCPList>\r\n</PAMDataset>",
         "3 GCPs"},
        {"both, and what only looks like them", shift,
         "<PAMDataset><!-- <GeoTransform>x</GeoTransform> <GCP X=\"a\"/> -->"
         "<GeoTransform>0,1,0,0,0,-1</GeoTransform>"
         "<Metadata><MDI key=\"note\"><![CDATA[<GCP X=\"q\" Y=\"r\"/>]]></MDI></Metadata>"
         "<GCPList><GCP Id=\"\" Pixel=\"1\" Line=\"1\" X=\"1\" Y=\"1\"/></GCPList></PAMDataset>",
         "<PAMDataset><!-- <GeoTransform>x</GeoTransform> <GCP X=\"a\"/> -->"
         "<GeoTransform>1000,1,0,2000,0,-1</GeoTransform>"
         "<Metadata><MDI key=\"note\"><![CDATA[<GCP X=\"q\" Y=\"r\"/>]]></MDI></Metadata>"
         "<GCPList><GCP Id=\"\" Pixel=\"1\" Line=\"1\" X=\"1001\" "
         "Y=\"2001\"/></GCPList></PAMDataset>",
         "geotransform and 1 GCP"},
        {"an empty GCP list", shift, "<PAMDataset><GCPList Projection=\"\"/></PAMDataset>",
         "<PAMDataset><GCPList Projection=\"\"/></PAMDataset>", "0 GCPs"},
        {"a '>' inside attribute values, of a GCP and of the tags around", shift,
         "<PAMDataset><GeoTransform Note=\"a>b\">0,1,0,0,0,-1</GeoTransform>"
         "<Metadata><MDI key='x/>y'>v</MDI></Metadata><GCPList Projection=\"p>q\">"
         "<GCP Id=\"a>b\" Pixel=\"0\" Line=\"0\" X=\"1\" Y=\"2\"/></GCPList></PAMDataset>",
         "<PAMDataset><GeoTransform Note=\"a>b\">1000,1,0,2000,0,-1</GeoTransform>"
         "<Metadata><MDI key='x/>y'>v</MDI></Metadata><GCPList Projection=\"p>q\">"
         "<GCP Id=\"a>b\" Pixel=\"0\" Line=\"0\" X=\"1001\" Y=\"2002\"/></GCPList></PAMDataset>",
         "geotransform and 1 GCP"},
        {"a '/>' inside the value of a <GeoTransform>'s attribute does not empty it", shift,
         "<GeoTransform a='/>'>5,1,0,5,0,-1</GeoTransform>",
         "<GeoTransform a='/>'>1005,1,0,2005,0,-1</GeoTransform>", "geotransform"},
    };
    for (const auto& c : cases) {
        KeyMap map(c.key, "1");
        // Only the numbers are replaced: quotes, blanks inside them, line breaks and other
        // attributes stay, so Info="X=5" is not taken for an X. Text in comments and CDATA is
        // passed over even when it looks like a tag, and a '>' inside a quoted value does not end
        // its tag.
        const RewrittenText result = RewriteAuxXml(c.in, map);
        EXPECT_EQ(result.text, c.out) << c.what;
        // An empty GCP list still counts as found, so it reads "0 GCPs" instead of failing as a
        // file that holds neither element.
        EXPECT_EQ(MovedPhrase(result.moved), c.phrase) << c.what;
    }
}

TEST(AuxXml, GeoTransformIsTheComposition) {
    const TransformParameters p = Turn(71.25, 100, 200, 5000, 7000);
    KeyMap map(p, "3");
    const std::string out = RewriteAuxXml(kGeoTransformAux, map).text;
    const std::size_t open = out.find("<GeoTransform>") + 14;
    const std::vector<double> g =
        Numbers(out.substr(open, out.find("</GeoTransform>") - open), ',');
    ASSERT_EQ(g.size(), 6u);
    const LinearPart L = map.Linear();
    // The raster in kGeoTransformAux has no shear, so with b = d = 0 each new term is a single
    // product: a and d of the key times the column step, b and e times the row step.
    const double a = 0.5, e = -0.5;
    EXPECT_NEAR(g[1], static_cast<double>(L.a * a), 1e-12 * std::fabs(a));
    EXPECT_NEAR(g[2], static_cast<double>(L.b * e), 1e-12 * std::fabs(a));
    EXPECT_NEAR(g[4], static_cast<double>(L.d * a), 1e-12 * std::fabs(a));
    EXPECT_NEAR(g[5], static_cast<double>(L.e * e), 1e-12 * std::fabs(a));
    const PlanePoint corner = AsControlPoint(p, "3", 100, 200);
    // Exact, because both sides round to the same 3 places and the written text reads back as the
    // same double.
    EXPECT_EQ(g[0], corner.x);
    EXPECT_EQ(g[3], corner.y);
}

// GDAL's order c, a, b, f, d, e against a key whose terms all differ: X' = 2X - Y + 5,
// Y' = X + 3Y + 7.
TEST(AuxXml, GeoTransformUnderAFittedKey) {
    // The raster's a = 0.5 and e = -0.5 give 2*0.5 = 1, -1*-0.5 = 0.5, 1*0.5 = 0.5 and 3*-0.5 =
    // -1.5. The second and third of these come out equal here; the sheared row of the test above
    // is the one that tells them apart.
    KeyMap map(AffineKey{2, -1, 5, 1, 3, 7}, "1");
    const std::string out = RewriteAuxXml(kGeoTransformAux, map).text;
    EXPECT_NE(out.find("<GeoTransform>  5,  1,  0.5,  707,  0.5, -1.5</GeoTransform>"),
              std::string::npos)
        << out;
}

TEST(AuxXml, UnreadableTextsGiveTheReason) {
    // The quoted text stops at the next '<'. Six good numbers followed by <x/>, or by the end of
    // the file, are refused because </GeoTransform> does not come right after them. An element
    // inside a comment does not count as present, and GCPs are numbered from 1 in the messages. A
    // tag or comment that never closes stops the rewrite.
    const struct {
        std::string in;
        const char* reason;
    } cases[] = {
        {"<PAMDataset><Metadata/></PAMDataset>",
         "The file holds neither a <GeoTransform> nor a <GCPList>"},
        {"", "The file holds neither a <GeoTransform> nor a <GCPList>"},
        {"<PAMDataset><!-- <GeoTransform>0,1,0,0,0,-1</GeoTransform> --></PAMDataset>",
         "The file holds neither a <GeoTransform> nor a <GCPList>"},
        {"<GeoTransform>0, 1, 0, 0, 0</GeoTransform>",
         "The <GeoTransform> does not hold six numbers separated by commas: '0, 1, 0, 0, 0'"},
        {"<GeoTransform>0,1,0,0,0,-1,7</GeoTransform>",
         "The <GeoTransform> does not hold six numbers separated by commas: '0,1,0,0,0,-1,7'"},
        {"<GeoTransform>0,1,zero,0,0,-1</GeoTransform>",
         "The <GeoTransform> does not hold six numbers separated by commas: '0,1,zero,0,0,-1'"},
        {"<GeoTransform>0,1,0,,0,-1</GeoTransform>",
         "The <GeoTransform> does not hold six numbers separated by commas: '0,1,0,,0,-1'"},
        {"<GeoTransform>0 1 0 0 0 -1</GeoTransform>",
         "The <GeoTransform> does not hold six numbers separated by commas: '0 1 0 0 0 -1'"},
        {"<GeoTransform></GeoTransform>",
         "The <GeoTransform> does not hold six numbers separated by commas: ''"},
        {"<GeoTransform/>", "The <GeoTransform> is empty"},
        {"<GeoTransform>0,1,0,0,0,-1",
         "The <GeoTransform> does not hold six numbers separated by commas: '0,1,0,0,0,-1'"},
        {"<GeoTransform>0,1,0,0,0,-1<x/></GeoTransform>",
         "The <GeoTransform> does not hold six numbers separated by commas: '0,1,0,0,0,-1'"},
        {"<GCPList><GCP Id=\"1\" Pixel=\"0\" Line=\"0\" X=\"1\"/></GCPList>", "GCP 1 has no Y"},
        {"<GCPList><GCP X=\"1\" Y=\"1\"/><GCP Y=\"1\"/></GCPList>", "GCP 2 has no X"},
        {"<GCPList><GCP X=\"1\" Y=\"north\"/></GCPList>",
         "The Y of GCP 1 is not a number: 'north'"},
        {"<GCPList><GCP X=1 Y=\"1\"/></GCPList>", "The attributes of GCP 1 cannot be read"},
        {"<GCPList><GCP X=\"1\" Y=\"1\"", "The tag of GCP 1 is not closed"},
        {"<GCPList Projection=\"a>", "A tag is not closed"},
        {"<PAMDataset><!-- <GeoTransform>", "A comment is not closed"},
    };
    const TransformParameters shift = Shift();
    for (const auto& c : cases) {
        KeyMap map(shift, "0");
        try {
            RewriteAuxXml(c.in, map);
            ADD_FAILURE() << "no failure for " << c.in;
        } catch (const UnreadableFile& e) {
            EXPECT_STREQ(e.what(), c.reason);
        }
    }
}

TEST(FileKinds, ByName) {
    // Case does not matter. The last ending decides for world files, .aux.xml and GeoTIFF, so
    // a.tfw.txt is Other, while ".tab" counts further inside the name: a.tab.bak and x.tabula are
    // tables. Those endings go before the table rule, or a.tab.tif and a.tab.aux.xml would be
    // tables too. The dot is needed, so a bare "tfw" is Other.
    const struct {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"a.tfw", FileKind::WorldFile},
        {"B.JGW", FileKind::WorldFile},
        {"c.tiff.TiffW", FileKind::WorldFile},
        {"d.wld", FileKind::WorldFile},
        {"e.tifw", FileKind::WorldFile},
        {"f.jpgw", FileKind::WorldFile},
        {"g.jpegw", FileKind::WorldFile},
        {"h.pgw", FileKind::WorldFile},
        {"i.pngw", FileKind::WorldFile},
        {"j.gfw", FileKind::WorldFile},
        {"k.gifw", FileKind::WorldFile},
        {"l.bpw", FileKind::WorldFile},
        {"m.bmpw", FileKind::WorldFile},
        {"plan.j2w", FileKind::WorldFile},
        {"x/.tfw", FileKind::WorldFile},
        {"scan.png.aux.xml", FileKind::AuxXml},
        {"SCAN.TIF.AUX.XML", FileKind::AuxXml},
        {"a.tab.aux.xml", FileKind::AuxXml},
        {"scan.tif", FileKind::GeoTiff},
        {"SCAN.TIFF", FileKind::GeoTiff},
        {"a.tab.tif", FileKind::GeoTiff},
        {"a.TAB", FileKind::RasterTable},
        {"a.tab.bak", FileKind::RasterTable},
        {"x.tabula", FileKind::RasterTable},
        {"a.xml", FileKind::Other},
        {"a.aux", FileKind::Other},
        {"a.tifx", FileKind::Other},
        {"a.png", FileKind::Other},
        {"a.txt", FileKind::Other},
        {"tfw", FileKind::Other},
        {"a_tfw", FileKind::Other},
        {"a.tfw.txt", FileKind::Other},
        {"a.auxxml", FileKind::Other},
        {"", FileKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindOfPath(c.path), c.kind) << c.path;
}

// The rule the run, the preview and --plot share: what the look at a path found, then the name.
TEST(FileKinds, WhichPathsARunTakesAndWhyItSkipsTheRest) {
    // Left as made, folder is not a regular file. The rows hold references to these two stamps, so
    // both must outlive the table.
    FileStamp file, folder;
    file.regular = true;
    // The rows fix which reason wins. An error from the look goes before the stamp, so gone.tab is
    // Missing though its stamp says regular. The stamp goes before the name, so dir.txt is
    // NotRegular and not OtherKind. A leftover's name goes before its kind, which would take it
    // for a table.
    const struct {
        const char* path;
        SystemError looked;
        const FileStamp& stamp;
        SkipReason why;
    } cases[] = {
        {"/d/a.tab", 0, file, SkipReason::None},
        {"/d/a.TFW", 0, file, SkipReason::None},
        {"/d/sheet.tab.aux.xml", 0, file, SkipReason::None},
        {"/d/plan.txt", 0, file, SkipReason::OtherKind},
        {"/d/a.png", 0, file, SkipReason::OtherKind},
        {"/d/scan.tif", 0, file, SkipReason::None},
        {"/d/scan.TIFF", 0, file, SkipReason::None},
        {"/d/gone.tab", ENOENT, file, SkipReason::Missing},
        {"/d/dir.tab", 0, folder, SkipReason::NotRegular},
        {"/d/dir.txt", 0, folder, SkipReason::NotRegular},
        {"/d/.a.tab.tabtransform-Ab12Cd", 0, file, SkipReason::Leftover},
        // Named as a table ("...tabtransform-"), whatever it was to replace: a leftover.
        {"/d/.a.tfw.tabtransform-Ab12Cd", 0, file, SkipReason::Leftover},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkipReasonOf(c.path, c.looked, c.stamp), c.why) << c.path;

    const std::pair<SkipReason, const char*> words[] = {
        {SkipReason::Missing, "not an existing file"},
        {SkipReason::NotRegular, "not a regular file"},
        {SkipReason::Leftover, "temporary file of an interrupted rewrite"},
        {SkipReason::OtherKind, "not named as a raster table, world file, .aux.xml or GeoTIFF"},
        {SkipReason::None, ""},
    };
    for (const auto& [why, text] : words)
        EXPECT_STREQ(SkipReasonText(why), text);
}

TEST(FileKinds, WhatWasMovedInWords) {
    // gcpList says that a list was there, gcps how many points it held. With nothing set the
    // phrase falls to control points, so a table without any reads "0 control points". One
    // geotransform goes without a number, two are counted.
    const struct {
        MovedItems moved;
        const char* phrase;
    } cases[] = {
        {{.controlPoints = 4}, "4 control points"},
        {{.controlPoints = 1}, "1 control point"},
        {{.controlPoints = 0}, "0 control points"},
        {{.worldFile = true}, "world file"},
        {{.geoTransforms = 1, .gcps = 12, .gcpList = true}, "geotransform and 12 GCPs"},
        {{.geoTransforms = 1}, "geotransform"},
        {{.geoTransforms = 2}, "2 geotransforms"},
        {{.gcps = 1, .gcpList = true}, "1 GCP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MovedPhrase(c.moved), c.phrase);
}

// A fitted key carries a point as it carries a control point of a line, and its linear part is
// the key's own.
TEST(PlaneMap, FittedKeyCarriesLikeItsLines) {
    // The terms are a, b, c, d, e, f of X' = aX + bY + c, Y' = dX + eY + f, written as long double
    // literals so that they are not first rounded to double.
    const tabtransform::AffineKey key{0.99991L, 0.0173L,  6512345.25L,
                                      -0.0171L, 1.00012L, 7412345.75L};
    const tabtransform::Key either{key};
    for (const char* rounding : {"0", "2", "5"}) {
        tabtransform::KeyMap map(either, rounding);
        for (const auto& [x, y] : {std::pair{150.25, 250.75}, {-3.5e4, 7.25e3}}) {
            std::string line;
            tabtransform::RoundingText text(rounding);
            tabtransform::AppendRewrittenTabLine(
                line,
                "  (" + tabtransform::ExactText(x) + "," + tabtransform::ExactText(y) + ") (0,0)",
                text, either);
            const tabtransform::PlanePoint carried = map.Carry({x, y});
            EXPECT_EQ(line, "  (" + tabtransform::CoordinateText(carried.x) + "," +
                                tabtransform::CoordinateText(carried.y) + ") (0,0)");
        }
        const tabtransform::LinearPart linear = map.Linear();
        // Exact, unlike the terms of a turn, which come from an angle: the fitted key's terms must
        // be passed on unchanged.
        EXPECT_EQ(linear.a, key.a);
        EXPECT_EQ(linear.b, key.b);
        EXPECT_EQ(linear.d, key.d);
        EXPECT_EQ(linear.e, key.e);
    }
}

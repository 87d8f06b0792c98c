#include "formats/tab_line.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "shift_fixture.h"

using namespace tabtransform;

namespace {

struct LineCase {
    bool identity;
    const char* rounding;
    std::string in;
    std::string out;
};

std::string Rewrite(const std::string& line, const char* rounding, const TransformParameters& p) {
    return RewriteTabLine(line, rounding, p);
}

}  // namespace

TEST(RewriteTabLine, LineShapes) {
    const LineCase cases[] = {
        {false, "1", "  (150.25,250.75) (0,0) P1", "  (1150.2,2250.8) (0,0) P1"},
        {true, "2", "  (7519.5,1522.3) (0,0) P1", "  (7519.5,1522.3) (0,0) P1"},
        {true, "0", "  (7519.5,1522.3) (0,0) P1", "  (7519,1522) (0,0) P1"},
        {true, "1", "xx  (1,2) (0,0)", "  (1,2) (0,0)"},
        {true, "1", "    (1,2) (0,0)", "  (1,2) (0,0)"},
        {true, "1", "\t(1,2) (0,0)", "\t(1,2) (0,0)"},
        {true, "1", "  (100,200", "  (100,0) (200"},
        {true, "1", "  (100) (5 6)", "  (0,100) (5 6)"},
        {true, "1", "  (100) (0,0)", "  (1000,0) ("},
        {true, "1", "  (", "  (0,0) ("},
        {true, "x", "", ""},
        {true, "x", "Definition Table", "Definition Table"},
        {true, "1", "  (1,2)", "  (1,2) ("},
        {true, "1", "  (1,2)x", "  (1,2) ("},
        {true, "1", "  (1,2) x(0,0)", "  (1,2) ((0,0)"},
        // Real files put two blanks, or none, between the pairs: the image position stays whole.
        {true, "0", "  (400000,1200000)  (0,4000) Label \"Pt 1\",",
         "  (400000,1200000) (0,4000) Label \"Pt 1\","},
        {true, "0", "  (1,2)(3,4) L", "  (1,2) (3,4) L"},
        {true, "0", "  (1,2) \t (3,4) L", "  (1,2) (3,4) L"},
        {false, "0", "  (150, 250)  (12,12) Label \"\",", "  (1150,2250) (12,12) Label \"\","},
        // A "  (" inside a quoted text opens nothing; one after the quotes still does.
        {false, "0", "  File \"plan  (2).tif\"", "  File \"plan  (2).tif\""},
        {false, "0", "\"a  (b\"  (150,250) (1,1)", "  (1150,2250) (1,1)"},
        {false, "0", "Label \"x  (1,2) (3,4)", "Label \"x  (1,2) (3,4)"},
        // Bytes above 127 in the rest are carried over untouched.
        {false, "0", "  (150,250) (1,1) Label \"\xD2\xEE\xF7\xEA\xE0\"",
         "  (1150,2250) (1,1) Label \"\xD2\xEE\xF7\xEA\xE0\""},
    };
    for (const auto& c : cases) {
        const TransformParameters params = c.identity ? TransformParameters{} : Shift();
        EXPECT_EQ(Rewrite(c.in, c.rounding, params), c.out) << c.in;
    }
}

TEST(RewriteTabLine, WritesWithADotWhateverTheUsersSeparator) {
    for (const char* rounding : {"1", "1.4", "1,4"}) {
        RoundingText comma(rounding, ',');
        std::string out;
        AppendRewrittenTabLine(out, "  (150.25,250.75) (0,0) P1", comma, Shift());
        EXPECT_EQ(out, "  (1150.2,2250.8) (0,0) P1") << rounding;
    }
    // The user's separator shapes only the text a failure quotes.
    RoundingText comma("0", ',');
    std::string out;
    try {
        AppendRewrittenTabLine(out, "  (1.2.3,4) (0,0)", comma, Shift());
        ADD_FAILURE() << "no failure";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'1,2,3' is not a valid floating point value");
    }
}

TEST(RewriteTabLine, RotatesAboutTheStation) {
    TransformParameters p;
    p.conditional.station.x = 100;
    p.conditional.station.y = 200;
    p.rotation = 90;
    EXPECT_EQ(Rewrite("  (150,250) (0,0)", "3", p), "  (50,250) (0,0)");
}

TEST(RewriteTabLine, Failures) {
    const struct {
        const char* line;
        const char* rounding;
        const char* message;
    } cases[] = {
        // Decimal commas make the second text hold two separators.
        {"  (150,25,250,75) (0,0)", "0", "'25.250.75' is not a valid floating point value"},
        // The second coordinate is read first.
        {"  (1.2.3,4.5.6) (0,0)", "0", "'4.5.6' is not a valid floating point value"},
        {"  (1,2) (0,0)", "abc", "'abc' is not a valid floating point value"},
        {"  (1,2) (0,0)", "-1", "Invalid floating point operation"},
        {"  (1,2) (0,0)", "19", "Invalid floating point operation"},
        {"  (1,2) (0,0)", "1e19", "Invalid floating point operation"},
    };
    for (const auto& c : cases) {
        try {
            Rewrite(c.line, c.rounding, TransformParameters{});
            ADD_FAILURE() << c.line << " did not fail";
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.line;
        }
    }
    // A line without a control point never reads the rounding text.
    EXPECT_EQ(Rewrite("!table", "abc", TransformParameters{}), "!table");
}

TEST(RewriteTabLine, WhatItWritesReadsBackAsItself) {
    // Values below 0.0001 are written in exponent form; a second run, even without a shift, must
    // leave them as they are (read without the exponent, 3E-5 would become 35).
    for (const char* rounding : {"5", "0"}) {
        std::string line = "  (0.00003,-0.00002) (0,0) Label \"a\",";
        const std::string expected = std::string(rounding) == "5"
                                         ? "  (3E-5,-2E-5) (0,0) Label \"a\","
                                         : "  (0,0) (0,0) Label \"a\",";
        for (int run = 1; run <= 3; ++run) {
            line = Rewrite(line, rounding, TransformParameters{});
            EXPECT_EQ(line, expected) << "run " << run << ", rounding " << rounding;
        }
    }
    // Large values too, shifted and back.
    TransformParameters there = Shift();
    std::string line = "  (1.5E17,-2.5E16) (0,0)";
    EXPECT_EQ(Rewrite(line, "0", TransformParameters{}), line);
    std::swap(there.conditional.station.x, there.reduced.station.x);
    std::swap(there.conditional.station.y, there.reduced.station.y);
    EXPECT_EQ(Rewrite(Rewrite(line, "0", Shift()), "0", there), line);
}

TEST(RewriteTabLine, ReportsWhetherTheLineHeldAControlPoint) {
    std::string out = "x";
    RoundingText rounding("0");
    MapPoint carried{-1, -1, -1};
    EXPECT_TRUE(
        AppendRewrittenTabLine(out, "  (1,2) (3,4)", rounding, TransformParameters{}, &carried));
    EXPECT_EQ(carried, (MapPoint{1, 2, 0}));
    EXPECT_FALSE(
        AppendRewrittenTabLine(out, "(1,2) (3,4)", rounding, TransformParameters{}, &carried));
    EXPECT_EQ(out, "x  (1,2) (3,4)(1,2) (3,4)");
}

// Either kind of key: the two-point parameters held in a Key give the very bytes they give
// alone; a fitted key carries the pair and keeps the rest of the line.
TEST(RewriteTabLine, TakesEitherKindOfKey) {
    TransformParameters params;
    params.conditional.station = {1000, 2000, 0};
    params.reduced.station = {7500000.5, 500000.25, 0};
    params.rotation = 12.345678901234;
    const char* lines[] = {"  (1234.5,2345.25) (0,0) Label \"a\"", "  (1,2)  (3,4) L",
                           "  (-0.0049,1e5) (0,0)", "!table", "  (100) (0,0)"};
    for (const char* rounding : {"0", "2", "5"}) {
        for (const char* line : lines) {
            RoundingText a(rounding), b(rounding);
            std::string viaParams, viaKey;
            AppendRewrittenTabLine(viaParams, line, a, params);
            AppendRewrittenTabLine(viaKey, line, b, Key{params});
            EXPECT_EQ(viaKey, viaParams) << line;
        }
    }
    RoundingText rounding("0");
    std::string out;
    EXPECT_TRUE(AppendRewrittenTabLine(out, "  (150,250) (0,0) A", rounding,
                                       Key{AffineKey{0, -1, 1000, 1, 0, 2000}}));
    EXPECT_EQ(out, "  (750,2150) (0,0) A");
}

/*
 * Exercises the streaming rewriters for tab text and world files, plus the small parsers and the
 * phrase builder around them, without real geodesy. Rewrite feeds a string through read and write
 * callbacks, while FakeMove hands the rewriter a FakeFileMove whose formula is simple enough to
 * work out every expected coordinate by hand. The fake keeps the request strings and the call
 * count, so a test can check what the rewriter asked as well as what it wrote. Set the fake's
 * switches before calling Rewrite, because they are read when the rewriter asks for its file move.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/system_rewrite.h"
#include "formats/tab_line.h"
#include "formats/text_failure.h"
#include "formats/world_file.h"

using namespace tabtransform;

namespace {

// A move that knows no geodesy: an affine map, or a bent one, with a count of its calls.
class FakeFileMove : public FileMove {
  public:
    FakeFileMove(std::string declaration, int* calls, bool bent, double maxError)
        : declaration_(std::move(declaration)), calls_(calls), bent_(bent), maxError_(maxError) {}
    void Carry(std::span<PlanePoint> points) override {
        ++*calls_;
        for (PlanePoint& p : points) {
            // Both old values are copied first because the new y depends on the old x, which the
            // next statement overwrites.
            const double x = p.x, y = p.y;
            p.x = 1000.004 + x - 0.5 * y + (bent_ ? 1e-4 * x * x : 0);
            p.y = -2000 + 0.5 * x + y;
        }
    }
    const std::string& Declaration() const override { return declaration_; }
    ImageSize Image() override { return {400, 300}; }
    double MaxError() const override { return maxError_; }

  private:
    std::string declaration_;
    int* calls_;
    bool bent_;
    double maxError_;
};

class FakeMove : public SystemMove {
  public:
    std::unique_ptr<FileMove> ForFile(const std::string& path, FileKind kind,
                                      std::string_view declared) override {
        // Recorded before the refusal below, so a test can still see what was asked when the
        // request throws.
        asked.push_back(path + "|" + std::string(declared));
        if (refuse)
            throw MoveRefused("no coordinate system: give --from-crs");
        // The file move keeps a pointer to this object's counter, so the FakeMove must outlive it;
        // bent and maxError are copied, and later changes to them reach only file moves made
        // afterwards.
        return std::make_unique<FakeFileMove>(
            kind == FileKind::RasterTable ? "CoordSys New 1" : "WKT", &calls, bent, maxError);
    }
    std::vector<std::string> asked;
    int calls = 0;
    bool refuse = false;
    bool bent = false;
    double maxError = 0.1;
};

struct Rewritten {
    std::string text;
    RewriteStats stats;
    int writes = 0;
};

// Returns text and counts only if the rewriter finishes. When it throws, the partly filled result
// is lost with the stack frame, so failure tests can look only at the exception and at the move.
template <typename Rewriter>
Rewritten Rewrite(Rewriter rewriter, const std::string& in, SystemMove& move, const Key& key,
                  const char* rounding = "2") {
    Rewritten out;
    std::size_t at = 0;
    // Continues from where the last call stopped and returns 0 once the input is used up, which is
    // the end-of-input signal.
    auto read = [&](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, in.size() - at);
        std::copy_n(in.data() + at, n, buffer);
        at += n;
        return n;
    };
    auto write = [&](std::string_view bytes) {
        ++out.writes;
        out.text.append(bytes);
    };
    out.stats = rewriter(read, write, rounding, '.', key, move, "d/a.tab");
    return out;
}

// Only the target station is set; the other station and the rotation keep their defaults, which
// leaves a plain addition of (dx, dy).
TransformParameters Shift(double dx, double dy) {
    TransformParameters p;
    p.reduced.station.x = dx;
    p.reduced.station.y = dy;
    return p;
}

}  // namespace

TEST(CoordSysClause, IsTheLinesFirstWordToTheEnd) {
    // The keyword matches in any case but must be a whole word, so CoordSystem gives an empty
    // clause. Leading blanks are dropped and the clause keeps its own spelling.
    const struct {
        const char* line;
        const char* clause;
    } cases[] = {
        {"  CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0",
         "CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0"},
        {"CoordSys NonEarth Units \"m\"", "CoordSys NonEarth Units \"m\""},
        {"\tcoordsys Earth Projection 1, 104", "coordsys Earth Projection 1, 104"},
        {"  Units \"m\"", ""},
        {"  CoordSystem Earth", ""},
        {"  File \"CoordSys.tif\"", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoordSysClause(c.line), c.clause) << c.line;
}

TEST(AuxXmlSrs, ReadsTheFirstSrsElementWithItsEntities) {
    EXPECT_EQ(AuxXmlSrs("<PAMDataset><SRS dataAxisToSRSAxisMapping=\"1,2\">GEOGCS[&quot;WGS "
                        "84&quot;]</SRS>"),
              "GEOGCS[\"WGS 84\"]");
    // SRSX only shares a prefix with the element name and must be passed over.
    EXPECT_EQ(AuxXmlSrs("<SRSX>no</SRSX><SRS>a&amp;b&lt;&gt;&apos;</SRS>"), "a&b<>'");
    EXPECT_EQ(AuxXmlSrs("<PAMDataset><GeoTransform>0,1,0,0,0,-1</GeoTransform></PAMDataset>"),
              std::nullopt);
    // An element without content counts as absent, not as an empty string.
    EXPECT_EQ(AuxXmlSrs("<SRS/>"), std::nullopt);
}

TEST(TabLineWithPoint, ReplacesThePairAndKeepsTheRest) {
    std::string out;
    RoundingText rounding("1");
    // 7.25 lies exactly between two one-digit results and goes to the even one, 7.2; 8 gets no
    // trailing zero.
    EXPECT_TRUE(AppendTabLineWithPoint(out, "  (1,2) (3,4) L", rounding, {7.25, 8}));
    EXPECT_EQ(out, "  (7.2,8) (3,4) L");
    out.clear();
    EXPECT_FALSE(AppendTabLineWithPoint(out, "  Units \"m\"", rounding, {7.25, 8}));
    EXPECT_EQ(out, "  Units \"m\"");
    // The line's own pair is still read.
    EXPECT_THROW(AppendTabLineWithPoint(out, "  (1.2.3,2) (3,4)", rounding, {0, 0}),
                 ConversionError);
}

TEST(TabTextMoved, KeyFirstThenTheMoveInOneBatchAndTheClauseReplaced) {
    FakeMove move;
    const std::string in =
        "Definition Table\n"
        "  (100,200) (0,0) Label \"Pt 1\",\r\n"
        "  (0,0) (10,0) Label \"Pt 2\"\r"
        "\t CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0\n"
        "  Units \"m\"";
    // The key shifts by (10, 20) first; the move then gives x + 1000.004 - y/2, y - 2000 + x/2.
    const Rewritten out = Rewrite(RewriteTabTextMoved, in, move, Key{Shift(10, 20)});
    // First point: (100,200) becomes (110,220) by the key, then x = 1000.004 + 110 - 110 =
    // 1000.004, written 1000, and y = -2000 + 55 + 220 = -1725. Moving before shifting would give
    // (1010,-1730). The image pairs stay as they were, and every line ends in CR LF whatever
    // ending it had, even the last, which had none.
    EXPECT_EQ(out.text,
              "Definition Table\r\n"
              "  (1000,-1725) (0,0) Label \"Pt 1\",\r\n"
              "  (1000,-1975) (10,0) Label \"Pt 2\"\r\n"
              "\t CoordSys New 1\r\n"
              "  Units \"m\"\r\n");
    EXPECT_EQ(move.calls, 1);
    ASSERT_EQ(move.asked.size(), 1u);
    // The clause stands after the control points in the input, yet it is passed on when the move
    // is requested, without its leading blanks.
    EXPECT_EQ(move.asked[0],
              "d/a.tab|CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0");
    EXPECT_EQ(out.stats.controlPoints, 2u);
    EXPECT_EQ(out.stats.lines, 5u);
}

TEST(TabTextMoved, WithoutAClauseTheMoveIsAskedWithNothingAndRefusalsPassThrough) {
    FakeMove move;
    move.refuse = true;
    EXPECT_THROW(Rewrite(RewriteTabTextMoved, "  (1,2) (0,0)\n", move, Key{}), MoveRefused);
    ASSERT_EQ(move.asked.size(), 1u);
    EXPECT_EQ(move.asked[0], "d/a.tab|");

    // A line that cannot be read is named by its number, before anything is written.
    FakeMove reading;
    // Keeps -1 when Rewrite throws, since the assignment is then never reached; a run that
    // succeeds would store zero or more and fail the last check.
    int writes = -1;
    try {
        const Rewritten out =
            Rewrite(RewriteTabTextMoved, "A\n  (1,2) (0,0)\n  (1,2.3.4) (0,0)\n", reading, Key{});
        writes = out.writes;
    } catch (const TextFailure& failure) {
        EXPECT_EQ(failure.Line(), 3u);
    }
    EXPECT_EQ(writes, -1);
}

TEST(FitMovedTerms, AnAffineMoveIsFittedExactly) {
    FakeMove move;
    const std::unique_ptr<FileMove> file = move.ForFile("a.tfw", FileKind::WorldFile, {});
    // Pixels of 2 map units, no key: x = 2 col + 100, y = -2 row + 500.
    const MovedTerms t = FitMovedTerms({2, 0, 100, 0, -2, 500}, -0.5, Key{}, *file, 6);
    // Putting the pixel terms into the fake's formula gives x = 2 col + row + 850.004 and y = col
    // - 2 row - 1450, so the move adds the cross terms b and d.
    EXPECT_NEAR(t.a, 2, 1e-12);
    EXPECT_NEAR(t.b, 1, 1e-12);
    EXPECT_NEAR(t.d, 1, 1e-12);
    EXPECT_NEAR(t.e, -2, 1e-12);
    EXPECT_NEAR(t.c, 1000.004 + 100 - 250, 1e-6);
    EXPECT_NEAR(t.f, -2000 + 50 + 500, 1e-6);
    EXPECT_LT(t.misfit, 1e-6);
    EXPECT_EQ(t.points, static_cast<std::size_t>(kFitGrid * kFitGrid));
}

TEST(WorldFileMoved, TermsReplacedBlanksKeptAndABentMoveBeyondTheLimitRefused) {
    FakeMove move;
    const std::string in = "2\r\n 0\r\n0\r\n-2 \r\n100\r\n500\r\nrest\r\n";
    const Rewritten out = Rewrite(RewriteWorldFileMoved, in, move, Key{}, "3");
    // The file order is a, d, b, e, c, f, one per line, unlike the order of the terms passed to
    // FitMovedTerms above. Blanks around a number and the text after the sixth line survive.
    EXPECT_EQ(out.text, "2\r\n 1\r\n1\r\n-2 \r\n850.004\r\n-1450\r\nrest\r\n");
    EXPECT_TRUE(out.stats.moved.worldFile);
    EXPECT_EQ(out.stats.moved.fittedPoints, static_cast<std::size_t>(kFitGrid * kFitGrid));

    // A move that bends the image: no affine terms follow it within a tenth of a pixel.
    FakeMove bent;
    bent.bent = true;
    // Along a row x grows by 2 per pixel, so the bend adds 0.0004 col², and over 400 columns no
    // straight line stays closer than about 8 map units, far beyond the limit of 0.1 pixel.
    EXPECT_THROW(Rewrite(RewriteWorldFileMoved, in, bent, Key{}, "3"), MoveRefused);
    bent.maxError = 1e6;
    const Rewritten allowed = Rewrite(RewriteWorldFileMoved, in, bent, Key{}, "3");
    // Raising the limit accepts the fit but does not hide its error, which is still reported.
    EXPECT_GT(allowed.stats.moved.misfit, 0.1);
}

// The examples of world_file.h and moved_items.h that the moves between systems added.
TEST(WorldFileNumbers, WhereEachNumberStands) {
    const auto numbers = ReadWorldFileNumbers("2\n0\n0\n-2\n 10 \n0");
    // The offset counts bytes from the start of the text and skips the leading blank: the fifth
    // line starts at byte 9, its digits at 10. The length leaves out the trailing blank too.
    EXPECT_EQ(numbers[4].offset, 10u);
    EXPECT_EQ(numbers[4].length, 2u);
    EXPECT_EQ(numbers[4].value, 10);
    EXPECT_EQ(numbers[5].offset, 14u);
    EXPECT_EQ(numbers[5].length, 1u);
    EXPECT_EQ(numbers[3].value, -2);
    EXPECT_THROW(ReadWorldFileNumbers("2\n0\n0\n"), UnreadableFile);
}

TEST(MovedPhrase, AFittedSidecarNamesItsPointsAndMisfit) {
    EXPECT_EQ(MovedPhrase({.worldFile = true, .fittedPoints = 441, .misfit = 0.0012}),
              "world file, fitted to 441 points, largest misfit 0.0012 pixels");
    EXPECT_EQ(
        MovedPhrase(
            {.geoTransforms = 1, .gcps = 2, .gcpList = true, .fittedPoints = 441, .misfit = 0.25}),
        "geotransform and 2 GCPs, fitted to 441 points, largest misfit 0.25 pixels");
    // With no fitted points the phrase stops after the item names.
    EXPECT_EQ(MovedPhrase({.worldFile = true}), "world file");
}

/*
 * Checks how lists of named points, each with two pairs of coordinates, are parsed from text,
 * refused with a line number, and written out again. The first two tests run tables of inputs
 * through ReadPoints. The third reads back what WritePoints produced, so it leans on the grammar
 * that the first test fixes. The last one does the round trip through a real file in a temporary
 * folder and checks the messages for paths that cannot be read or written.
 */
#include "run/points_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "temp_dir.h"

using namespace tabtransform;

namespace {

// An expected point, with its fields in the order of a text line so that tables can give it in
// braces; rx and ry are matched with reducedX and reducedY.
struct Row {
    std::string name;
    double x, y, rx, ry;
};

// Doubles are compared exactly, so a parsed number must equal the compiler's value for the
// literal, with no tolerance. The size check is an ASSERT and comes first: it leaves this function
// before a shorter list would be indexed past its end.
void ExpectPoints(const std::vector<CommonPoint>& got, const std::vector<Row>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i + 1));
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].y, want[i].y);
        EXPECT_EQ(got[i].reducedX, want[i].rx);
        EXPECT_EQ(got[i].reducedY, want[i].ry);
    }
}

}  // namespace

// A line with semicolons is split only at them, so "Пункт 7" stays one name; the other lines are
// split at blanks and tabs. A '#' opens a comment only where a field could start: "P#1" is a name,
// while " # x" is cut off. A point without a name gets its place among all points, not among the
// unnamed ones, so " ; 9;10;11;12" in third place becomes "3".
TEST(ReadPoints, Grammar) {
    const struct {
        const char* what;
        std::string text;
        std::vector<Row> points;
    } cases[] = {
        {"blanks",
         "P1 100 200 1100 2200\nP2  150.5   250 1150.5 2250\n",
         {{"P1", 100, 200, 1100, 2200}, {"P2", 150.5, 250, 1150.5, 2250}}},
        {"tabs, no names: numbered",
         "100\t200\t1100\t2200\n\t150\t250\t1150\t2250\t\n",
         {{"1", 100, 200, 1100, 2200}, {"2", 150, 250, 1150, 2250}}},
        {"tabs from a spreadsheet with decimal commas",
         "A\t100,25\t200,5\t1100,25\t2200,5\n",
         {{"A", 100.25, 200.5, 1100.25, 2200.5}}},
        {"blanks with decimal commas", "A 1,5 2,5 3,5 4,5", {{"A", 1.5, 2.5, 3.5, 4.5}}},
        {"semicolons: names with blanks, trailing empty fields",
         "Пункт 7; 100,5; 200; 1100; 2200;\nPt 8 ;1;2;3;4;;\n",
         {{"Пункт 7", 100.5, 200, 1100, 2200}, {"Pt 8", 1, 2, 3, 4}}},
        {"semicolons with an empty name: numbered",
         ";1;2;3;4\nB;5;6;7;8\n ; 9;10;11;12",
         {{"1", 1, 2, 3, 4}, {"B", 5, 6, 7, 8}, {"3", 9, 10, 11, 12}}},
        {"named and unnamed mixed: numbered by place",
         "A 1 2 3 4\n5 6 7 8\n",
         {{"A", 1, 2, 3, 4}, {"2", 5, 6, 7, 8}}},
        {"comments and blank lines",
         "# common points\n\n   \t\nP#1 1 2 3 4  # checked twice\n  # 5 6 7 8 9\nQ;1;2;3;4 # x\n",
         {{"P#1", 1, 2, 3, 4}, {"Q", 1, 2, 3, 4}}},
        {"a comment right after the last ';'",
         "R;1;2;3;4;# checked\nS; 5; 6; 7; 8;#\n",
         {{"R", 1, 2, 3, 4}, {"S", 5, 6, 7, 8}}},
        {"a header of words", "Name X Y X' Y'\nP1 1 2 3 4\n", {{"P1", 1, 2, 3, 4}}},
        {"a header after comments, with semicolons",
         "# from the office\nПункт;X;Y;X';Y'\n1;2;3;4\n",
         {{"1", 1, 2, 3, 4}}},
        {"a one-word title", "Points\n1 2 3 4\n", {{"1", 1, 2, 3, 4}}},
        {"line ends CR LF, CR, and none at the end",
         "A 1 2 3 4\r\nB 5 6 7 8\rC 9 10 11 12",
         {{"A", 1, 2, 3, 4}, {"B", 5, 6, 7, 8}, {"C", 9, 10, 11, 12}}},
        {"a byte order mark", "\xEF\xBB\xBFX 1 2 3 4\n", {{"X", 1, 2, 3, 4}}},
        {"signs, exponents, bare fractions",
         "s +5 -0,5 .25 1.5e3\nt 1E-2 -2. 6543210.987654321 0",
         {{"s", 5, -0.5, 0.25, 1500}, {"t", 0.01, -2, 6543210.987654321, 0}}},
        {"a value below the smallest double is 0", "u 1e-999 -1e-400 0 0", {{"u", 0, -0.0, 0, 0}}},
        {"single-byte names kept as bytes",
         "\xCF\xF3\xED\xEA\xF2-1 1 2 3 4\n",
         {{"\xCF\xF3\xED\xEA\xF2-1", 1, 2, 3, 4}}},
        {"a numeric name", "101 1000 2000 3000 4000", {{"101", 1000, 2000, 3000, 4000}}},
        {"nothing but comments", "# none yet\n\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT_EQ takes 0.0 and -0.0 as equal, so the row with -1e-400 passes here with either
        // sign and needs the signbit check after the loop.
        ExpectPoints(ReadPoints(c.text), c.points);
    }
    // Negative zero keeps its sign.
    EXPECT_TRUE(std::signbit(ReadPoints("u 1e-999 -1e-400 0 0")[0].y));
}

TEST(ReadPoints, EveryErrorNamesItsLine) {
    const struct {
        std::string text;
        std::size_t line;
        const char* message;
    } cases[] = {
        {"A 1 2 3 4\n1 2 3\n", 2, "line 2: expected NAME X Y X' Y' or X Y X' Y', found 3 fields"},
        {"A 1 2 3 4\nB 1 2 3\n", 2, "line 2: expected NAME X Y X' Y', found a name and 3 numbers"},
        {"A 1 2 3 4 5\n", 1, "line 1: expected NAME X Y X' Y' or X Y X' Y', found 6 fields"},
        {"# c\n\nA 1 2 3\n", 3, "line 3: expected NAME X Y X' Y', found a name and 3 numbers"},
        {"A 1 2 3 4\nB;1;2;3;4#5\n", 2, "line 2: '4#5' is not a number (Y')"},
        {"A 1 2 3 4\r\nB 12.5.1 2 3 4\r\n", 2, "line 2: '12.5.1' is not a number (X)"},
        {"A 1 2 3 4\nB 1 2 1,234.5 4\n", 2, "line 2: '1,234.5' is not a number (X')"},
        {"A 1 2 3 4\nB 1 2 3 4m\n", 2, "line 2: '4m' is not a number (Y')"},
        {"A 1 2 3 4\nB 1 2 0x10 4\n", 2, "line 2: '0x10' is not a number (X')"},
        {"A 1 2 3 4\nB 1 2 1e 4\n", 2, "line 2: '1e' is not a number (X')"},
        {"A 1 2 3 4\nB 1 2 inf 4\n", 2, "line 2: 'inf' is not a number (X')"},
        // Thousands written with a blank make an extra field.
        {"A 1 234,5 2 3 4\n", 1, "line 1: expected NAME X Y X' Y' or X Y X' Y', found 6 fields"},
        // Words are a header only on the first line that holds fields.
        {"A 1 2 3 4\nName X Y X' Y'\n", 2, "line 2: 'X' is not a number (X)"},
        {"A;1;;3;4\n", 1, "line 1: the field Y is empty"},
        {"A 1 2 1e999 4\n", 1, "line 1: '1e999' is beyond the range of numbers (X')"},
        {"P1 1 2 3 4\nP2 1 2 3 4\n\nP1 5 6 7 8\n", 4,
         "line 4: the name \"P1\" is already used on line 1"},
        {"2 1 2 3 4\n5 6 7 8\n", 2, "line 2: the name \"2\" is already used on line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ReadPoints(c.text);
            ADD_FAILURE() << "no error";
        } catch (const PointsFileError& e) {
            EXPECT_EQ(e.Line(), c.line);
            // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(WritePoints, ReadsBackTheSamePoints) {
    // 1.0 / 3 has no finite decimal form, so enough digits must be written to give the same double
    // again. The empty name cannot come back as such: it returns as the point's place, "3".
    const std::vector<CommonPoint> simple = {
        {"P1", 100, 200.5, 1100, 2200},
        {"\xCF\xF3\xED\xEA\xF2", 0.1, -0.0, 6543210.987654321, 1e-300},
        {"", 1.0 / 3, -2.0 / 3, 7.4e6 + 0.1, 1e22},
    };
    EXPECT_EQ(WritePoints({simple.data(), 1}), "# NAME X Y X' Y'\nP1\t100\t200.5\t1100\t2200\n");
    // One name with a blank switches the whole text to semicolons, including the line of "B",
    // which could have used tabs.
    const std::vector<CommonPoint> spaced = {{"Пункт 7", 1, 2, 3, 4}, {"B", 5, 6, 7, 8}};
    EXPECT_EQ(WritePoints(spaced), "# NAME X Y X' Y'\nПункт 7; 1; 2; 3; 4\nB; 5; 6; 7; 8\n");

    for (const auto* points : {&simple, &spaced}) {
        const auto back = ReadPoints(WritePoints(*points));
        ASSERT_EQ(back.size(), points->size());
        for (std::size_t i = 0; i < back.size(); ++i) {
            const CommonPoint& p = (*points)[i];
            EXPECT_EQ(back[i].name, p.name.empty() ? std::to_string(i + 1) : p.name);
            const double got[] = {back[i].x, back[i].y, back[i].reducedX, back[i].reducedY};
            const double want[] = {p.x, p.y, p.reducedX, p.reducedY};
            EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << i;  // sign of zero too
        }
    }

    // Reading would change or split each of these names: ';' and line breaks end a field or a
    // line, a '#' at the start or after a blank opens a comment, and outer blanks and tabs are
    // trimmed. The writer refuses them instead.
    for (const char* name : {"a;b", "a\nb", "a\rb", "#1", " a", "a\t", "a #1"}) {
        const std::vector<CommonPoint> bad = {{name, 1, 2, 3, 4}};
        try {
            WritePoints(bad);
            ADD_FAILURE() << name;
        } catch (const PointsFileError& e) {
            EXPECT_EQ(e.Line(), 0u);
            EXPECT_EQ(e.what(),
                      "the name \"" + std::string(name) + "\" cannot be written to a points file");
        }
    }
}

TEST(PointsFile, ReadsAndWritesFiles) {
    TempDir dir;
    const std::string path = (dir.Path() / "points.txt").string();
    const std::vector<CommonPoint> points = {{"A", 1, 2, 3, 4}, {"B", 5, 6, 7, 8.5}};
    WritePointsFile(path, points);
    ExpectPoints(ReadPointsFile(path), {{"A", 1, 2, 3, 4}, {"B", 5, 6, 7, 8.5}});

    const std::string missing = (dir.Path() / "none.txt").string();
    try {
        ReadPointsFile(missing);
        ADD_FAILURE();
    } catch (const PointsFileError& e) {
        EXPECT_EQ(e.what(), "cannot read \"" + missing + "\": No such file or directory");
    }
    // A folder can be opened but not read; as root too.
    try {
        ReadPointsFile(dir.Path().string());
        ADD_FAILURE();
    } catch (const PointsFileError& e) {
        EXPECT_EQ(e.what(), "cannot read \"" + dir.Path().string() + "\": Is a directory");
    }
    try {
        WritePointsFile(dir.Path().string(), points);
        ADD_FAILURE();
    } catch (const PointsFileError& e) {
        EXPECT_EQ(e.what(), "cannot write \"" + dir.Path().string() + "\": Is a directory");
    }
}

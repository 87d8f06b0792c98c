/*
 * Drives the form for fitting a key to common points without any window: cells are set or rows
 * pasted, and State() is read back. After each change the state holds either a fit with its
 * coefficients, residuals and summary, or a problem text that names what stands in the way. The
 * tests go through the models, the order of problems, pasting, points files and the two languages.
 * Two points turned by 90 degrees serve throughout, because their key can be checked by hand.
 */
#include "form/fit_form.h"

#include <gtest/gtest.h>

#include <string>

#include "common_points_fixture.h"
#include "run/points_files.h"
#include "temp_dir.h"

using namespace tabtransform;

namespace {

// Its sixth row, point 106, is the outlier that the tests below expect at the head of the
// residuals.
const char* const kEight = kEightCommonPoints;

}  // namespace

TEST(FitForm, TheStateAsText) {
    FitForm form('.');
    // An empty table has no fit, so the text consists of the problem alone.
    EXPECT_EQ(FitStateText(form.State()), form.State().problem);
    form.PasteRows(0, "A\t0\t0\t1000\t2000\nB\t100\t0\t1000\t2100\n");
    // By hand for B (100, 0): X′ = -0 + 1000 = 1000 and Y′ = 100 + 2000 = 2100, just as pasted, so
    // both residuals are zero.
    EXPECT_EQ(FitStateText(form.State()),
              "X′ = 0·X + -1·Y + 1000\r\nY′ = 1·X + 0·Y + 2000\r\nПоворот: 90 (90° 0′ 0″)\r\n"
              "СКО: 0\r\nσ₀: 0\r\n\r\nИмя\tdX′\tdY′\tДлина\r\nA\t0\t0\t0\r\nB\t0\t0\t0\r\n");
    form.PasteRows(0, kEight);
    // The largest residual first, marked.
    const std::string text = FitStateText(form.State());
    // The last caption of the header ends its line, so the first row of residuals starts right
    // after this match.
    const std::size_t table = text.find("Длина\r\n");
    ASSERT_NE(table, std::string::npos) << text;
    const std::size_t line = table + std::string("Длина\r\n").size();
    const std::string first = text.substr(line, text.find("\r\n", line) - line);
    EXPECT_TRUE(first.starts_with("106\t")) << first;
    EXPECT_TRUE(first.ends_with("\t> 3σ₀")) << first;
}

TEST(FitForm, KeyAndResidualsFollowEveryChange) {
    FitForm form('.');
    EXPECT_FALSE(form.State().fit);
    EXPECT_EQ(form.State().problem, "Для модели «жёсткая» нужно не меньше 2 общих точек, задано 0");

    form.PasteRows(0, "A\t0\t0\t1000\t2000\r\nB\t100\t0\t1000\t2100\r\n");
    ASSERT_TRUE(form.State().fit) << form.State().problem;
    // The order is by rows of the key: the factors of X and Y and the shift for X′, then the same
    // three for Y′.
    EXPECT_EQ(form.State().coefficients,
              (std::array<std::string, 6>{"0", "-1", "1000", "1", "0", "2000"}));
    EXPECT_EQ(form.State().rotation, "90");
    EXPECT_EQ(form.State().rotationDms, "90° 0′ 0″");
    // A rigid key has no scale of its own, so the field stays empty instead of showing 1.
    EXPECT_EQ(form.State().scale, "");
    EXPECT_EQ(form.State().rms, "0");
    EXPECT_EQ(form.State().summary, "по общим точкам: жёсткая, N = 2, СКО = 0");

    // A typo names its cell; the key is gone until it is mended.
    form.SetCell(1, FitColumn::ReducedY, "21x0");
    EXPECT_FALSE(form.State().fit);
    EXPECT_EQ(form.State().problem, "Строка 2, Y′: «21x0» — не число");
    form.SetCell(1, FitColumn::ReducedY, "2100");
    EXPECT_TRUE(form.State().fit);

    // The model: similarity adds the scale; affine needs a third point.
    form.SetModel(FitModel::Similarity);
    // Both pairs of points lie 100 apart, which makes the scale 1.
    EXPECT_EQ(form.State().scale, "1");
    EXPECT_EQ(form.State().sigma0, "");  // two points fix a similarity exactly
    form.SetModel(FitModel::Affine);
    EXPECT_EQ(form.State().problem,
              "Для модели «аффинная» нужно не меньше 3 общих точек, задано 2");
    // Setting a cell in the row after the last one adds that row. Once begun, it counts: its first
    // empty coordinate is reported, though the empty name is not.
    form.SetCell(2, FitColumn::X, "50");
    EXPECT_EQ(form.State().problem, "Строка 3: не заполнено Y");
    form.SetCell(2, FitColumn::Y, "0");
    form.SetCell(2, FitColumn::ReducedX, "1000");
    form.SetCell(2, FitColumn::ReducedY, "2050");
    // The points (0, 0), (100, 0) and (50, 0) all have Y = 0, so three points are enough in number
    // but cannot fix an affine key.
    EXPECT_EQ(form.State().problem,
              "Условные точки лежат на одной прямой: для аффинного ключа нужны три точки не на "
              "одной прямой");
    // Moves the third point to (50, 100). Under the same key it goes to X′ = -100 + 1000 = 900 and
    // Y′ = 50 + 2000 = 2050, so the three points agree.
    form.SetCell(2, FitColumn::Y, "100");
    form.SetCell(2, FitColumn::ReducedX, "900");
    ASSERT_TRUE(form.State().fit) << form.State().problem;
    EXPECT_EQ(form.State().points[2].name, "3");  // an empty name is the row's number
    EXPECT_EQ(form.State().rotation, "");         // affine has no rotation

    form.RemoveRow(2);
    // The model is still affine, and two points are too few for it.
    EXPECT_FALSE(form.State().fit);
}

TEST(FitForm, ResidualsLargestFirstWithTheOutlierFlagged) {
    FitForm form(',');
    form.PasteRows(0, kEight);
    ASSERT_TRUE(form.State().fit) << form.State().problem;
    const auto& residuals = form.State().residuals;
    ASSERT_EQ(residuals.size(), 8u);
    EXPECT_EQ(residuals[0].name, "106");
    // The residuals are sorted by size, so each carries the index of its table row, counted from
    // 0: point 106 stands in the sixth row.
    EXPECT_EQ(residuals[0].row, 5u);
    EXPECT_TRUE(residuals[0].flagged);
    for (std::size_t i = 1; i < residuals.size(); ++i)
        EXPECT_FALSE(residuals[i].flagged) << i;
    // Numbers with the user's separator, four decimals.
    EXPECT_NE(residuals[0].dy.find(','), std::string::npos) << residuals[0].dy;
    // Searching backwards from position 0 can match only at the start. The digits after the
    // decimal comma are left open.
    EXPECT_EQ(form.State().summary.rfind("по общим точкам: жёсткая, N = 8, СКО = 0,", 0), 0u)
        << form.State().summary;
}

TEST(FitForm, PastingAndProblems) {
    // An empty problem means that the rows must give a fit.
    const struct {
        const char* what;
        const char* text;
        const char* problem;
    } cases[] = {
        {"four fields: no name", "0\t0\t1000\t2000\n100\t0\t1000\t2100\n", ""},
        {"semicolons and decimal commas", "A;0;0;1000;2000\nB; 100,0 ;0;1000;2100,0\n", ""},
        {"blanks", "A 0 0 1000 2000\n\nB 100 0 1000 2100\n", ""},
        {"the same name twice", "A\t0\t0\t1000\t2000\nA\t100\t0\t1000\t2100\n",
         "Имя «A» дано строкам 1 и 2"},
        {"all conditional points in one place", "A\t5\t5\t1000\t2000\nB\t5\t5\t1000\t2100\n",
         "Все условные точки совпадают"},
        {"all reduced points in one place", "A\t0\t0\t1\t1\nB\t100\t0\t1\t1\n",
         "Все приведённые точки совпадают"},
        {"thousands with a blank", "A\t1 000\t0\t1000\t2000\nB\t100\t0\t1000\t2100\n",
         "Строка 1, X: «1 000» — не число"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FitForm form('.');
        form.PasteRows(0, c.text);
        EXPECT_EQ(form.State().problem, c.problem);
        // A fit and a problem exclude each other: exactly one of them is present for each case.
        EXPECT_EQ(form.State().fit.has_value(), std::string(c.problem).empty());
    }
    // Pasting from a row on overwrites from there and adds rows below.
    FitForm form('.');
    form.PasteRows(0, "A\t0\t0\t1000\t2000\nB\t1\t1\t1\t1\n");
    // The new B replaces the deliberately unfitting one, and C follows the key of A and B: (0,
    // 100) goes to (900, 2000). Had the old row stayed, the RMS below would not be 0.
    form.PasteRows(1, "B\t100\t0\t1000\t2100\nC\t0\t100\t900\t2000\n");
    ASSERT_EQ(form.RowCount(), 3u);
    EXPECT_EQ(form.Row(1), (FitRow{"B", "100", "0", "1000", "2100"}));
    EXPECT_EQ(form.Row(2)[0], "C");
    EXPECT_EQ(form.State().rms, "0");
}

TEST(FitForm, LoadAndSave) {
    TempDir dir;
    FitForm form('.');
    form.PasteRows(0, kEight);
    const std::string path = (dir.Path() / "points.txt").string();
    form.Save(path);
    const auto back = ReadPointsFile(path);
    ASSERT_EQ(back.size(), 8u);
    EXPECT_EQ(back[5].name, "106");
    EXPECT_EQ(back[5].reducedY, 2031);

    FitForm other(',');
    // Gives the table a row beforehand, so that the checks after Load show it replacing the rows
    // and not adding to them.
    other.SetCell(0, FitColumn::Name, "old");
    other.Load(path);
    ASSERT_EQ(other.RowCount(), 8u);
    EXPECT_EQ(other.Row(0), (FitRow{"101", "0", "0", "1000", "2000"}));
    ASSERT_TRUE(other.State().fit);
    EXPECT_EQ(other.State().residuals[0].name, "106");

    // A file that cannot be read leaves the table as it was.
    EXPECT_THROW(other.Load((dir.Path() / "none.txt").string()), PointsFileError);
    EXPECT_EQ(other.RowCount(), 8u);
    // Nothing readable in the table: nothing to save, and the message says why.
    FitForm broken('.');
    // The row also lacks its other coordinates, but the unreadable number is what gets named.
    broken.SetCell(0, FitColumn::X, "x");
    try {
        broken.Save((dir.Path() / "b.txt").string());
        ADD_FAILURE();
    } catch (const PointsFileError& e) {
        EXPECT_STREQ(e.what(), "Строка 1, X: «x» — не число");
    }
}

TEST(FitForm, InEnglishProblemsSummaryAndTextAreEnglish) {
    // The cases with a bad or empty cell have a single row, which is too few for the model as
    // well: problems of cells are reported before the count of points.
    const struct {
        const char* what;
        const char* text;
        const char* problem;
    } cases[] = {
        {"too few", "", "The rigid model needs at least 2 common points, 0 given"},
        {"the same name twice", "A\t0\t0\t1000\t2000\nA\t100\t0\t1000\t2100\n",
         "The name “A” is given to rows 1 and 2"},
        {"not a number", "A\t1 000\t0\t1000\t2000\n", "Row 1, X: “1 000” is not a number"},
        {"an empty cell", "A\t0\t\t1000\t2000\n", "Row 1: Y is empty"},
        {"all conditional points in one place", "A\t5\t5\t1000\t2000\nB\t5\t5\t1000\t2100\n",
         "All conditional points coincide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The language is given at construction; the forms above leave it out and speak Russian.
        FitForm form('.', Language::English);
        form.PasteRows(0, c.text);
        EXPECT_EQ(form.State().problem, c.problem);
    }

    FitForm form('.', Language::English);
    form.PasteRows(0, "A\t0\t0\t1000\t2000\nB\t100\t0\t1000\t2100\n");
    EXPECT_EQ(form.State().summary, "from common points: rigid, N = 2, RMS = 0");
    // The captions of this text follow the language passed here, separately from the one the form
    // words its state in.
    EXPECT_EQ(FitStateText(form.State(), Language::English),
              "X′ = 0·X + -1·Y + 1000\r\nY′ = 1·X + 0·Y + 2000\r\nRotation: 90 (90° 0′ 0″)\r\n"
              "RMS: 0\r\nσ₀: 0\r\n\r\nName\tdX′\tdY′\tLength\r\nA\t0\t0\t0\r\nB\t0\t0\t0\r\n");
    // Switching words the state anew, in both directions.
    form.SetLanguage(Language::Russian);
    EXPECT_EQ(form.State().summary, "по общим точкам: жёсткая, N = 2, СКО = 0");
    // The problem arises while the form speaks Russian, so the English text below can come only
    // from the switch.
    form.SetModel(FitModel::Affine);
    form.SetLanguage(Language::English);
    EXPECT_EQ(form.State().problem, "The affine model needs at least 3 common points, 2 given");
    EXPECT_EQ(FitModelCaptions(Language::English)[1], "Similarity (rotation, scale and shift)");
    EXPECT_EQ(FitColumnCaption(FitColumn::Name, Language::English), "Name");
    EXPECT_EQ(FitColumnCaption(FitColumn::ReducedY, Language::English), "Y′");
}

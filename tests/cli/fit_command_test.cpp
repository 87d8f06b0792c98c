/*
 * Checks fitting a key to common points, both as the `fit` command and as the --points option of a
 * normal run. A points file gives pairs of coordinates, the fit yields six coefficients a to f
 * with statistics, and these are printed as a report, written as JSON or applied to files. Tests
 * of the two routes share the same inputs where they must refuse for the same reason. Refusals end
 * with status 2, an empty standard output and files left as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/fit_command.h"
#include "in_process_cli.h"
#include "temp_dir.h"

using namespace tabtransform;

// The two points turn the X axis into the Y' axis: (100,0) goes to (1000,2100), so X' = -Y + 1000
// and Y' = X + 2000. The header line of the points file is not counted as a point, and the zeros
// must be printed without a minus sign.
TEST(FitCommand, ReportOfAnExactKey) {
    TempDir dir;
    const std::string points =
        dir.Write("p.txt", "Name X Y X' Y'\nP1 0 0 1000 2000\nP2 100 0 1000 2100\n");
    const CliOutcome o = RunTool({"fit", points});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out,
              "Key: rigid, 2 common points\n"
              "  X' = a*X + b*Y + c\n"
              "  Y' = d*X + e*Y + f\n"
              "  a = 0\n"
              "  b = -1\n"
              "  c = 1000\n"
              "  d = 1\n"
              "  e = 0\n"
              "  f = 2000\n"
              "Rotation: 90.0000000000 degrees = 90° 0′ 0.0000″\n"
              "RMS: 0.0000\n"
              "sigma0: 0.0000\n"
              "Residuals (given minus fitted), largest first:\n"
              "  NAME            dX            dY        length\n"
              "  P1          0.0000        0.0000        0.0000\n"
              "  P2          0.0000        0.0000        0.0000\n");
}

// Eight points of a similarity (doubled and shifted), one of them 5 units off: largest first,
// that one marked.
TEST(FitCommand, ResidualsLargestFirstWithTheFlaggedPointMarked) {
    TempDir dir;
    std::string text;
    const int xy[][2] = {{0, 0},   {100, 0}, {100, 100}, {0, 100},
                         {50, 50}, {30, 70}, {80, 20},   {60, 90}};
    // Each point follows X' = 2X + 10, Y' = 2Y + 20. Index 5, the sixth point (30,70), gets 165
    // instead of 160 for its Y'.
    for (int i = 0; i < 8; ++i) {
        const int dy = i == 5 ? 5 : 0;
        text += "Пункт" + std::to_string(i + 1) + " " + std::to_string(xy[i][0]) + " " +
                std::to_string(xy[i][1]) + " " + std::to_string(2 * xy[i][0] + 10) + " " +
                std::to_string(2 * xy[i][1] + 20 + dy) + "\n";
    }
    const CliOutcome o = RunTool({"fit", "--model", "similarity", dir.Write("p.txt", text)});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Key: similarity, 8 common points\n"), std::string::npos) << o.out;
    // Only the beginning is compared, because the bad point pulls the fitted scale slightly away
    // from 2.
    EXPECT_NE(o.out.find("Scale: 2.0"), std::string::npos) << o.out;
    // The table: the header, then the point five units off first, marked, the others after it.
    const std::size_t table = o.out.find("  NAME  ");
    ASSERT_NE(table, std::string::npos);
    std::istringstream rows(o.out.substr(table));
    std::string header, first, second;
    std::getline(rows, header);
    std::getline(rows, first);
    std::getline(rows, second);
    // The name shows that the rows are sorted by length and not kept in input order. No residual
    // is compared by value, since the fit absorbs part of the 5 units.
    EXPECT_EQ(first.rfind("  Пункт6  ", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 3), "  *");
    EXPECT_NE(second.substr(second.size() - 3), "  *");
    EXPECT_NE(o.out.find("\n* Пункт6: the residual exceeds 3 x sigma0; check this point\n"),
              std::string::npos);
    // getline dropped two line breaks, hence the + 2: the search starts exactly at the second row.
    // The note below the table starts its line with "* " and no blanks before it, so it does not
    // count as a marked row.
    EXPECT_EQ(o.out.find("  *", table + header.size() + first.size() + 2), std::string::npos);
}

TEST(FitCommand, RotationAndScaleOnlyWhereTheModelHasThem) {
    TempDir dir;
    // The points follow X' = 2X - Y + 5, Y' = X + 3Y + 7; for (1,1) that is 6 and 11. No turn with
    // a single scale can produce this, so the rigid and similarity fits only approximate it, but
    // they still have to print their own lines.
    const std::string points =
        dir.Write("p.txt", "0 0 5 7\n1 0 7 8\n0 1 4 10\n1 1 6 11\n");  // an affine key
    const struct {
        const char* model;
        bool rotation, scale;
    } cases[] = {{"rigid", true, false}, {"similarity", true, true}, {"affine", false, false}};
    for (const auto& c : cases) {
        const CliOutcome o = RunTool({"fit", std::string("--model=") + c.model, points});
        ASSERT_EQ(o.status, 0) << c.model << o.err;
        EXPECT_EQ(o.out.find("Rotation: ") != std::string::npos, c.rotation) << c.model;
        EXPECT_EQ(o.out.find("Scale: ") != std::string::npos, c.scale) << c.model;
    }
    const CliOutcome affine = RunTool({"fit", "--model", "affine", points});
    // Four points fix the six coefficients with two equations to spare, and since they agree the
    // values come out whole.
    EXPECT_NE(affine.out.find("  a = 2\n  b = -1\n  c = 5\n  d = 1\n  e = 3\n  f = 7\n"),
              std::string::npos)
        << affine.out;
    // The turn is atan(-1/100), less than one degree, so the minus sign must survive in front of a
    // zero. The given points are sqrt(10001) = 100.005 apart and a rigid key keeps 100, which
    // leaves 0.005 to share: 0.0025 at each end. The tiny negative dy of B, about -0.000025, is
    // shown as 0.0000 without a sign.
    const CliOutcome negative = RunTool({"fit", dir.Write("n.txt", "A 0 0 0 0\nB 100 0 100 -1\n")});
    EXPECT_NE(negative.out.find("degrees = -0° 34′ 22.5793″"), std::string::npos) << negative.out;
    EXPECT_NE(negative.out.find("  B           0.0025        0.0000        0.0025\n"),
              std::string::npos)
        << negative.out;
}

TEST(FitCommand, RefusalsExitWithTwoAndSayWhy) {
    TempDir dir;
    const std::string good = dir.Write("good.txt", "A 0 0 1 1\nB 5 0 6 1\nC 0 5 1 6\n");
    const std::string collinear = dir.Write("line.txt", "A 0 0 1 1\nB 1 1 2 2\nC 2 2 3 3\n");
    const std::string twice = dir.Write("twice.txt", "A 0 0 1 1\nB 1 0 2 1\nA 0 1 1 2\n");
    const std::string broken = dir.Write("broken.txt", "A 0 0 1 1\n\nB 1 0,5.5 2 1\n");
    const std::string missing = (dir.Path() / "none.txt").string();
    // The messages are fragments of the error text. The cases cover the arguments, the reading of
    // the file and the fit itself, and all three end in status 2.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"fit"},
         "tabtransform-cli fit: no POINTS file given\nTry 'tabtransform-cli fit --help'.\n"},
        {{"fit", good, good}, "only one POINTS file is read"},
        {{"fit", "--model", "helmert", good},
         "unknown model 'helmert' (rigid, similarity or affine)"},
        {{"fit", good, "--model"}, "--model needs a value"},
        {{"fit", "--digits", "2", good}, "unknown option --digits"},
        {{"fit", missing},
         "tabtransform-cli fit: cannot read \"" + missing + "\": No such file or directory\n"},
        {{"fit", "--model", "affine", collinear},
         "tabtransform-cli fit: " + collinear +
             ": the conditional points lie on one line; the affine key needs three points off "
             "one line\n"},
        {{"fit", twice}, twice + ": line 3: the name \"A\" is already used on line 1\n"},
        {{"fit", "--json", broken}, broken + ": line 3: '0,5.5' is not a number (Y)\n"},
        {{"fit", "--model", "affine", dir.Write("two.txt", "A 0 0 1 1\nB 1 0 2 1\n")},
         "the affine key needs at least 3 common points, 2 given"},
        {{"fit", dir.Write("same.txt", "A 3 3 1 1\nB 3 3 2 1\n")},
         "all conditional points coincide"},
    };
    for (const auto& c : cases) {
        const CliOutcome o = RunTool(c.args);
        EXPECT_EQ(o.status, 2) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
    }
    const CliOutcome help = RunTool({"fit", "--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 requires the help to begin with this line.
    EXPECT_EQ(help.out.rfind("Usage: tabtransform-cli fit [--model rigid|similarity|affine]", 0),
              0u);
}

// `fit` reads its arguments by the rules of the run: "--opt=VALUE", a value that begins with '-',
// "--" before an operand, and the same refusals in the same words.
TEST(FitCommand, ArgumentsFollowTheRulesOfTheRun) {
    TempDir dir;
    const std::string good = dir.Write("good.txt", "A 0 0 1 1\nB 5 0 6 1\nC 0 5 1 6\n");
    const struct {
        std::vector<std::string> args;
        int status;
        // Compared with the start of the error text only, so the last case can stop before the
        // system's own reason.
        std::string err;  // what standard error begins with
    } cases[] = {
        {{"fit", "--model=affine", "--json", good}, 0, ""},
        {{"fit", "--json=1", good},
         2,
         "tabtransform-cli fit: --json takes no value\nTry 'tabtransform-cli fit --help'.\n"},
        {{"fit", "--bogus=1", good},
         2,
         "tabtransform-cli fit: unknown option --bogus\nTry 'tabtransform-cli fit --help'.\n"},
        {{"fit", "--model", "--json", good},
         2,
         "tabtransform-cli fit: unknown model '--json' (rigid, similarity or affine)\n"
         "Try 'tabtransform-cli fit --help'.\n"},
        {{"fit", "--model=", good},
         2,
         "tabtransform-cli fit: unknown model '' (rigid, similarity or affine)\n"
         "Try 'tabtransform-cli fit --help'.\n"},
        {{"fit", "-h", good},
         2,
         "tabtransform-cli fit: unknown option -h\nTry 'tabtransform-cli fit --help'.\n"},
        // Every argument is read before the help is printed.
        {{"fit", "--help", "--bogus"},
         2,
         "tabtransform-cli fit: unknown option --bogus\nTry 'tabtransform-cli fit --help'.\n"},
        // After "--" a word that looks like an option is the POINTS file.
        {{"fit", "--", "--json"}, 2, "tabtransform-cli fit: cannot read \"--json\": "},
    };
    // The messages print c.args[1], so each case needs at least one word after "fit".
    for (const auto& c : cases) {
        const CliOutcome o = RunTool(c.args);
        EXPECT_EQ(o.status, c.status) << c.args[1] << o.err;
        EXPECT_EQ(o.err.substr(0, c.err.size()), c.err) << c.args[1];
        // Output appears exactly when the status is 0.
        EXPECT_EQ(o.out.empty(), c.status != 0) << c.args[1];
    }
}

// Point sets whose fit gives no key: refused with exit 2 and the reason, by `fit --json` and by a
// run with --points, which then leaves its file as it was. Each set is finite; the last five give
// a key or a statistic beyond the range of a double, which JSON would show as a bare "inf".
TEST(FitCommand, DegeneratePointSetsGiveNoKey) {
    TempDir dir;
    const std::string original = "  (150,250) (0,0)\r\n";
    const std::string tab = dir.Write("A.TAB", original);
    // The limits are chosen around the largest double, about 1.8e308. A scale of 1e300 / 1e-300 is
    // 1e600; a shift from -1.5e308 to 1.5e308 is 3e308. In the last case both residuals are
    // 1.4e308 and fit, but the root of the sum of their squares is 1.98e308 and does not.
    const struct {
        const char* model;
        const char* points;
        const char* reason;
    } cases[] = {
        {"rigid", "A 1 2 3 4\nB 1 2 3 4\n", "all conditional points coincide"},
        {"similarity", "A 5 5 0 0\nB 5 5 10 10\n", "all conditional points coincide"},
        {"affine", "A 5 5 0 0\nB 5 5 10 10\nC 5 5 3 1\n", "all conditional points coincide"},
        {"similarity", "A 0 0 0 0\nB 1e-300 0 1e300 0\n",
         "the scale of the fitted key is beyond the range of a double"},
        {"affine", "A 0 0 0 0\nB 1e-300 0 1e300 0\nC 0 1e-300 0 1e300\n",
         "coefficient a of the fitted key is beyond the range of a double"},
        {"rigid", "A -1.5e308 0 1.5e308 0\nB -1.5e308 1 1.5e308 1\n",
         "coefficient c of the fitted key is beyond the range of a double"},
        {"rigid", "A 0 0 -1.7e308 0\nB 1 0 1.7e308 0\nC 2 0 1.7e308 0\n",
         "the residual of the point \"A\" is beyond the range of a double"},
        {"rigid", "A 0 0 -1.4e308 0\nB 1 0 1.4e308 0\n",
         "sigma0 of the fit is beyond the range of a double"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        // The same file is overwritten for each case and then used by both commands, so the two
        // reasons below can differ only in the prefix.
        const std::string points = dir.Write("points.txt", c.points);
        const CliOutcome fit = RunTool({"fit", "--json", "--model", c.model, points});
        EXPECT_EQ(fit.status, 2);
        EXPECT_EQ(fit.out, "");
        EXPECT_EQ(fit.err, "tabtransform-cli fit: " + points + ": " + c.reason + "\n");
        // Here the key is needed before the table can be rewritten, so a fit without a result must
        // stop the run with the table untouched.
        const CliOutcome run = RunTool({"--points", points, "--model", c.model, tab});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "tabtransform-cli: " + points + ": " + c.reason + "\n");
        EXPECT_EQ(TempDir::Read(tab), original);
    }
}

// A result that holds an infinity or a NaN, which FitKey never gives, is refused whole rather than
// written as a number no JSON reader takes.
TEST(FitJson, RefusesANumberJsonCannotHold) {
    const std::vector<CommonPoint> points = {{"P1", 0, 0, 1000, 2000}, {"P2", 100, 0, 1000, 2100}};
    // Built by hand, as a fit would refuse these values before they got this far. The coefficients
    // are those of a turn by 90 degrees, in the order a to f, with one residual for each point.
    FitResult exact;
    exact.key = {0, -1, 1000, 1, 0, 2000};
    exact.rotation = 90;
    exact.residuals.resize(2);
    exact.sigma0 = 0;
    // The untouched result must be accepted; otherwise the refusals below would not prove that the
    // planted value caused them.
    EXPECT_EQ(FitJson(exact, points).find("inf"), std::string::npos);
    const Extended inf = HUGE_VALL;
    // Each case damages one field of a fresh copy. The lambdas capture nothing, which is what lets
    // them convert to plain function pointers.
    const struct {
        const char* what;
        void (*plant)(FitResult&, Extended);
        Extended value;
    } cases[] = {
        {"a", [](FitResult& r, Extended v) { r.key.a = v; }, inf},
        {"f", [](FitResult& r, Extended v) { r.key.f = v; }, -inf},
        {"a", [](FitResult& r, Extended v) { r.key.a = v; }, 1e400L},  // beyond a double
        {"scale", [](FitResult& r, Extended v) { r.scale = v; }, std::nanl("")},
        {"sigma0", [](FitResult& r, Extended v) { r.sigma0 = v; }, inf},
        {"dy of the point \"P2\"", [](FitResult& r, Extended v) { r.residuals[1].dy = v; }, -inf},
    };
    for (const auto& c : cases) {
        FitResult result = exact;
        c.plant(result, c.value);
        try {
            const std::string json = FitJson(result, points);
            // Reached only if FitJson returned, so the text it wrote goes into the failure
            // message.
            ADD_FAILURE() << c.what << ": written as " << json;
        } catch (const FitError& e) {
            EXPECT_EQ(e.Problem(), FitProblem::KeyNotFinite);
            // The message names the field, and for a residual also the point it belongs to.
            EXPECT_EQ(std::string(e.what()),
                      std::string(c.what) + " is not a finite number, and JSON has no other kind");
        }
    }
}

// --points: the files are rewritten with the fitted key, the two-point options are refused
// beside it, and a points file that gives no key stops everything before any file is touched.
TEST(PointsOption, RewritesWithTheFittedKey) {
    TempDir dir;
    // The runs record themselves in a journal of this test's own.
    TempDir state;
    const char* saved = std::getenv("XDG_STATE_HOME");
    // Copied before setenv, which may make the pointer from getenv invalid.
    const std::string savedState = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    // Puts the variable back when the test ends, also after an early return, since the environment
    // is shared by the whole test process. `had` tells a variable that was unset from one that was
    // set to nothing. Declared after `state`, it is destroyed first, so the variable stops naming
    // that folder before `state` goes.
    struct Restore {
        bool had;
        std::string value;
        ~Restore() {
            if (had)
                ::setenv("XDG_STATE_HOME", value.c_str(), 1);
            else
                ::unsetenv("XDG_STATE_HOME");
        }
    } restore{saved != nullptr, savedState};
    // A turn by 90 degrees and a shift, given by three points: rigid and affine agree exactly.
    const std::string points = dir.Write(
        "key.txt", "# NAME X Y X' Y'\nA 0 0 1000 2000\nB 100 0 1000 2100\nC 0 100 900 2000\n");
    // With X' = -Y + 1000 and Y' = X + 2000, (150,250) goes to (750,2150) and (10.5,-20.25) to
    // (1020.25,2010.5). Two places are enough to hold both exactly.
    const std::string table =
        "!table\r\n  (150,250) (0,0) Label \"a\",\r\n  (10.5,-20.25) (1,1)\r\n";
    for (const char* model : {"rigid", "similarity", "affine"}) {
        SCOPED_TRACE(model);
        // Written anew for each model, because the run before has already moved its points.
        const std::string tab = dir.Write("A.TAB", table);
        const CliOutcome o = RunTool({"--points", points, "--model", model, "--digits", "2", tab});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.err.find(std::string("key: ") + model +
                             " fit of 3 common points, RMS 0.0000 (" + points + ")\n"),
                  std::string::npos)
            << o.err;
        EXPECT_NE(o.err.find("rewritten: " + tab + " (2 control points, 3 lines)"),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(TempDir::Read(tab),
                  "!table\r\n  (750,2150) (0,0) Label \"a\",\r\n  (1020.25,2010.5) (1,1)\r\n");
    }
    // The journal names the fitted key of each run.
    const CliOutcome runs = RunTool({"--runs"});
    // (the coefficients as the fit gives them, to the last digits shown)
    EXPECT_NE(runs.out.find("fitted key "), std::string::npos) << runs.out;
    // The last coefficient f, 2000, followed by the number of places. The others may differ from
    // whole numbers in their last digits, so they are not compared.
    EXPECT_NE(runs.out.find("2000; digits 2"), std::string::npos) << runs.out;
    // The default model is rigid; --dry-run shows the bytes and changes nothing.
    const std::string tab = dir.Write("B.TAB", "  (150,250) (0,0)\n");
    const CliOutcome dry = RunTool({"--dry-run", "--points", points, tab});
    EXPECT_EQ(dry.status, 0) << dry.err;
    // Without --digits the values are whole, and these two are whole already.
    EXPECT_EQ(dry.out, "  (750,2150) (0,0)\r\n");
    EXPECT_NE(dry.err.find("key: rigid fit"), std::string::npos);
}

TEST(PointsOption, Refusals) {
    TempDir dir;
    const std::string points = dir.Write("key.txt", "A 0 0 1000 2000\nB 100 0 1000 2100\n");
    const std::string line = dir.Write("line.txt", "A 0 0 1 1\nB 1 1 2 2\nC 2 2 3 3\n");
    // The second line has a name and three numbers where four are needed.
    const std::string bad = dir.Write("bad.txt", "A 0 0 1 1\nB 1 1 2\n");
    const std::string original = "  (150,250) (0,0)\r\n";
    const std::string tab = dir.Write("A.TAB", original);
    const std::string combined =
        "--points gives the key; it cannot go with the two-point options (--from-station, "
        "--from-sight, --to-station, --to-sight, --direction, --rotation, --angles)";
    // The two-point options are refused for being present, not for their effect: "--rotation 0"
    // counts, and so does an option that comes before --points.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--points", points, "--from-station", "1,2", tab}, combined},
        {{"--to-sight=1,2", "--points", points, tab}, combined},
        {{"--points", points, "--rotation", "0", tab}, combined},
        {{"--points", points, "--direction", "10", tab}, combined},
        {{"--points", points, "--angles", tab}, combined},
        {{"--model", "affine", tab}, "--model needs --points"},
        {{"--points", points}, "no FILE given"},
        {{"--points", points, "--model", "conformal", tab},
         "unknown model 'conformal' (rigid, similarity or affine)"},
        {{"--points", line, "--model", "affine", tab},
         line + ": the conditional points lie on one line"},
        {{"--points", bad, tab},
         bad + ": line 2: expected NAME X Y X' Y', found a name and 3 numbers"},
        {{"--points", (dir.Path() / "none.txt").string(), tab}, "cannot read \""},
    };
    for (const auto& c : cases) {
        const CliOutcome o = RunTool(c.args);
        EXPECT_EQ(o.status, 2) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
    }
    // Checked once after all the cases, as a single write by any of them would show here: the
    // points would have moved or the refusal would have come too late.
    EXPECT_EQ(TempDir::Read(tab), original);
}

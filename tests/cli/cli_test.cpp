/*
 * Checks the command line from parsed options through to files on disk. Most tests build files in
 * a TempDir, hand an argument list to RunTool and compare exit status, output, error text and
 * resulting bytes. RunTheProgram does the same with the built executable where a real process
 * matters, and OpenedDuring wraps such a run to learn which files it touched. The statuses keep
 * one meaning throughout: 0 when the request was carried out, 1 when a file was skipped, held
 * nothing to move or could not be read as its kind, and 2 when the arguments were refused.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_options.h"
#include "running_program.h"
#include "in_process_cli.h"
#include "temp_dir.h"

using namespace tabtransform;

namespace {

// Two control points in four lines that end in a bare "\n". Rewritten tables come out with "\r\n",
// so a file that still equals kTab was not rewritten, even by a run that would move its points
// nowhere.
const std::string kTab =
    "!table\n"
    "  File \"x.tif\"\n"
    "  (400000,1200000) (0,4000) Label \"Pt 1\",\n"
    "  (500000,1300000) (4000,0) Label \"Pt 2\"\n";

// Runs the program itself; standard error is caught with standard output.
CliOutcome RunTheProgram(std::vector<std::string> arguments) {
    // RunCapturing takes the program's path as the first element, with the arguments after it.
    arguments.insert(arguments.begin(), CLI_BINARY);
    const ProgramRun run = RunCapturing(arguments);
    // A timeout or a signal is thrown rather than returned, since callers compare `status` with
    // exact exit codes and must not take a killed process for a refusal.
    if (run.ended.timedOut || run.ended.signal != 0 || run.ended.exitCode < 0)
        throw std::runtime_error("the program did not exit by itself");
    // The error text stays empty because both streams arrive in run.output; tests that use this
    // function look for reports in `out`.
    return {run.ended.exitCode, run.output, ""};
}

// The names of the entries of `dir` that were opened while `body` ran, as the kernel reports
// them (inotify): an open that happened shows up whatever the process did afterwards.
std::vector<std::string> OpenedDuring(const std::filesystem::path& dir,
                                      const std::function<void()>& body) {
    // Without IN_NONBLOCK the read loop below would hang once the queue is empty; with it, read
    // returns -1 there and the loop ends. IN_CLOEXEC keeps the descriptor out of programs started
    // by `body`.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "inotify_init1");
    if (::inotify_add_watch(fd, dir.c_str(), IN_OPEN | IN_ACCESS) < 0) {
        // Saved first, because close may overwrite errno before the exception is built.
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "inotify_add_watch");
    }
    // The watch is in place before `body` starts, and the kernel queues the events, so they can be
    // read after it returns. An inotify watch reports accesses by every process, including a child
    // that has already exited.
    body();
    std::vector<std::string> names;
    // The events are read in place through a cast pointer, so the buffer needs the alignment of
    // inotify_event. One event with the longest file name fits easily.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        // One read can return several events. Each is a fixed header followed by `len` bytes of
        // name, padding included, so the next event begins at sizeof(inotify_event) + len.
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An event on the watched directory itself has len 0 and no name; it is kept as an
            // empty string. A file that is opened and then read can appear more than once, so
            // callers test for presence and not for a count.
            names.emplace_back(event->len > 0 ? event->name : "");
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(fd);
    return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST(CliOptions, PointsGoIntoTheirFields) {
    // Mixes both ways of giving a value, "--opt VALUE" and "--opt=VALUE", with values that begin
    // with '-'. After "--" nothing is an option any more, so the last word must land in `files`.
    const CliOptions o = ParseArguments({"--from-station", "1,2", "--to-station=-5.5,3,7",
                                         "--from-sight", "-1e3,.5", "--digits=2", "--direction",
                                         "-30", "--rotation=15", "a.tab", "--", "--angles"});
    const auto f = [&](Field field) { return o.fields[static_cast<std::size_t>(field)]; };
    EXPECT_EQ(f(Field::ConditionalStationX), "1");
    EXPECT_EQ(f(Field::ConditionalStationY), "2");
    // A point given as X,Y gets "0" for its Z.
    EXPECT_EQ(f(Field::ConditionalStationZ), "0");
    EXPECT_EQ(f(Field::ReducedStationX), "-5.5");
    EXPECT_EQ(f(Field::ReducedStationY), "3");
    EXPECT_EQ(f(Field::ReducedStationZ), "7");
    // The fields hold the text as typed: "-1e3" and ".5" are not normalised to -1000 and 0.5.
    EXPECT_EQ(f(Field::ConditionalSightingX), "-1e3");
    EXPECT_EQ(f(Field::ConditionalSightingY), ".5");
    EXPECT_EQ(f(Field::ReducedAngle), "-30");
    EXPECT_EQ(f(Field::Rotation), "15");
    // --to-sight is not given at all, so its field keeps the default.
    EXPECT_EQ(f(Field::ReducedSightingX), "0");
    EXPECT_EQ(o.digits, "2");
    EXPECT_FALSE(o.angles);
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.tab", "--angles"}));
}

TEST(Cli, UsageErrorsAndRejectedParameters) {
    // `message` is a fragment looked for anywhere in the error text, so a case may give only the
    // part that matters. A point with the wrong number of parts gets the short message; one with
    // the right number but an unreadable part also gets the reason, with that part quoted.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "no FILE given"},
        {{"--bogus", "a.tab"}, "unknown option --bogus"},
        {{"--from-station", "1", "a.tab"}, "--from-station takes X,Y or X,Y,Z"},
        {{"--to-sight", "1,2,3,4", "a.tab"}, "--to-sight takes X,Y or X,Y,Z"},
        {{"a.tab", "--digits"}, "--digits needs a value"},
        {{"--angles=1"}, "--angles takes no value"},
        {{"--from-sight", "1,x", "--angles"},
         "--from-sight takes X,Y or X,Y,Z, each a number with '.' as the decimal separator: "
         "'x' is not a valid floating point value."},
        {{"--from-station", "1,2,5", "--from-sight", "3", "--angles"}, "X,Y or X,Y,Z"},
        {{"--from-station", ",2", "--angles"},
         "--from-station takes X,Y or X,Y,Z, each a number with '.' as the decimal separator: "
         "'' is not a valid floating point value."},
        {{"--rotation", "1,5", "--angles"},
         "--rotation takes an angle in decimal degrees with '.' as the decimal separator: "
         "'1,5' is not a valid floating point value."},
        {{"--to-station", "1e400,0", "--angles"},
         "--to-station takes X,Y or X,Y,Z, each a number with '.' as the decimal separator: "
         "'1e400' gives Floating point overflow."},
        {{"--to-sight", "1,2,1e999", "a.tab"}, "--to-sight takes X,Y or X,Y,Z"},
        // Checked even where the rotation comes from the points and the angle is not used.
        {{"--from-sight", "3,4", "--to-sight", "10,20", "--direction=1.5.", "--angles"},
         "--direction takes an angle in decimal degrees with '.' as the decimal separator: "
         "'1.5.' is not a valid floating point value."},
        {{"--digits", "x", "a.tab"},
         "--digits takes a whole number of decimal places from 0 to 18, not 'x'"},
        // The options of a move between coordinate systems go with --to-crs alone.
        {{"--from-crs", "EPSG:28407", "a.tab"}, "--from-crs needs --to-crs"},
        {{"--allow-ballpark", "a.tab"}, "--allow-ballpark needs --to-crs"},
        {{"--max-error", "0.5", "a.tab"}, "--max-error needs --to-crs"},
        {{"--to-crs", "EPSG:32637", "--max-error", "0", "a.tab"},
         "--max-error takes a number of pixels above 0, not '0'"},
        {{"--to-crs", "EPSG:32637", "--max-error", "-1", "a.tab"},
         "--max-error takes a number of pixels above 0, not '-1'"},
        {{"crs"}, "no FILE given"},
        {{"crs", "--bogus", "a.tab"}, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        const CliOutcome o = RunTool(c.args);
        EXPECT_EQ(o.status, 2) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        // A refusal writes nothing to standard output, so a caller who pipes the result never
        // receives half an answer.
        EXPECT_EQ(o.out, "");
    }
}

TEST(Cli, TheDigitsTextIsReadAsTheRoundingFieldReadsIt) {
    // 0.123456789 and 9.87654321 differ at every number of places up to 9, and no shift: the
    // rewritten pair shows the number of places a text gave.
    TempDir dir;
    const auto a = dir.Write("a.tab", "  (0.123456789,9.87654321) (0,0)\n");
    // Runs dry, so the same file serves every text and the output depends on the digits alone.
    const auto places = [&](const std::string& text) {
        return RunTool({"--dry-run", "--digits=" + text, a});
    };
    // 2.6 rounds to 3 places: 0.123456789 becomes 0.123 and 9.87654321 becomes 9.877.
    EXPECT_EQ(places("2.6").out, "  (0.123,9.877) (0,0)\r\n");

    // The text is read as a number and then rounded to a whole one, with halves going to the even
    // neighbour: 2.5 gives 2, 3.5 gives 4 and 18.5 gives 18. A comma works as the decimal
    // separator here, unlike in points and angles, and blanks around the number are ignored.
    const struct {
        const char* text;
        const char* same;  // the whole number of places it stands for
    } accepted[] = {
        {"0", "0"},    {"3", "3"},   {" 3 ", "3"},   {"\t3", "3"},   {"2.6", "3"},
        {"2,6", "3"},  {"2.5", "2"}, {"3.5", "4"},   {"", "0"},      {"-0.4", "0"},
        {"1e1", "10"}, {"18", "18"}, {"18.5", "18"}, {"0.5e1", "5"}, {"4.", "4"},
    };
    for (const auto& c : accepted) {
        const CliOutcome o = places(c.text);
        EXPECT_EQ(o.status, 0) << '\'' << c.text << '\'' << o.err;
        EXPECT_EQ(o.out, places(c.same).out) << '\'' << c.text << '\'';
    }
    // Guards the loop above, which would also pass if the digits had no effect on the output.
    EXPECT_NE(places("1").out, places("2").out);

    // The range is checked after rounding: 18.6 becomes 19 and is refused, though 18.5 passes
    // above. 4294967296 is 2 to the power 32, which would turn into an acceptable 0 if it were cut
    // to 32 bits before the check.
    for (const char* text : {"x", "-1", "19", "18.6", "1e3", "2.6.1", "1,2,3", "3 places",
                             "4294967296", "1e19", "0x3", "+"}) {
        const CliOutcome o = places(text);
        EXPECT_EQ(o.status, 2) << text;
        EXPECT_EQ(o.out, "") << text;
        EXPECT_EQ(o.err, std::string("tabtransform-cli: --digits takes a whole number of decimal "
                                     "places from 0 to 18, not '") +
                             text + "'\nTry 'tabtransform-cli --help'.\n");
    }
}

TEST(Cli, ARefusedParameterLeavesEveryFileUnread) {
    TempDir dir;
    const auto a = dir.Write("a.tab", kTab);
    // One unreadable number of places, one out of range, one unreadable coordinate and one angle
    // that overflows: each must be caught before the table is opened, not merely before it is
    // written.
    for (const std::string bad :
         {"--digits=x", "--digits=25", "--from-sight=1,x", "--rotation=1e400"}) {
        CliOutcome o;
        const auto opened = OpenedDuring(dir.Path(), [&] { o = RunTheProgram({bad, a}); });
        EXPECT_EQ(o.status, 2) << bad << ": " << o.out;
        EXPECT_FALSE(Contains(opened, "a.tab")) << bad;
        // Read only after OpenedDuring has closed its watch, so the test's own access is not among
        // the recorded names.
        EXPECT_EQ(TempDir::Read(a), kTab);
    }
    // The same watch sees the file opened by a run whose parameters pass.
    CliOutcome o;
    const auto opened =
        OpenedDuring(dir.Path(), [&] { o = RunTheProgram({"--digits=2.6", "--dry-run", a}); });
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Contains(opened, "a.tab"));
}

TEST(Cli, HelpSpeaksOfPointsAnglesAndDecimalPlaces) {
    const CliOutcome o = RunTool({"--help"});
    EXPECT_EQ(o.status, 0);
    // Each phrase is searched for as it stands, so a line break in the middle of one in the help
    // text would fail the test.
    for (const char* words : {"station point", "sighting point", "directional angle",
                              "rotation angle", "decimal places", "0 to 18"}) {
        EXPECT_NE(o.out.find(words), std::string::npos) << words;
    }
    // Nothing of the window's own control names.
    for (const char* name : {"LX1", "LY1", "LZ1", "LX2", "LY2", "LZ2", "EX1", "EY1", "EZ1", "EX2",
                             "EY2", "EZ2", "ED1", "ED2", "EdRound", "LD1"})
        EXPECT_EQ(o.out.find(name), std::string::npos) << name;
}

// The usage texts and the reading come from one table per command: every option --help shows is
// one the command reads. An unknown option after it stops each command line before it does
// anything.
TEST(Cli, EveryOptionTheUsageShowsIsRead) {
    // The empty vector stands for the plain run without a command word.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{}, std::vector<std::string>{"fit"},
          std::vector<std::string>{"crs"}}) {
        std::vector<std::string> help = command;
        help.push_back("--help");
        std::istringstream usage(RunTool(help).out);
        std::size_t shown = 0;
        for (std::string line; std::getline(usage, line);) {
            // rfind with position 0 matches only at the start of the line, so this keeps the lines
            // that begin with two spaces and a dash.
            if (line.rfind("  -", 0) != 0)
                continue;
            // Three spaces in a row end the option column; the description after them may itself
            // mention options and must not be read. A line without such a gap is taken whole.
            std::istringstream words(line.substr(0, line.find("   ")));
            for (std::string word; words >> word;) {
                // Removes the comma that separates two spellings of one option.
                if (!word.empty() && word.back() == ',')
                    word.pop_back();
                // Skips value placeholders, and "--", which ends the options rather than being
                // one.
                if (word.front() != '-' || word == "--")
                    continue;
                std::vector<std::string> args = command;
                args.push_back(word);
                args.push_back("--unknown-after-it");
                // An option that takes a value swallows "--unknown-after-it" as that value, and a
                // flag leaves it to be refused as unknown. Both ways end with status 2, so the
                // status alone does not show that `word` was recognised; the error text does.
                const CliOutcome o = RunTool(args);
                EXPECT_EQ(o.status, 2) << word;
                // The line break in the search keeps a longer option that merely begins with
                // `word` from matching.
                EXPECT_EQ(o.err.find("unknown option " + word + "\n"), std::string::npos) << o.err;
                ++shown;
            }
        }
        // Lower bounds, so that a change in the layout of the help, which would leave nothing to
        // check, cannot let the test pass. Adding options needs no change here.
        EXPECT_GE(shown, command.empty() ? 17u : command[0] == "fit" ? 5u : 2u);
    }
}

TEST(Cli, AnglesPrintTheThreeRows) {
    // The station left out is 0,0, so the first direction is that of (3,4), atan(4/3) = 53.13
    // degrees from the X axis. The second runs from (10,10) to (10,20), which is 90, and the
    // rotation is 90 - 53.13 = 36.87.
    const CliOutcome o = RunTool(
        {"--angles", "--from-sight", "3,4", "--to-station", "10,10", "--to-sight", "10,20"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out,
              "direction-conditional\t53.13\t53\t7\t48.37\n"
              "direction-reduced\t90\t89\t59\t59.79\n"
              "rotation\t36.87\t36\t52\t11.43\n");
    // With zero whole degrees the sign has no place in the degrees column, so -0.5 is shown as 0,
    // -30, 0: the minutes carry it.
    EXPECT_EQ(RunTool({"--angles", "--rotation", "-0.5"}).out,
              "direction-conditional\t0\t0\t0\t0\ndirection-reduced\t0\t0\t0\t0\n"
              "rotation\t-0.5\t0\t-30\t0\n");
}

TEST(Cli, ConvertsFilesAndReportsEachOne) {
    TempDir dir;
    const auto a = dir.Write("a.tab", kTab);
    const auto b = dir.Write("b.TAB", "!table\n");
    const auto txt = dir.Write("c.txt", kTab);
    // Four outcomes in one run: rewritten, no control points, a name of the wrong kind and a file
    // that does not exist. The last three make the status 1, yet they do not keep the first file
    // from being written.
    const CliOutcome o =
        RunTool({"--from-station", "400000,1200000", "--to-station", "1000,2000", "--rotation",
                 "90", "--digits", "1", a, b, txt, (dir.Path() / "gone.tab").string()});
    EXPECT_EQ(o.status, 1);
    // The first point is the station itself and lands on 1000,2000. The second lies
    // (100000,100000) from it; a turn by 90 degrees makes that (-100000,100000), which gives
    // (-99000,102000).
    EXPECT_EQ(TempDir::Read(a),
              "!table\r\n  File \"x.tif\"\r\n  (1000,2000) (0,4000) Label \"Pt 1\",\r\n"
              "  (-99000,102000) (4000,0) Label \"Pt 2\"\r\n");
    EXPECT_EQ(TempDir::Read(txt), kTab);
    EXPECT_EQ(o.err, "rewritten: " + a + " (2 control points, 4 lines)\n" +
                         "no control points: " + b + " (0 control points, 1 lines)\n" +
                         "skipped: " + txt + " (not named as a raster table, world file, .aux.xml or GeoTIFF)\n" + "skipped: " +
                         (dir.Path() / "gone.tab").string() + " (not an existing file)\n");

    // Everything rewritten, each with control points: success.
    EXPECT_EQ(RunTool({a}).status, 0);
}

TEST(Cli, DryRunWritesTheBytesAndChangesNothing) {
    TempDir dir;
    const auto a = dir.Write("a.tab", kTab);
    // The file is named twice. Had the first pass been written, the second would start from 400001
    // and print 400002.
    const CliOutcome o = RunTool({"--dry-run", "--to-station", "1,1", a, a});
    EXPECT_EQ(o.status, 0);
    const std::string once =
        "!table\r\n  File \"x.tif\"\r\n  (400001,1200001) (0,4000) Label \"Pt 1\",\r\n"
        "  (500001,1300001) (4000,0) Label \"Pt 2\"\r\n";
    EXPECT_EQ(o.out, once + once);
    EXPECT_EQ(TempDir::Read(a), kTab);
}

TEST(Cli, AFailureChangesNoFileAndNamesWhere) {
    TempDir dir;
    const auto a = dir.Write("a.tab", kTab);
    const auto bad = dir.Write("bad.tab", "!table\n  (1,2.3.4) (0,0)\n");
    const auto txt = dir.Write("c.txt", kTab);
    const auto c = dir.Write("c.tab", kTab);
    // `a` stands before the broken table and `c` after it, so the checks below show that neither
    // side of the failure is changed.
    const CliOutcome o = RunTool({"--to-station", "1,1", a, bad, txt, c});
    EXPECT_EQ(o.status, 1);
    // The skipped file is still reported although it follows the broken one. The line number
    // counts from 1, with "!table" as the first line.
    EXPECT_EQ(o.err, "skipped: " + txt + " (not named as a raster table, world file, .aux.xml or GeoTIFF)\n" +
                         "tabtransform-cli: '2.3.4' is not a valid floating point value (" + bad +
                         ", line 2). No file was changed.\n");
    EXPECT_EQ(TempDir::Read(a), kTab);
    EXPECT_EQ(TempDir::Read(c), kTab);

    const CliOutcome digits = RunTool({"--digits", "abc", a});
    EXPECT_EQ(digits.status, 2);
    EXPECT_NE(digits.err.find("--digits takes a whole number of decimal places from 0 to 18, not "
                              "'abc'"),
              std::string::npos)
        << digits.err;

    // A dry run takes the same road and fails at the same place.
    const CliOutcome dry = RunTool({"--dry-run", "--to-station", "1,1", a, bad, txt});
    // The message is the same but for "No file was changed.", which a dry run leaves out.
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.err, "skipped: " + txt + " (not named as a raster table, world file, .aux.xml or GeoTIFF)\n" +
                           "tabtransform-cli: '2.3.4' is not a valid floating point value (" + bad +
                           ", line 2)\n");
}

TEST(Cli, SmallValuesWrittenInExponentFormStayThemselvesOverTwoRuns) {
    TempDir dir;
    const auto a = dir.Write("a.tab",
                             "  (0.00003,51.5) (0,0) Label \"a\",\n"
                             "  (-0.00002,0.5) (1,1) Label \"b\",\n");
    // Five places are just enough to keep 0.00003 and 0.00002; fewer would round them to 0.
    const std::string once =
        "  (3E-5,51.5) (0,0) Label \"a\",\r\n"
        "  (-2E-5,0.5) (1,1) Label \"b\",\r\n";
    // The second run reads back the exponent form that the first one wrote, and must produce the
    // same bytes.
    for (int run = 1; run <= 2; ++run) {
        EXPECT_EQ(RunTool({"--digits", "5", a}).status, 0);
        EXPECT_EQ(TempDir::Read(a), once) << "run " << run;
    }
}

TEST(Cli, TheProgramItself) {
    TempDir dir;
    // The blank and the apostrophe in the name show that the path reaches the program as one
    // argument and is reported without quoting.
    const auto a = dir.Write("a b'c.tab", kTab);
    const CliOutcome o = RunTheProgram({"--to-station", "5,5", a});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out, "rewritten: " + a + " (2 control points, 4 lines)\n");
    // The point coordinates and the line ends both differ from kTab after a real run.
    EXPECT_NE(TempDir::Read(a), kTab);
}

TEST(Cli, WorldFilesAndAuxiliaryFilesGoWithTheTables) {
    TempDir dir;
    const auto tab = dir.Write("a.tab", kTab);
    // The last two lines are the position, which moves; the first four hold the pixel size and
    // turn, and a pure shift leaves them alone.
    const auto tfw = dir.Write("a.TFW", "1\r\n0\r\n0\r\n-1\r\n400000.5\r\n1200000.5\r\n");
    const auto aux = dir.Write("b.png.aux.xml",
                               "<PAMDataset><GeoTransform>400000,1,0,1200000,0,-1</GeoTransform>"
                               "<GCPList><GCP Id=\"1\" Pixel=\"0\" Line=\"0\" X=\"400000\" "
                               "Y=\"1200000\"/></GCPList></PAMDataset>");
    const auto tabAux = dir.Write("a.tab.aux.xml", "<GCPList/>");
    // The key shifts by (-399000,-1198000), so the world file's 400000.5 becomes 1000.5 and is
    // written as 1000: without --digits the result is whole, and a half goes to the even
    // neighbour.
    const CliOutcome o = RunTool(
        {"--from-station", "400000,1200000", "--to-station", "1000,2000", tab, tfw, aux, tabAux});
    EXPECT_EQ(TempDir::Read(tfw), "1\r\n0\r\n0\r\n-1\r\n1000\r\n2000\r\n");
    EXPECT_EQ(TempDir::Read(aux),
              "<PAMDataset><GeoTransform>1000,1,0,2000,0,-1</GeoTransform>"
              "<GCPList><GCP Id=\"1\" Pixel=\"0\" Line=\"0\" X=\"1000\" Y=\"2000\"/></GCPList>"
              "</PAMDataset>");
    EXPECT_EQ(o.err, "rewritten: " + tab + " (2 control points, 4 lines)\n" + "rewritten: " + tfw +
                         " (world file)\n" + "rewritten: " + aux + " (geotransform and 1 GCP)\n" +
                         "no control points: " + tabAux + " (0 GCPs)\n");
    EXPECT_EQ(o.status, 1);  // the empty GCP list moved nothing

    // A file that cannot be read as its kind stops the run with the reason; it stays as it was.
    const std::string broken = "1\n0\n0\n-1\n5\n";
    const auto jgw = dir.Write("c.jgw", broken);
    const CliOutcome bad = RunTool({"--to-station", "1,1", jgw});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("A world file needs six lines, one number on each; this one has 5 "
                           "lines (" +
                           jgw + ")"),
              std::string::npos)
        << bad.err;
    EXPECT_EQ(TempDir::Read(jgw), broken);
}

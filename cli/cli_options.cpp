/*
 * Turns the argument list into a CliOptions value, or throws UsageError with a text that says what
 * the option takes. ParseArguments hands the arguments to ReadCommandLine together with a table of
 * rules, and the setter in each rule checks its value before it stores it. Coordinates, angles and
 * the rounding are parsed here only to prove that they can be; their text is what gets stored, for
 * the recalculation to read again. Conditions that join two options are tested after all arguments
 * are read, so their order on the command line does not matter. The help text comes from the same
 * table.
 */
#include "cli/cli_options.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "core/extended.h"
#include "core/numeric_text.h"

namespace tabtransform {

namespace {

// The most decimal places RoundToDigits can round to.
constexpr std::int32_t kMaxDecimalPlaces = 18;

// One option that fills the three fields of a point. The recalculation refuses an empty X or Y
// of a conditional point and reads every other empty number as 0; `emptyXYIsZero` says which of
// the two this point is, so that the check below refuses exactly what the recalculation would.
struct PointOption {
    // The option as typed, for use in messages; RunOptions spells it once more for the matching,
    // so a renamed option has to change in both places.
    const char* name;
    Field x, y, z;
    // Covers X and Y alone: SetPoint lets an empty Z pass for every point.
    bool emptyXYIsZero;
};

// The position of an entry matters, because RunOptions picks it by number through StorePoint<0> to
// StorePoint<3>; reordering the entries would send a station's values into another point's fields.
// The last member makes "--from-sight ,5" a usage error while "--to-sight ,5" passes.
constexpr std::array<PointOption, 4> kPoints = {{
    {"--from-station", Field::ConditionalStationX, Field::ConditionalStationY,
     Field::ConditionalStationZ, false},
    {"--from-sight", Field::ConditionalSightingX, Field::ConditionalSightingY,
     Field::ConditionalSightingZ, false},
    {"--to-station", Field::ReducedStationX, Field::ReducedStationY, Field::ReducedStationZ, true},
    {"--to-sight", Field::ReducedSightingX, Field::ReducedSightingY, Field::ReducedSightingZ, true},
}};

// The value of the enumerator is the index, so the order of Field must stay the order of the
// texts.
std::string& At(CliOptions& options, Field field) {
    return options.fields[static_cast<std::size_t>(field)];
}

// Reads `text` as the recalculation will (strictly, with '.', into a double) and turns a refusal
// into a usage error that says what the option takes.
void CheckNumber(const std::string& text, bool emptyIsZero, const std::string& allowed) {
    // Leaves before the strict parse, which takes no empty text; where empty is not allowed, that
    // same parse produces the refusal.
    if (emptyIsZero && text.empty())
        return;
    // Both calls are made for what they throw and the number is dropped. StoreDouble adds the
    // range of a double to the check, so a well-written number that is too large is refused here
    // and not in the middle of a run.
    try {
        StoreDouble(ParseFloatStrict(text, '.'));
    } catch (const ConversionError& e) {
        // The message of the exception may already quote the text. It is then used as it is;
        // otherwise the quoted text goes in front, as in "'x' gives ...", so that the user sees
        // the refused part exactly once.
        const std::string quoted = "'" + text + "'";
        const std::string detail = e.what();
        throw UsageError(allowed + ": " +
                         WithFullStop(detail.find(quoted) == std::string::npos
                                          ? quoted + " gives " + detail
                                          : detail));
    }
}

// A point and an angle belong to the two-point key; giving one marks that key as given.
void SetPoint(CliOptions& options, const PointOption& point, const std::string& value) {
    // Built once because all three parts share it. It names the whole form of the option, since a
    // refused part alone does not tell the user which commas were expected.
    const std::string allowed = std::string(point.name) +
                                " takes X,Y or X,Y,Z, each a number with '.' as the decimal "
                                "separator";
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at every comma and keeps empty parts: "1,,3" gives "1", "" and "3", and "5," gives
    // "5" and "". Even an empty value gives one empty part, so the loop leaves at least one.
    for (;;) {
        const auto comma = value.find(',', start);
        // Without a further comma the length is npos minus start, a huge count that substr cuts
        // down to the rest of the text.
        parts.push_back(value.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // "7" gives one part and "1,2,3,4" gives four; both are refused here, before the parts are
    // looked at as numbers.
    if (parts.size() < 2 || parts.size() > 3) {
        throw UsageError(std::string(point.name) + " takes X,Y or X,Y,Z, not '" + value + "'");
    }
    // A Z left out is written as "0", so the field ends up with a definite text instead of keeping
    // whatever it held before.
    if (parts.size() == 2)
        parts.push_back("0");
    // All three checks come before the first assignment, so a refused Y or Z cannot leave a point
    // half replaced.
    CheckNumber(parts[0], point.emptyXYIsZero, allowed);
    CheckNumber(parts[1], point.emptyXYIsZero, allowed);
    CheckNumber(parts[2], true, allowed);
    // The parts are stored character for character; nothing is rounded or reformatted on the way
    // to the recalculation.
    At(options, point.x) = parts[0];
    At(options, point.y) = parts[1];
    At(options, point.z) = parts[2];
    // Set even when the values equal the defaults: "--to-station 0,0" still counts as a two-point
    // option and so conflicts with --points.
    options.twoPoint = true;
}

// Serves both angle options; the name is passed along only for the message, and the field decides
// where the text goes. An empty angle passes as 0, while "1,5" is refused because the comma is no
// decimal separator here.
void SetAngle(CliOptions& options, const std::string& name, Field field, const std::string& value) {
    CheckNumber(value, true,
                name + " takes an angle in decimal degrees with '.' as the decimal separator");
    At(options, field) = value;
    options.twoPoint = true;
}

// The rounding text is read by the rule of the window's rounding field (ParseDigits: "2.6" is 3
// places, "" is 0); a text that rule refuses, or a number of places the rounding cannot do,
// would otherwise stop the run only at its first control point.
void SetDigits(CliOptions& options, const std::string& value) {
    // Stands for "no number read". It lies outside the allowed range, so the one check below
    // handles a refused text such as "x" and a number such as 19 with the same message.
    std::int32_t digits = -1;
    try {
        digits = ParseDigits(value, '.');
    } catch (const ConversionError&) {
    }
    if (digits < 0 || digits > kMaxDecimalPlaces) {
        throw UsageError("--digits takes a whole number of decimal places from 0 to " +
                         std::to_string(kMaxDecimalPlaces) + ", not '" + value + "'");
    }
    // The text is kept and not the parsed number: "2.6" stays "2.6" and becomes 3 places again
    // wherever it is next read by the same rule.
    options.digits = value;
}

// Unlike the setters above, this one stores the parsed number, so the value is not parsed a second
// time later.
void SetMaxError(CliOptions& options, const std::string& value) {
    double pixels = 0;
    try {
        pixels = StoreDouble(ParseFloatStrict(value, '.'));
    } catch (const ConversionError&) {
        // A refused text becomes 0, which the check below rejects with the same message as a typed
        // 0.
        pixels = 0;
    }
    // Written as a negation so that a NaN is refused too: "pixels <= 0" is false for a NaN and
    // would let it through. The upper bound keeps out infinity and values close to the end of the
    // double range; 1e300 itself still passes.
    if (!(pixels > 0) || pixels > 1e300)
        throw UsageError("--max-error takes a number of pixels above 0, not '" + value + "'");
    options.crs.maxError = pixels;
    // The number cannot show whether it was typed or is the default, so a flag records it. That
    // way --max-error without --to-crs is refused even when the value given is the default 0.1.
    options.maxErrorGiven = true;
}

using Rule = OptionRule<CliOptions>;

// Where the value of the point option kPoints[kPoint] goes.
template <std::size_t kPoint>
void StorePoint(CliOptions& options, const std::string& value) {
    // The index is a template argument, so each point option gets a plain function with the two
    // parameters a rule's setter takes, and needs no lambda of its own.
    SetPoint(options, kPoints[kPoint], value);
}

// The usage text of --help above the options and below them.
constexpr const char* kRunUsageHead = R"(Usage: tabtransform-cli [OPTIONS] FILE...
       tabtransform-cli --to-crs CRS [--from-crs CRS] [OPTIONS] FILE...
       tabtransform-cli --angles [OPTIONS]
       tabtransform-cli --undo | --runs
       tabtransform-cli fit [--model rigid|similarity|affine] [--json] POINTS
       tabtransform-cli crs FILE...
Shifts and rotates the control points of MapInfo raster table files (.TAB) in place, from a
local survey frame (conditional coordinates) into a target frame (reduced coordinates), and the
georeferencing of world files (.tfw .tifw .tiffw .jgw .jpgw .jpegw .pgw .pngw .gfw .gifw .bpw
.bmpw .j2w .wld), GDAL auxiliary files (.aux.xml) and GeoTIFFs (.tif .tiff: the geotransform,
GCPs and coordinate system inside the file, through GDAL, never a pixel). With --to-crs it moves
them, after the key if one is given, from their coordinate reference system into another through
PROJ: control points exactly, world files by a least-squares fit over the image.

)";
constexpr const char* kRunUsageTail = R"(
Numbers use '.' as the decimal separator. A reduced station coordinate of 0 means "not given":
that axis is not shifted. The rotation is computed from the two pairs when the reduced sighting
point has X or Y above 0 and differs from the reduced station; else from --direction when it is
not 0; else --rotation is used. A fractional number of decimal places is rounded to the nearest
whole one ("2.6" keeps 3). Every option is checked before any file is read.

CRS is anything PROJ takes (EPSG:28407, a PROJ string, WKT), a MapInfo clause (CoordSys Earth
Projection 8, 1001, "m", 39, 0, 1, 7500000, 0), or the path of a .prj, .tab, .aux.xml or .tif
file whose coordinate system is meant. A table's own system is its CoordSys clause, a world
file's the SRS of its raster's .aux.xml (or the GeoKeys of a GeoTIFF without one), a GeoTIFF's
its GeoKeys; --from-crs overrides them.

GeoTIFFs are changed in place, last: after every other file is in place and the journal holds
their old georeferencing; a GeoTIFF GDAL fails to write stops the GeoTIFFs after it (reported
"write failed"), and --undo puts back those changed. A .tif without georeferencing is skipped.

Exit status:
  0  every FILE was rewritten with something moved in it; or --angles without a FILE;
     --plot: every FILE drawn with something to move in it; --undo: every file of the run
     holds its old text again; --runs, --help, --version
  1  a FILE was skipped, not writable, not written, or had nothing to move; or the run stopped
     on a failure before its first replacement (then no file was changed); --plot: a FILE not
     drawn or with nothing to move, or OUT.svg not written; --undo: a file not restored, or
     nothing to undo
  2  a usage error or a rejected parameter, or a points file that cannot be read or gives no
     key; no FILE was read
)";

// The options, in the order --help shows them.
std::vector<Rule> RunOptions() {
    // Each rule joins the spelling to match, the setter and the help lines. A help pair whose
    // first text is empty continues the description above it. Flags take the same two-parameter
    // setter as options with a value and ignore the second parameter.
    return {
        Rule::Value("--from-station", StorePoint<0>,
                    {{"--from-station X,Y[,Z]",
                      "station point, conditional coordinates        default 0,0,0"}}),
        Rule::Value("--from-sight", StorePoint<1>,
                    {{"--from-sight X,Y[,Z]",
                      "sighting point, conditional coordinates       default 0,0,0"}}),
        Rule::Value("--to-station", StorePoint<2>,
                    {{"--to-station X,Y[,Z]",
                      "station point, reduced coordinates            default 0,0,0"}}),
        Rule::Value("--to-sight", StorePoint<3>,
                    {{"--to-sight X,Y[,Z]",
                      "sighting point, reduced coordinates           default 0,0,0"}}),
        Rule::Value(
            "--direction",
            [](CliOptions& o, const std::string& value) {
                SetAngle(o, "--direction", Field::ReducedAngle, value);
            },
            {{"--direction DEG", "reduced directional angle, decimal degrees    default 0"}}),
        Rule::Value(
            "--rotation",
            [](CliOptions& o, const std::string& value) {
                SetAngle(o, "--rotation", Field::Rotation, value);
            },
            {{"--rotation DEG", "rotation angle, decimal degrees               default 0"}}),
        Rule::Value("--digits", SetDigits,
                    {{"--digits N", "decimal places the coordinates keep, 0 to 18  default 0"}}),
        Rule::Value(
            "--points", [](CliOptions& o, const std::string& value) { o.points = value; },
            {{"--points POINTS", "the key fitted by least squares to the common points of POINTS,"},
             {"", "in place of the six options above (see 'tabtransform-cli fit --help')"}}),
        Rule::Value(
            "--model", [](CliOptions& o, const std::string& value) { o.model = value; },
            {{"--model MODEL", "the model of that key: rigid (default), similarity or affine"}}),
        Rule::Value(
            "--to-crs", [](CliOptions& o, const std::string& value) { o.crs.to = value; },
            {{"--to-crs CRS", "move the files into the coordinate system CRS through PROJ, after"},
             {"", "the key if one is given; each table's CoordSys clause becomes CRS's"}}),
        Rule::Value(
            "--from-crs", [](CliOptions& o, const std::string& value) { o.crs.from = value; },
            {{"--from-crs CRS", "the system the files are in, over what each one declares"}}),
        Rule::Flag("--allow-ballpark",
                   [](CliOptions& o, const std::string&) { o.crs.allowBallpark = true; },
                   {{"--allow-ballpark", "accept a pair of systems PROJ joins only by a ballpark"},
                    {"", "transformation (no datum shift known, off by metres or more)"}}),
        Rule::Value("--max-error", SetMaxError,
                    {{"--max-error PIXELS", "the largest misfit of a world file's fitted terms,"},
                     {"", "in pixels; a file beyond it stops the run     default 0.1"}}),
        Rule::Flag("--recursive", [](CliOptions& o, const std::string&) { o.recursive = true; },
                   {{"-r, --recursive", "a folder FILE stands for every georeferencing file under"},
                    {"", "it; links to folders are not followed"}},
                   "-r"),
        Rule::Flag("--dry-run", [](CliOptions& o, const std::string&) { o.dryRun = true; },
                   {{"--dry-run", "write each rewritten file to standard output; change no file"}}),
        Rule::Flag("--angles",
                   [](CliOptions& o, const std::string&) {
                       o.angles = true;
                       // The angle rows belong to the two-point key, so this flag counts as one of
                       // its options although it stores no number; ParseArguments then refuses it
                       // beside --points.
                       o.twoPoint = true;
                   },
                   {{"--angles", "print the three angle rows, then convert the files (if any)"}}),
        Rule::Value(
            "--plot", [](CliOptions& o, const std::string& value) { o.plot = value; },
            {{"--plot OUT.svg", "draw what the run would move in each FILE (control points, world"},
             {"", "file origins, GeoTransform origins and GCPs) before (grey) and"},
             {"", "after (blue) into OUT.svg; change no file"}}),
        Rule::Flag("--undo", [](CliOptions& o, const std::string&) { o.undo = true; },
                   {{"--undo", "put back the files of the last run not yet undone"}}),
        Rule::Flag("--runs", [](CliOptions& o, const std::string&) { o.runs = true; },
                   {{"--runs", "list the journal of runs, undone ones included: number, time,"},
                    {"", "number of files, state ('undone' or '-') and key"}}),
        Rule::Flag(
            "--help", [](CliOptions& o, const std::string&) { o.help = true; },
            {{"-h, --help", "print this text"}}, "-h"),
        Rule::Flag("--version", [](CliOptions& o, const std::string&) { o.version = true; },
                   {{"--version", "print the program's name and version"}}),
        Rule::Shown({{"--", "end of the options: every argument after it is a FILE"}}),
    };
}

// Built at the first call and kept until the program ends, so the reference stays valid. Parsing
// and help both come here, so a rule added to RunOptions reaches both.
const CommandTable<CliOptions>& RunTable() {
    static const CommandTable<CliOptions> table{kRunUsageHead, 25, RunOptions(), kRunUsageTail};
    return table;
}

}  // namespace

CliOptions ParseArguments(const std::vector<std::string>& args) {
    CliOptions options;
    ReadCommandLine(RunTable(), args, options);
    // An empty text stands for an option that was not given, here and in the checks on the model
    // and the coordinate systems below.
    if (!options.points.empty() && options.twoPoint) {
        throw UsageError(
            "--points gives the key; it cannot go with the two-point options (--from-station, "
            "--from-sight, --to-station, --to-sight, --direction, --rotation, --angles)");
    }
    // Only the pairing is tested; the model's name was stored as typed and is not judged here.
    if (!options.model.empty() && options.points.empty())
        throw UsageError("--model needs --points");
    // These three options only adjust the move that --to-crs asks for. Without it they would have
    // no effect, so they are refused instead of being silently ignored. When several are given,
    // the first in this order is the one reported.
    if (options.crs.to.empty()) {
        if (!options.crs.from.empty())
            throw UsageError("--from-crs needs --to-crs");
        if (options.crs.allowBallpark)
            throw UsageError("--allow-ballpark needs --to-crs");
        if (options.maxErrorGiven)
            throw UsageError("--max-error needs --to-crs");
    }
    // The list of files may still be empty, as it is for --undo, --runs, or --angles alone; which
    // modes need a FILE is for the caller to decide.
    return options;
}

std::string UsageText() {
    return CommandUsage(RunTable());
}

}  // namespace tabtransform

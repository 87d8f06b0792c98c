#pragma once

#include <string>
#include <vector>

#include "cli/option_table.h"
#include "cli/system_moves.h"
#include "core/recalculation.h"

namespace tabtransform {

struct CliOptions {
    FieldTexts fields = InitialFieldTexts();  // the fourteen entry fields, as typed
    std::string digits = "0";                 // the rounding text, as typed
    bool dryRun = false;
    bool angles = false;
    bool help = false;
    bool version = false;
    bool undo = false;      // --undo: take back the last run
    bool runs = false;      // --runs: list the journal
    std::string plot;       // --plot OUT.svg: draw the files before and after, change none
    std::string points;     // --points POINTS: the key fitted to the common points of a file
    std::string model;      // --model: the model of that fit (rigid unless given)
    bool twoPoint = false;  // any option of the two-point key was given
    CrsOptions crs;         // --to-crs, --from-crs, --allow-ballpark, --max-error
    bool maxErrorGiven = false;
    bool recursive = false; // --recursive: a folder FILE is every georeferencing file under it
    std::vector<std::string> files;
};

// Reads the arguments after the program name by the run's option table (ReadCommandLine): values
// follow their option as "--opt VALUE" or "--opt=VALUE"; a value may begin with '-'
// ("--to-station -5.5,3"). "--" ends the options.
// A point is "X,Y" or "X,Y,Z": its parts go, unchanged, into the fields of that point.
// Every value is checked here, before any file is looked at, and a value that would fail later
// throws UsageError instead:
// - a number is read strictly with '.' (ParseFloatStrict) and must fit a double; an empty part
//   counts as 0, except the X and Y of --from-station and --from-sight;
//     "--to-station=1.5,-2" and "--to-station ,5" pass; "--from-sight 1,x", "--rotation 1,5"
//     and "--to-station 1e400,0" throw;
// - the rounding text is read as the window's rounding field reads it (ParseDigits) and must
//   give 0 to 18 places: "2", " 3 ", "2.6" (3 places), "2,4" (2) and "" (0) pass; "x", "-1",
//   "19" and "1e3" throw "--digits takes a whole number of decimal places from 0 to 18, not
//   '<text>'".
// --max-error takes a number of pixels above 0 ("0.25"); --from-crs, --allow-ballpark and
// --max-error need --to-crs.
// --points cannot go with an option of the two-point key (the points, --direction, --rotation,
// --angles), and --model needs --points; both are usage errors.
CliOptions ParseArguments(const std::vector<std::string>& args);

// The usage text of --help.
std::string UsageText();

}  // namespace tabtransform

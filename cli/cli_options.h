#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "core/recalculation.h"

namespace tabtransform {

// A command line that cannot be understood; the text says what is wrong.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct CliOptions {
    FieldTexts fields = InitialFieldTexts();  // the fourteen entry fields, as typed
    std::string digits = "0";                 // the rounding field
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
    std::vector<std::string> files;
};

// Reads the arguments after the program name. Values follow their option as "--opt VALUE" or
// "--opt=VALUE"; a value may begin with '-' ("--to-station -5.5,3"). "--" ends the options.
// A point is "X,Y" or "X,Y,Z": its parts go, unchanged, into the fields of that point.
// --points cannot go with an option of the two-point key (the points, --direction, --rotation,
// --angles), and --model needs --points; both are usage errors.
CliOptions ParseArguments(const std::vector<std::string>& args);

// The usage text of --help.
std::string UsageText();

}  // namespace tabtransform

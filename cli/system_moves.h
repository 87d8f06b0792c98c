#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "formats/geotiff_access.h"
#include "formats/system_move.h"

namespace tabtransform {

// What the command line asks of a move between coordinate systems (--to-crs and the options
// that go with it).
struct CrsOptions {
    std::string to;              // --to-crs: empty when the run is no such move
    std::string from;            // --from-crs
    bool allowBallpark = false;  // --allow-ballpark
    double maxError = 0.1;       // --max-error, pixels
};

// The move of a run between systems, made by the one library that knows them where the build has
// it (TABTRANSFORM_GEODESY); the command line sees only this.
class CliSystemMove {
  public:
    virtual ~CliSystemMove() = default;
    virtual SystemMove& Move() = 0;
    // The refusals known before any file is read (a target MapInfo cannot express when `tables`,
    // a ballpark pair from a given source); throws MoveRefused.
    virtual void CheckBeforeRun(bool tables) = 0;
    // The move in words, for the journal: "to WGS 84 / UTM zone 37N (EPSG:32637)".
    virtual std::string Describe() const = 0;
    // One line per source system the run used: "operation: SOURCE -> TARGET: NAME (accuracy …)".
    virtual void ReportOperations(std::ostream& err) const = 0;
};

// The move the options ask for. Throws ConversionError with the reason for a system that cannot
// be read, or in a build without PROJ and GDAL: "this build cannot move between coordinate
// systems: it was made without PROJ and GDAL".
std::unique_ptr<CliSystemMove> MakeSystemMove(const CrsOptions& options);

// The way into GeoTIFFs, made by the one library that knows GDAL where the build has it, once per
// process. Throws ConversionError with the reason in a build without GDAL: "this build cannot
// move GeoTIFF files: it was made without GDAL".
GeoTiffAccess& GeoTiffs();

// Whether this process has loaded the module of PROJ and GDAL; never in a build without them.
bool SystemMovesLoaded();

// `tabtransform-cli crs FILE...`: what each file declares of its system, changing nothing. Exit
// status 0 when every file declares one; 1 when a file declares none or cannot be read; 2 for a
// usage error.
int RunCrsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text of `crs --help`.
std::string CrsUsageText();

}  // namespace tabtransform

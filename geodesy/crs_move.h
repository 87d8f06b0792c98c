#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/system_move.h"
#include "geodesy/geodesy.h"

namespace tabtransform {

// What the user asks of a move between systems.
struct CrsMoveRequest {
    std::string to;              // the target, as Geodesy::Read takes it
    std::string from;            // the source for every file; empty: what each file declares
    bool allowBallpark = false;  // accept a pair PROJ joins by a ballpark guess alone
    double maxError = 0.1;       // pixels, for the fitted terms of world files
    // How the refusal of a ballpark pair says it may be accepted: the command line names its
    // option, a window its check box.
    std::string acceptBallpark = "give --allow-ballpark to accept it";
};

// The run's move between systems (SystemMove), made by the command line and handed to the run.
// The target and the given source are read at once; each file's own declaration is read once per
// distinct text, and the operation made once per pair (Geodesy).
// Refusals, each thrown as MoveRefused before the file is rewritten:
//   a file that declares no system on the Earth (none, or NonEarth), without a given source:
//     "no coordinate system: give --from-crs"
//   a pair PROJ joins only by a ballpark guess, unless allowed:
//     "PROJ knows no datum shift from Pulkovo 1942 / Gauss-Kruger zone 7 to ...: only a ballpark
//      transformation (off by metres to hundreds of metres); give --allow-ballpark to accept it"
//   a table, when MapInfo cannot express the target:
//     "MapInfo cannot express the target system <name>"
class CrsMove : public SystemMove {
  public:
    // Throws GeodesyError for a target or source that cannot be read.
    CrsMove(Geodesy& geodesy, const CrsMoveRequest& request);

    std::unique_ptr<FileMove> ForFile(const std::string& path, FileKind kind,
                                      std::string_view declared) override;

    // The refusals a run can be told before it looks at any file: with `tables`, a target that
    // MapInfo cannot express; with a given source, a ballpark pair. Throws MoveRefused.
    void CheckBeforeRun(bool tables);

    CoordinateSystem Target() const { return target_; }
    // Each operation the run used, once per source system, in the order first used.
    struct Used {
        CoordinateSystem source;
        const Operation* operation;
    };
    const std::vector<Used>& OperationsUsed() const { return used_; }

  private:
    const Operation& OperationFrom(CoordinateSystem source);

    Geodesy& geodesy_;
    CrsMoveRequest request_;
    CoordinateSystem target_;
    std::optional<CoordinateSystem> from_;
    std::vector<Used> used_;
};

}  // namespace tabtransform

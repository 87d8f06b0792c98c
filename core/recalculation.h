#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "core/angle_dms.h"
#include "core/transform.h"

namespace tabtransform {

// The fourteen entry fields, in the order the recalculation reads them.
enum class Field : std::size_t {
    ConditionalStationX,
    ConditionalStationY,
    ConditionalStationZ,
    ConditionalSightingX,
    ConditionalSightingY,
    ConditionalSightingZ,
    ReducedStationX,
    ReducedStationY,
    ReducedStationZ,
    ReducedSightingX,
    ReducedSightingY,
    ReducedSightingZ,
    ReducedAngle,  // the directional angle of the reduced pair, typed when it is not computed
    Rotation,      // the rotation, typed when it is not computed
};
inline constexpr std::size_t kFieldCount = 14;

using FieldTexts = std::array<std::string, kFieldCount>;

// One angle as degrees, minutes and seconds, and the texts that show them.
struct AngleShown {
    AngleDms value;
    std::string degrees = "0";
    std::string minutes = "0";
    std::string seconds = "0";  // at a step of 0.01
};

// What the recalculation shows. The texts of the two angle fields are overwritten only when the
// recalculation computes that angle; otherwise they keep what was typed.
struct Displays {
    std::string conditionalAngle = "0";  // decimal degrees at a step of 0.001
    AngleShown conditional;
    std::string reducedAngle = "0";  // the text of the reduced angle's field
    AngleShown reduced;
    std::string rotation = "0";  // the text of the rotation's field
    AngleShown rotationShown;
};

// The entry fields as the window starts: "0" everywhere.
FieldTexts InitialFieldTexts();

// A value shown at a step of 0.001 (factor 1000) or 0.01 (factor 100): multiplied, rounded ties
// to even, divided, written by FormatGeneral with the user's separator.
//   (89.99994, 1000, '.') -> "90"   (36.869840, 1000, '.') -> "36.87"   (59.794, 100, ',') ->
//   "59,79"
std::string ShowAtStep(double value, int factor, char separator);
// An angle in decimal degrees as the window shows it beside its field: whole degrees and minutes,
// the sign on the first of them that is not zero, and seconds at a step of 0.01.
//   (36.86984035006451, '.') -> "36" "52" "11.43"   (-0.5, '.') -> "0" "-30" "0"
//   (10.999999, '.') -> "10" "59" "60"   (0.0001, ',') -> "0" "0" "0,36"
AngleShown ShowAngle(double degrees, char separator);

// Reads the fields (numbers with `separator`) into `params` and refreshes `displays`, step by step
// in a fixed order: the conditional points, their directional angle and its display; the reduced
// points; the reduced angle (computed from the reduced points when the sighting point has X or Y
// above 0 and differs from the station, else read from its field); the rotation (reduced angle -
// conditional angle unless the reduced angle is 0, else read from its field). A rejected text
// throws at its field: everything stored or shown before it keeps its new value, the rest keeps
// the old one, so callers pass in the current state. Empty texts count as 0 except in X and Y of
// the conditional points, where they are rejected.
// Worked example ('.'): conditional (0,0)->(3,4), reduced (10,10)->(10,20):
//   conditional angle 53.13 = 53 7 48.37; reduced angle 90 = 89 59 59.79;
//   rotation 36.87 = 36 52 11.43.
void Recalculate(const FieldTexts& fields, char separator, TransformParameters& params,
                 Displays& displays);

}  // namespace tabtransform

#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "core/angle_dms.h"
#include "core/transform.h"

namespace tabtransform {

// The fourteen entry fields, in the order the recalculation reads them.
enum class Field : std::size_t {
    LX1,
    LY1,
    LZ1,
    LX2,
    LY2,
    LZ2,
    EX1,
    EY1,
    EZ1,
    EX2,
    EY2,
    EZ2,
    ED1,
    ED2
};
inline constexpr std::size_t kFieldCount = 14;
inline constexpr std::array<const char*, kFieldCount> kFieldNames = {
    "LX1", "LY1", "LZ1", "LX2", "LY2", "LZ2", "EX1",
    "EY1", "EZ1", "EX2", "EY2", "EZ2", "ED1", "ED2"};

using FieldTexts = std::array<std::string, kFieldCount>;

// What the window shows. LD[0] is LD1 ... LD[9] is LD10. ED1 and ED2 are the texts of the two
// angle fields: the recalculation overwrites them only when it computes that angle.
struct Displays {
    std::array<std::string, 10> LD;
    std::string ED1 = "0";
    std::string ED2 = "0";
    AngleDms Conditional, Reduced, Rotation;

    Displays() { LD.fill("0"); }
};

// The entry fields as the window starts: "0" everywhere.
FieldTexts InitialFieldTexts();

// A value shown at a step of 0.001 (factor 1000) or 0.01 (factor 100): multiplied, rounded ties
// to even, divided, written by FormatGeneral with the user's separator.
//   (89.99994, 1000) -> "90"   (36.869840, 1000) -> "36.87"   (59.794, 100) -> "59.79"
std::string ShowAtStep(double value, int factor);

// Reads the fields into `params` and refreshes `displays`, step by step in a fixed order: the
// conditional points, their directional angle and its display; the reduced points; the reduced
// angle (computed from the reduced points when the sighting point has X or Y above 0 and differs
// from the station, else read from ED1); the rotation (AlphaRed - AlphaCond unless AlphaRed is 0,
// else read from ED2). A rejected text throws at its field: everything stored or shown before it
// keeps its new value, the rest keeps the old one, so callers pass in the current state.
// Empty texts count as 0 except in LX1, LY1, LX2 and LY2, where they are rejected.
// Worked example ('.'): conditional (0,0)->(3,4), reduced (10,10)->(10,20):
//   LD1..LD4 = 53.13 53 7 48.37; ED1 = 90, LD5..LD7 = 89 59 59.79;
//   ED2 = 36.87, LD8..LD10 = 36 52 11.43.
void Recalculate(const FieldTexts& fields, TransformParameters& params, Displays& displays);

}  // namespace tabtransform

#pragma once

// The files of common points on disk, as the common-points window and `fit --points` keep them:
// the text of formats/points_file.h, read whole and written through the safe replace.

#include <span>
#include <string>
#include <vector>

#include "core/fit.h"
#include "formats/points_file.h"

namespace tabtransform {

// The points of a whole file; PointsFileError "cannot read \"PATH\": REASON" when it cannot be
// read, or with the line of a text that is no points file.
std::vector<CommonPoint> ReadPointsFile(const std::string& path);

// Puts the text of WritePoints in place of the file (ReplaceWholeFile): a failure, or a crash
// half way, leaves the old points as they were. PointsFileError "cannot write \"PATH\": REASON"
// on failure.
//   WritePointsFile("/d/p.txt", {{"A", 1, 2, 3, 4}});   // "/d/p.txt" now reads back {"A", 1, 2, 3, 4}
void WritePointsFile(const std::string& path, std::span<const CommonPoint> points);

}  // namespace tabtransform

/*
 * Loads and stores common points as whole texts, turning an error code from either disk call into
 * a PointsFileError that quotes the path.
 */
#include "run/points_files.h"

#include "files/system_files.h"
#include "files/whole_file.h"

namespace tabtransform {

std::vector<CommonPoint> ReadPointsFile(const std::string& path) {
    std::string text;
    if (const SystemError error = ReadWholeFile(path, text); error != 0)
        throw PointsFileError(0, "cannot read \"" + path + "\": " + ErrorText(error));
    // ReadPoints is given only the text, so its errors cannot name the path.
    return ReadPoints(text);
}

void WritePointsFile(const std::string& path, std::span<const CommonPoint> points) {
    const std::string text = WritePoints(points);
    if (const SystemError error = ReplaceWholeFile(path, text); error != 0)
        throw PointsFileError(0, "cannot write \"" + path + "\": " + ErrorText(error));
}

}  // namespace tabtransform

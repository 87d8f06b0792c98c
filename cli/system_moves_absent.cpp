// The command line of a build without PROJ and GDAL: every move between systems is refused with
// the reason.
#include "cli/system_moves.h"

namespace tabtransform {

namespace {

constexpr const char* kAbsent =
    "this build cannot move between coordinate systems: it was made without PROJ and GDAL";

}  // namespace

std::unique_ptr<CliSystemMove> MakeSystemMove(const CrsOptions&) {
    throw ConversionError(kAbsent);
}

bool SystemMovesLoaded() {
    return false;
}

GeoTiffAccess& GeoTiffs() {
    throw ConversionError("this build cannot move GeoTIFF files: it was made without GDAL");
}

int PrintDeclarations(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
    err << "tabtransform-cli crs: " << kAbsent << '\n';
    return 1;
}

}  // namespace tabtransform

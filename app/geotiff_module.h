#pragma once

#include "formats/geotiff_access.h"

namespace tabtransform {

// The window's way into GeoTIFFs: the module of the one library that speaks to GDAL
// (tabtransform-geodesy.so, which the command line loads too), loaded at the first call, so that
// the window starts without GDAL and the libraries it stands on. Null where the module cannot be
// loaded (a build without GDAL): GeoTIFFs are then skipped with the reason.
GeoTiffAccess* LoadedGeoTiffs();

}  // namespace tabtransform

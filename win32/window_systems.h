#pragma once

// The window's coordinate systems on Windows, from the DLL that holds PROJ and GDAL
// (tabtransform-geodesy.dll, the command line's too) beside the program. The DLL is loaded at the
// first question, not when the window starts: a window that never opens the dialog of coordinate
// systems maps none of it. Where the DLL is not there at all, there are no systems (nullptr), and
// the window says that moves between systems are not available in this build; a DLL that is
// there but cannot be loaded makes every question throw ConversionError with the reason.
//   GeodesyDllSystems(ProgramFolder() + "\\tabtransform-geodesy.dll")  -> systems, nothing loaded
//   GeodesyDllSystems("Z:\\nowhere\\tabtransform-geodesy.dll")         -> nullptr

#include <memory>
#include <string>

#include "form/system_choice.h"
#include "formats/geotiff_access.h"

namespace tabtransform::win32 {

// The DLL beside the running program.
std::string GeodesyDllPath();

std::unique_ptr<CoordinateSystems> GeodesyDllSystems(const std::string& path);

// GeoTIFFs through the same DLL, loaded at the first GeoTIFF a run, preview or undo meets: its
// GeoTIFF access, the command line's. nullptr where the DLL is not there or cannot be loaded, and
// the window then skips GeoTIFFs with the reason. The first answer holds for the program's life.
GeoTiffAccess* GeodesyDllGeoTiffs(const std::string& path);

}  // namespace tabtransform::win32

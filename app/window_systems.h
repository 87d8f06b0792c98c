#pragma once

#include <memory>

#include "form/system_choice.h"

namespace tabtransform {

// The window's coordinate systems, from the one library that knows them (geodesy/), which lives
// in a module of its own (tabtransform-window-geodesy.so) beside the program or in
// lib/tabtransform/: it is loaded at the first question, so that a window that never opens the
// dialog of coordinate systems loads none of PROJ's and GDAL's libraries. A module that cannot be
// loaded makes every question throw ConversionError with the reason.
std::unique_ptr<CoordinateSystems> MakeWindowSystems();

}  // namespace tabtransform

// The module's entry, found by name: the systems through PROJ's database and operations. On
// Windows it is one more export of tabtransform-geodesy.dll, which the command line loads too.
#ifdef _WIN32
#define TABTRANSFORM_WINDOW_SYSTEMS_ENTRY extern "C" __declspec(dllexport)
#else
#define TABTRANSFORM_WINDOW_SYSTEMS_ENTRY extern "C"
#endif
TABTRANSFORM_WINDOW_SYSTEMS_ENTRY tabtransform::CoordinateSystems* tabtransform_window_systems();

#pragma once

#include <memory>

#include "form/system_choice.h"

namespace tabtransform {

// The window's coordinate systems, from the one library that knows them (geodesy/): PROJ's
// database for the chooser, its operations for the line naming the chosen one, and the run's
// move through them. PROJ's context is made at the first question, not when the window starts.
std::unique_ptr<CoordinateSystems> MakeWindowSystems();

}  // namespace tabtransform

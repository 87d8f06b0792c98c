// The window's coordinate systems, loaded from their module at the first question.
#include <string>

#include "files/own_module.h"
#include "files/program_folder.h"

#include "core/errors.h"
#include "window_systems.h"

namespace tabtransform {

std::unique_ptr<CoordinateSystems> MakeWindowSystems() {
    return std::make_unique<DeferredSystems>([]() -> std::unique_ptr<CoordinateSystems> {
        // In the build tree the module shares the program's folder; installed, the program is in
        // bin/ and the module in lib/tabtransform/.
        const std::string folder = ProgramFolder();
        const OwnModule module =
            OwnModule::Load({folder + "/tabtransform-window-geodesy.so",
                             folder + "/../lib/tabtransform/tabtransform-window-geodesy.so"},
                            "the coordinate systems");
        using Make = CoordinateSystems*();
        return std::unique_ptr<CoordinateSystems>(
            module.Entry<Make>("tabtransform_window_systems")());
    });
}

}  // namespace tabtransform

/*
 * Looks for the GeoTIFF module at three paths relative to the program's folder and calls its entry
 * by name; a Windows build, or one without geodesy, answers null.
 */
#include "geotiff_module.h"

#if defined(TABTRANSFORM_GEODESY) && !defined(_WIN32)
#include <string>

#include "files/own_module.h"
#include "files/program_folder.h"
#endif

namespace tabtransform {

#if defined(TABTRANSFORM_GEODESY) && !defined(_WIN32)

GeoTiffAccess* LoadedGeoTiffs() {
    // Set once, even when several threads call, and a null is kept too: a failed load is not tried
    // again.
    static GeoTiffAccess* const access = []() -> GeoTiffAccess* {
        const std::string folder = ProgramFolder();
        // Installed, the module is in lib/tabtransform/; in the build tree, beside the command
        // line.
        const OwnModule module =
            OwnModule::TryLoad({folder + "/../lib/tabtransform/tabtransform-geodesy.so",
                                folder + "/../cli/tabtransform-geodesy.so",
                                folder + "/tabtransform-geodesy.so"});
        using Entry = GeoTiffAccess*();
        void* entry = module.Find("tabtransform_geodesy_geotiffs");
        // The cast checks nothing: the module's function must match Entry exactly.
        return entry != nullptr ? reinterpret_cast<Entry*>(entry)() : nullptr;
    }();
    return access;
}

#else

GeoTiffAccess* LoadedGeoTiffs() {
    return nullptr;
}

#endif

}  // namespace tabtransform

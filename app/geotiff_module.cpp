#include "geotiff_module.h"

#if defined(TABTRANSFORM_GEODESY) && !defined(_WIN32)
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "files/program_folder.h"
#endif

namespace tabtransform {

#if defined(TABTRANSFORM_GEODESY) && !defined(_WIN32)

GeoTiffAccess* LoadedGeoTiffs() {
    static GeoTiffAccess* const access = []() -> GeoTiffAccess* {
        const std::string folder = ProgramFolder();
        // Installed, the module is in lib/tabtransform/; in the build tree, beside the command
        // line.
        for (const std::string& path : {folder + "/../lib/tabtransform/tabtransform-geodesy.so",
                                        folder + "/../cli/tabtransform-geodesy.so",
                                        folder + "/tabtransform-geodesy.so"}) {
            void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module == nullptr)
                continue;
            using Entry = GeoTiffAccess*();
            void* entry = ::dlsym(module, "tabtransform_geodesy_geotiffs");
            if (entry != nullptr)
                return reinterpret_cast<Entry*>(entry)();
        }
        return nullptr;
    }();
    return access;
}

#else

GeoTiffAccess* LoadedGeoTiffs() {
    return nullptr;
}

#endif

}  // namespace tabtransform

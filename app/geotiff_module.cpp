#include "geotiff_module.h"

#if defined(TABTRANSFORM_GEODESY) && !defined(_WIN32)
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>
#endif

namespace tabtransform {

#if defined(TABTRANSFORM_GEODESY) && !defined(_WIN32)

namespace {

std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

}  // namespace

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

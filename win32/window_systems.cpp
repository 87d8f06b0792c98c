/*
 * Hands out what the geodesy DLL beside the program makes through its exported functions: the
 * coordinate systems and the access to GeoTIFFs. A missing DLL gives null, not an error, so
 * callers must test the result.
 */
#include "win32/window_systems.h"

#include <windows.h>

#include "core/errors.h"
#include "files/own_module.h"
#include "files/program_folder.h"
#include "files/win32_text.h"

namespace tabtransform::win32 {

std::string GeodesyDllPath() {
    return ProgramFolder() + "\\tabtransform-geodesy.dll";
}

std::unique_ptr<CoordinateSystems> GeodesyDllSystems(const std::string& path) {
    if (::GetFileAttributesW(Utf16(path).c_str()) == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    // The DLL stays loaded for the rest of the program: the moves it made live on in the runs
    // and the journal's key.
    return std::make_unique<DeferredSystems>([path]() -> std::unique_ptr<CoordinateSystems> {
        // The path is captured by value because this may run after GeodesyDllSystems has returned.
        const OwnModule module = OwnModule::Load({path}, "the coordinate systems");
        using Make = CoordinateSystems*();
        return std::unique_ptr<CoordinateSystems>(
            module.Entry<Make>("tabtransform_window_systems")());
    });
}

GeoTiffAccess* GeodesyDllGeoTiffs(const std::string& path) {
    // Worked out once, on the first call: that call's path decides, and later calls get the same
    // pointer, even a null one.
    static GeoTiffAccess* const access = [&path]() -> GeoTiffAccess* {
        if (::GetFileAttributesW(Utf16(path).c_str()) == INVALID_FILE_ATTRIBUTES)
            return nullptr;
        using Access = GeoTiffAccess*();
        void* entry = OwnModule::TryLoad({path}).Find("tabtransform_geodesy_geotiffs");
        return entry != nullptr ? reinterpret_cast<Access*>(entry)() : nullptr;
    }();
    return access;
}

}  // namespace tabtransform::win32

#include "win32/window_systems.h"

#include <windows.h>

#include "core/errors.h"
#include "files/program_folder.h"
#include "files/win32_text.h"

namespace tabtransform::win32 {

namespace {

class DllSystems : public CoordinateSystems {
  public:
    explicit DllSystems(std::string path) : path_(std::move(path)) {}

    std::vector<FoundSystem> Find(const std::string& words, std::size_t limit) override {
        return Real().Find(words, limit);
    }
    std::string NameOf(const std::string& given) override { return Real().NameOf(given); }
    std::string OperationBetween(const std::string& from, const std::string& to) override {
        return Real().OperationBetween(from, to);
    }
    std::shared_ptr<SystemMove> MakeMove(const std::string& from, const std::string& to) override {
        return Real().MakeMove(from, to);
    }

  private:
    // The DLL stays loaded for the rest of the program: the moves it made live on in the runs
    // and the journal's key.
    CoordinateSystems& Real() {
        if (real_)
            return *real_;
        // By its full path: never a DLL of the same name from the current folder or PATH.
        const HMODULE module =
            ::LoadLibraryExW(Utf16(path_).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (module == nullptr)
            throw ConversionError("the coordinate systems cannot be loaded; " + path_ + ": " +
                                  SystemMessage(::GetLastError()));
        const FARPROC entry = ::GetProcAddress(module, "tabtransform_window_systems");
        if (entry == nullptr)
            throw ConversionError("the module of coordinate systems lacks its entry");
        using Make = CoordinateSystems*();
        real_.reset(reinterpret_cast<Make*>(reinterpret_cast<void*>(entry))());
        return *real_;
    }

    std::string path_;
    std::unique_ptr<CoordinateSystems> real_;
};

}  // namespace

std::string GeodesyDllPath() {
    return ProgramFolder() + "\\tabtransform-geodesy.dll";
}

std::unique_ptr<CoordinateSystems> GeodesyDllSystems(const std::string& path) {
    if (::GetFileAttributesW(Utf16(path).c_str()) == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    return std::make_unique<DllSystems>(path);
}

GeoTiffAccess* GeodesyDllGeoTiffs(const std::string& path) {
    static GeoTiffAccess* const access = [&path]() -> GeoTiffAccess* {
        if (::GetFileAttributesW(Utf16(path).c_str()) == INVALID_FILE_ATTRIBUTES)
            return nullptr;
        const HMODULE module =
            ::LoadLibraryExW(Utf16(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (module == nullptr)
            return nullptr;
        const FARPROC entry = ::GetProcAddress(module, "tabtransform_geodesy_geotiffs");
        if (entry == nullptr)
            return nullptr;
        using Access = GeoTiffAccess*();
        return reinterpret_cast<Access*>(reinterpret_cast<void*>(entry))();
    }();
    return access;
}

}  // namespace tabtransform::win32

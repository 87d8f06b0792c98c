#include "win32/window_systems.h"

#include <windows.h>

#include "core/errors.h"
#include "files/own_module.h"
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
    std::shared_ptr<SystemMove> MakeMove(const std::string& from, const std::string& to,
                                         bool allowBallpark,
                                         const std::string& acceptBallpark) override {
        return Real().MakeMove(from, to, allowBallpark, acceptBallpark);
    }

  private:
    // The DLL stays loaded for the rest of the program: the moves it made live on in the runs
    // and the journal's key.
    CoordinateSystems& Real() {
        if (real_)
            return *real_;
        const OwnModule module = OwnModule::Load({path_}, "the coordinate systems");
        using Make = CoordinateSystems*();
        real_.reset(module.Entry<Make>("tabtransform_window_systems")());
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
        using Access = GeoTiffAccess*();
        void* entry = OwnModule::TryLoad({path}).Find("tabtransform_geodesy_geotiffs");
        return entry != nullptr ? reinterpret_cast<Access*>(entry)() : nullptr;
    }();
    return access;
}

}  // namespace tabtransform::win32

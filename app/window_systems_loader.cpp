// The window's coordinate systems, loaded from their module at the first question.
#include <string>

#include "files/own_module.h"
#include "files/program_folder.h"

#include "core/errors.h"
#include "window_systems.h"

namespace tabtransform {

namespace {

class LoadedSystems : public CoordinateSystems {
  public:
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
    CoordinateSystems& Real() {
        if (real_)
            return *real_;
        // In the build tree the module shares the program's folder; installed, the program is in
        // bin/ and the module in lib/tabtransform/.
        const std::string folder = ProgramFolder();
        const OwnModule module =
            OwnModule::Load({folder + "/tabtransform-window-geodesy.so",
                             folder + "/../lib/tabtransform/tabtransform-window-geodesy.so"},
                            "the coordinate systems");
        using Make = CoordinateSystems*();
        auto* make = module.Entry<Make>("tabtransform_window_systems");
        real_.reset(make());
        return *real_;
    }

    std::unique_ptr<CoordinateSystems> real_;
};

}  // namespace

std::unique_ptr<CoordinateSystems> MakeWindowSystems() {
    return std::make_unique<LoadedSystems>();
}

}  // namespace tabtransform

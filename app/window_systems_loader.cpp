// The window's coordinate systems, loaded from their module at the first question.
#include <dlfcn.h>
#include <unistd.h>

#include <string>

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
    std::shared_ptr<SystemMove> MakeMove(const std::string& from, const std::string& to) override {
        return Real().MakeMove(from, to);
    }

  private:
    CoordinateSystems& Real() {
        if (real_)
            return *real_;
        // In the build tree the module shares the program's folder; installed, the program is in
        // bin/ and the module in lib/tabtransform/.
        const std::string folder = ProgramFolder();
        std::string reasons;
        void* module = nullptr;
        for (const std::string& path :
             {folder + "/tabtransform-window-geodesy.so",
              folder + "/../lib/tabtransform/tabtransform-window-geodesy.so"}) {
            module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module)
                break;
            reasons += std::string("; ") + ::dlerror();
        }
        if (!module)
            throw ConversionError("the coordinate systems cannot be loaded" + reasons);
        using Make = CoordinateSystems*();
        auto* make = reinterpret_cast<Make*>(::dlsym(module, "tabtransform_window_systems"));
        if (make == nullptr)
            throw ConversionError("the module of coordinate systems lacks its entry");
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

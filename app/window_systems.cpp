#include "window_systems.h"

#include <utility>

#include "geodesy/crs_move.h"
#include "geodesy/geodesy.h"

namespace tabtransform {

namespace {

// The module of the window's coordinate systems (window_systems.h): everything here stands on
// PROJ and GDAL, and is loaded by the program only when the dialog of coordinate systems first
// asks.

// A run's move with a PROJ context of its own, for the run asks it from its own thread.
class OwnedMove : public SystemMove {
  public:
    explicit OwnedMove(const CrsMoveRequest& request) : move_(geodesy_, request) {}
    std::unique_ptr<FileMove> ForFile(const std::string& path, FileKind kind,
                                      std::string_view declared) override {
        return move_.ForFile(path, kind, declared);
    }

  private:
    Geodesy geodesy_;
    CrsMove move_;
};

class WindowSystems : public CoordinateSystems {
  public:
    std::vector<FoundSystem> Find(const std::string& words, std::size_t limit) override {
        std::vector<FoundSystem> found;
        for (Geodesy::Listed& listed : Context().FindSystems(words, limit))
            found.push_back(
                {std::move(listed.code), std::move(listed.name), std::move(listed.area)});
        return found;
    }
    std::string NameOf(const std::string& given) override { return Context().Read(given).Name(); }
    std::string OperationBetween(const std::string& from, const std::string& to) override {
        Geodesy& geodesy = Context();
        return DescribeOperation(geodesy.Between(geodesy.Read(from), geodesy.Read(to)).Facts());
    }
    std::shared_ptr<SystemMove> MakeMove(const std::string& from, const std::string& to) override {
        CrsMoveRequest request;
        request.to = to;
        request.from = from;
        return std::make_shared<OwnedMove>(request);
    }

  private:
    Geodesy& Context() {
        if (!geodesy_)
            geodesy_ = std::make_unique<Geodesy>();
        return *geodesy_;
    }
    std::unique_ptr<Geodesy> geodesy_;
};

}  // namespace

}  // namespace tabtransform

extern "C" tabtransform::CoordinateSystems* tabtransform_window_systems() {
    return new tabtransform::WindowSystems();
}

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
    // A given source's pair is checked now: a ballpark one is refused when the move is made,
    // in the dialog, rather than by the run.
    explicit OwnedMove(const CrsMoveRequest& request)
        : request_(request), move_(geodesy_, request) {
        move_.CheckBeforeRun(false);
    }
    std::unique_ptr<FileMove> ForFile(const std::string& path, FileKind kind,
                                      std::string_view declared) override {
        try {
            return move_.ForFile(path, kind, declared);
        } catch (const MoveRefused& e) {
            // The command line's advice names its option; the window names its own field.
            const std::string_view said = e.what();
            if (request_.from.empty() && said.starts_with("no coordinate system"))
                throw MoveRefused("the file declares no coordinate system: give the source system");
            throw;
        }
    }

  private:
    CrsMoveRequest request_;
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
    std::shared_ptr<SystemMove> MakeMove(const std::string& from, const std::string& to,
                                         bool allowBallpark,
                                         const std::string& acceptBallpark) override {
        CrsMoveRequest request;
        request.to = to;
        request.from = from;
        request.allowBallpark = allowBallpark;
        request.acceptBallpark = acceptBallpark;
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

TABTRANSFORM_WINDOW_SYSTEMS_ENTRY tabtransform::CoordinateSystems* tabtransform_window_systems() {
    return new tabtransform::WindowSystems();
}

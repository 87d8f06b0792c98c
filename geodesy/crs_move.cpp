/*
 * Decides, file by file, how points go from a source coordinate system into one fixed target, or
 * refuses the move. ForFile settles the source, gets the operation through OperationFrom and hands
 * back a CrsFileMove, which carries the points and supplies the target's declaration. Operations
 * and declaration strings live in the Geodesy object, so it must outlive the CrsMove and the file
 * moves made from it.
 */
#include "geodesy/crs_move.h"

#include <algorithm>

namespace tabtransform {

namespace {

constexpr const char* kNoSource = "no coordinate system: give --from-crs";

class CrsFileMove : public FileMove {
  public:
    CrsFileMove(Geodesy& geodesy, const Operation& operation, const std::string* declaration,
                std::string path, double maxError, bool ownImage)
        : geodesy_(geodesy),
          operation_(operation),
          declaration_(declaration),
          path_(std::move(path)),
          maxError_(maxError),
          ownImage_(ownImage) {}
    void Carry(std::span<PlanePoint> points) override { operation_.Carry(points); }
    const std::string& Declaration() const override { return *declaration_; }
    ImageSize Image() override {
        if (ownImage_)
            return geodesy_.RasterSize(path_);
        const std::optional<std::string> raster = RasterOf(path_);
        if (!raster)
            throw MoveRefused("no raster beside " + path_ + " to read the image size from");
        return geodesy_.RasterSize(*raster);
    }
    double MaxError() const override { return maxError_; }

  private:
    Geodesy& geodesy_;
    const Operation& operation_;
    // Points into the target's record, which Geodesy holds: the MapInfo clause for a table, the
    // WKT for other kinds.
    const std::string* declaration_;
    std::string path_;
    double maxError_;
    bool ownImage_;  // a GeoTIFF is its own image; a sidecar's is the raster beside it
};

}  // namespace

CrsMove::CrsMove(Geodesy& geodesy, const CrsMoveRequest& request)
    : geodesy_(geodesy), request_(request), target_(geodesy.Read(request.to)) {
    // Checked once here, so the later steps can take the target as being on the Earth. A given
    // source is checked only when OperationFrom first sees it.
    if (!target_.OnEarth())
        throw GeodesyError("the target " + request.to + " is not a system on the Earth");
    if (!request.from.empty())
        from_ = geodesy.Read(request.from);
}

const Operation& CrsMove::OperationFrom(CoordinateSystem source) {
    if (!source.OnEarth())
        throw MoveRefused(kNoSource);
    const Operation& operation = geodesy_.Between(source, target_);
    if (operation.Facts().ballpark && !request_.allowBallpark) {
        throw MoveRefused("PROJ knows no datum shift from " + source.Name() + " to " +
                          target_.Name() +
                          ": only a ballpark transformation (off by metres to hundreds of "
                          "metres); " +
                          request_.acceptBallpark);
    }
    // Noted after the refusals above, so a pair that was refused does not appear in
    // OperationsUsed.
    const bool known = std::any_of(used_.begin(), used_.end(),
                                   [&](const Used& used) { return used.source == source; });
    if (!known)
        used_.push_back({source, &operation});
    return operation;
}

void CrsMove::CheckBeforeRun(bool tables) {
    if (tables && target_.MapInfo().empty())
        throw MoveRefused("MapInfo cannot express the target system " + target_.Name());
    // With a given source the pair is known now; OperationFrom refuses a ballpark one.
    if (from_)
        OperationFrom(*from_);
}


std::unique_ptr<FileMove> CrsMove::ForFile(const std::string& path, FileKind kind,
                                           std::string_view declared) {
    // A given source wins over what the file declares. Without one, tables, auxiliary files and
    // GeoTIFFs bring their system in `declared`; a world file states none itself, so DeclaredBy
    // looks to its raster.
    std::optional<CoordinateSystem> source = from_;
    if (!source) {
        try {
            if (kind == FileKind::RasterTable && !declared.empty())
                source = geodesy_.FromMapInfo(declared);
            else if ((kind == FileKind::AuxXml || kind == FileKind::GeoTiff) && !declared.empty())
                source = geodesy_.FromText(declared);
            else if (kind == FileKind::WorldFile)
                source = geodesy_.DeclaredBy(path, nullptr);
        } catch (const GeodesyError& e) {
            // A declaration that cannot be read becomes a refusal of this file, with Geodesy's
            // reason kept as the message.
            throw MoveRefused(e.what());
        }
    }
    if (!source)
        throw MoveRefused(kNoSource);
    const Operation& operation = OperationFrom(*source);
    const std::string* declaration = &target_.Wkt();
    if (kind == FileKind::RasterTable) {
        if (target_.MapInfo().empty())
            throw MoveRefused("MapInfo cannot express the target system " + target_.Name());
        declaration = &target_.MapInfo();
    }
    return std::make_unique<CrsFileMove>(geodesy_, operation, declaration, path, request_.maxError,
                                         kind == FileKind::GeoTiff);
}

}  // namespace tabtransform

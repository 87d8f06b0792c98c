#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/fit.h"
#include "formats/file_kind.h"

namespace tabtransform {

// A move of coordinates from one coordinate reference system into another, after a run's key:
// what the rewriters of a run between systems need, and nothing of how it is computed. The one
// library that knows the systems (geodesy/) implements it; the command line constructs it and
// hands it to the run, which hands it to the rewriters. Nothing here includes PROJ or GDAL.

// The size of a raster in pixels, as the raster itself says.
struct ImageSize {
    double width = 0;
    double height = 0;
};

// A move refused before the file is rewritten: no system to move from, a pair PROJ only joins by
// a ballpark guess, a target the file's format cannot state. what() names the reason; the run
// changes no file.
class MoveRefused : public ConversionError {
  public:
    using ConversionError::ConversionError;
};

// The move of one file's points.
class FileMove {
  public:
    virtual ~FileMove() = default;
    // Moves every point from the file's system into the target, exactly as the operation gives
    // it (nothing is rounded here), easting or longitude first on both sides. A point the
    // operation cannot move throws ConversionError naming it.
    virtual void Carry(std::span<PlanePoint> points) = 0;
    // The target's own statement in the file's form: a table's "CoordSys ..." clause, an
    // auxiliary file's WKT.
    virtual const std::string& Declaration() const = 0;
    // The raster the sidecar belongs to, its size read from it; throws MoveRefused when it cannot
    // be found or read.
    virtual ImageSize Image() = 0;
    // The largest misfit, in pixels, that an affine sidecar's fitted terms may have.
    virtual double MaxError() const = 0;
};

// The move of a run: one per run, asked once per file.
class SystemMove {
  public:
    virtual ~SystemMove() = default;
    // The move of the file at `path` (as chosen), of kind `kind`. `declared` is what the file
    // says of its own system: a table's CoordSys clause from "CoordSys" to the end of its line,
    // an auxiliary file's SRS text; empty when it says nothing. Throws MoveRefused.
    virtual std::unique_ptr<FileMove> ForFile(const std::string& path, FileKind kind,
                                              std::string_view declared) = 0;
};

}  // namespace tabtransform

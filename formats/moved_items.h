#pragma once

#include <cstddef>
#include <string>

namespace tabtransform {

// What a rewrite moved in one file.
struct MovedItems {
    std::size_t controlPoints = 0;  // control-point lines of a raster table
    bool worldFile = false;         // the six terms of a world file
    std::size_t geoTransforms = 0;  // <GeoTransform> elements
    std::size_t gcps = 0;           // <GCP> elements
    bool gcpList = false;           // a <GCPList> was found, even an empty one
    // A move between coordinate systems: the affine terms fitted to this many exactly moved
    // points of the image, and the largest distance, in pixels, between a point as the written
    // terms place it and as the move does.
    std::size_t fittedPoints = 0;
    double misfit = 0;

    // Whether anything at all was moved.
    bool Any() const { return controlPoints > 0 || worldFile || geoTransforms > 0 || gcps > 0; }
    // Whether these are the items of a raster table: control points only.
    bool OfTable() const { return !worldFile && geoTransforms == 0 && !gcpList; }

    bool operator==(const MovedItems&) const = default;
};

// What was moved, in words, for the report of a file.
//   4 control points -> "4 control points"        1 -> "1 control point"
//   a world file -> "world file"
//   a world file fitted to 441 points -> "world file, fitted to 441 points, largest misfit
//     0.0012 pixels"
//   one GeoTransform and 12 GCPs -> "geotransform and 12 GCPs"
//   a GeoTransform alone -> "geotransform"        1 GCP alone -> "1 GCP"
std::string MovedPhrase(const MovedItems& moved);

}  // namespace tabtransform

/*
 * Words the report of a rewrite: a world file comes before everything else, control points are
 * named only when there is no geotransform or GCP list, and any fit is added at the end.
 */
#include "formats/moved_items.h"

#include <cstdio>

namespace tabtransform {

std::string MovedPhrase(const MovedItems& moved) {
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string fitted;
    if (moved.fittedPoints > 0) {
        char misfit[32];
        // Two significant digits: 0.00123 becomes "0.0012".
        std::snprintf(misfit, sizeof misfit, "%.2g", moved.misfit);
        fitted = ", fitted to " + count(moved.fittedPoints, "point", "points") +
                 ", largest misfit " + misfit + " pixels";
    }
    if (moved.worldFile)
        return "world file" + fitted;
    std::string phrase;
    if (moved.geoTransforms == 1)
        phrase = "geotransform";
    else if (moved.geoTransforms > 1)
        phrase = count(moved.geoTransforms, "geotransform", "geotransforms");
    // Asks for the list, not the count, so an empty one reads "0 GCPs".
    if (moved.gcpList) {
        if (!phrase.empty())
            phrase += " and ";
        phrase += count(moved.gcps, "GCP", "GCPs");
    }
    if (phrase.empty())
        phrase = count(moved.controlPoints, "control point", "control points");
    return phrase + fitted;
}

}  // namespace tabtransform

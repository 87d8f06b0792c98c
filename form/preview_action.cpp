/*
 * Sorts the chosen paths into files read for drawing and paths left out with a reason, then draws
 * what was gathered. The SVG and painter outputs take the same files, points and words, so both
 * show one picture. Planning leaves the plan's language at its default; it is looked up at drawing
 * time, so a caller may set it in between.
 */
#include "form/preview_action.h"

#include "formats/file_kind.h"
#include "run/path_rule.h"

namespace tabtransform {

PreviewTexts WindowPreviewTexts(Language language) {
    PreviewTexts texts;
    texts.before = Wording(Phrase::PictureBefore, language);
    texts.after = Wording(Phrase::PictureAfter, language);
    texts.station = Wording(Phrase::PictureStation, language);
    texts.sight = Wording(Phrase::PictureSight, language);
    texts.units = Wording(Phrase::PictureUnits, language);
    return texts;
}

PreviewPlan PlanPreview(const std::vector<std::string>& paths, std::string_view rounding,
                        const Key& key, char separator, SystemMove* move,
                        GeoTiffAccess* geoTiffs) {
    PreviewPlan plan;
    for (const std::string& path : paths) {
        // This test precedes any reading, so a path with a reason to skip is never opened.
        if (const SkipReason why = SkipReasonOf(path); why != SkipReason::None) {
            plan.skipped.push_back({path, why});
            continue;
        }
        if (KindOfPath(path) == FileKind::GeoTiff) {
            if (!geoTiffs) {
                plan.skipped.push_back({path, SkipReason::NoGeoTiffs});
                continue;
            }
            std::string text;
            try {
                text = geoTiffs->Read(path);
            } catch (const ConversionError& e) {
                // Unlike a skipped path, a failed read ends the whole plan: the exception leaves
                // and the files gathered so far are dropped.
                throw RunFailure(e.what(), path, 0);
            }
            // Empty text is not an error here, so the loop goes on to the next path.
            if (text.empty()) {
                plan.skipped.push_back({path, SkipReason::NoGeoreferencing});
                continue;
            }
            plan.files.push_back(ReadPreviewGeoTiff(path, text, rounding, key, move, separator));
            continue;
        }
        // A null `move` selects the overload without one, so the pointer is dereferenced only when
        // set.
        plan.files.push_back(move ? ReadPreviewFile(path, rounding, key, *move, separator)
                                  : ReadPreviewFile(path, rounding, key, separator));
    }
    // get_if gives null for another kind of key, and params then keeps its defaults.
    if (const auto* params = std::get_if<TransformParameters>(&key))
        plan.params = *params;
    return plan;
}

std::string PreviewPlan::Svg() const {
    return PreviewSvg(files, params, WindowPreviewTexts(language));
}

void PreviewPlan::Draw(PreviewPainter& painter) const {
    DrawPreview(files, params, WindowPreviewTexts(language), painter);
}

}  // namespace tabtransform

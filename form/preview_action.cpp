#include "form/preview_action.h"

#include <sys/stat.h>

#include "conversion/conversion_run.h"
#include "conversion/safe_replace.h"

namespace tabtransform {

PreviewTexts WindowPreviewTexts() {
    PreviewTexts texts;
    texts.before = "до";
    texts.after = "после";
    texts.station = "точка стояния";
    texts.sight = "точка визирования";
    texts.units = "единиц карты";
    return texts;
}

PreviewPlan PlanPreview(const std::vector<std::string>& paths, std::string_view rounding,
                        const Key& key, char separator) {
    PreviewPlan plan;
    for (const std::string& path : paths) {
        struct stat info;
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !HasTabExtension(path) ||
            IsLeftoverTemporary(path)) {
            plan.skipped.push_back(path);
            continue;
        }
        plan.files.push_back(ReadPreviewFile(path, rounding, key, separator));
    }
    if (const auto* params = std::get_if<TransformParameters>(&key))
        plan.params = *params;
    plan.svg = PreviewSvg(plan.files, plan.params, WindowPreviewTexts());
    return plan;
}

void PreviewPlan::Draw(PreviewPainter& painter) const {
    DrawPreview(files, params, WindowPreviewTexts(), painter);
}

}  // namespace tabtransform

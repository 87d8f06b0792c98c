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
    std::vector<PreviewFile> files;
    for (const std::string& path : paths) {
        struct stat info;
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !HasTabExtension(path) ||
            IsLeftoverTemporary(path)) {
            plan.skipped.push_back(path);
            continue;
        }
        files.push_back(ReadPreviewFile(path, rounding, key, separator));
    }
    const auto* params = std::get_if<TransformParameters>(&key);
    plan.svg = PreviewSvg(files, params ? *params : TransformParameters{}, WindowPreviewTexts());
    return plan;
}

}  // namespace tabtransform

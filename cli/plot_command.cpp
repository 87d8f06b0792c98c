#include "cli/plot_command.h"

#include "run/conversion_run.h"
#include "preview/preview_svg.h"
#include "run/run_report.h"
#include "files/safe_replace.h"
#include "files/system_files.h"
#include "formats/text_rewrite.h"

namespace tabtransform {

namespace {

// Why the run would skip a path without reading it; empty when it would read it.
std::string SkipReasonOf(const std::string& path) {
    FileStamp stamp;
    if (const SystemError error = StampOf(path, stamp); error != 0)
        return ErrorText(error);
    if (!stamp.regular)
        return "not a regular file";
    if (!HasTabExtension(path))
        return "no .TAB in its name";
    if (IsLeftoverTemporary(path))
        return "a temporary file left by an interrupted rewrite";
    return {};
}

}  // namespace

int PlotCommand(const std::string& picture, const std::vector<std::string>& paths,
                std::string_view rounding, const Key& key, std::ostream& err) {
    bool allDrawn = true;
    std::vector<PreviewFile> files;
    for (const std::string& path : paths) {
        if (const std::string why = SkipReasonOf(path); !why.empty()) {
            err << "skipped: " << path << " (" << why << ")\n";
            allDrawn = false;
            continue;
        }
        try {
            files.push_back(ReadPreviewFile(path, rounding, key));
        } catch (const RunFailure& failure) {
            err << "tabtransform-cli: " << WithFullStop(failure.what()) << '\n';
            return 1;
        }
        const std::size_t n = files.back().before.size();
        err << "drawn: " << path << " (" << n << " control point" << (n == 1 ? "" : "s") << ")\n";
        allDrawn = allDrawn && n > 0;
    }
    // The station and sighting points belong to the two-point key alone.
    const auto* params = std::get_if<TransformParameters>(&key);
    const std::string svg = PreviewSvg(files, params ? *params : TransformParameters{});
    OutputFile out;
    SystemError error = out.Create(picture, false, false);
    if (error == 0)
        error = out.Write(svg);
    if (error == 0)
        error = out.Close();
    if (error != 0) {
        err << "tabtransform-cli: cannot write " << picture << ": " << ErrorText(error) << '\n';
        return 1;
    }
    return allDrawn ? 0 : 1;
}

}  // namespace tabtransform

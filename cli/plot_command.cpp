/*
 * Draws a set of files before and after a key into one SVG picture. Each path goes through the
 * run's skip rule, then a GeoTIFF's georeferencing is read through `geoTiffs` while other kinds
 * are read by path, and the results gather in `files`. The picture is created only after the last
 * path is read, so a failed read leaves the output path untouched. Skipped paths lower the exit
 * status but don't stop the drawing.
 */
#include "cli/plot_command.h"

#include "files/system_files.h"
#include "formats/file_kind.h"
#include "formats/moved_items.h"
#include "formats/text_rewrite.h"
#include "preview/preview_svg.h"
#include "run/path_rule.h"
#include "run/run_report.h"

namespace tabtransform {

int PlotCommand(const std::string& picture, const std::vector<std::string>& paths,
                std::string_view rounding, const Key& key, std::ostream& err,
                SystemMove* move, GeoTiffAccess* geoTiffs) {
    bool allDrawn = true;
    std::vector<PreviewFile> files;
    for (const std::string& path : paths) {
        // The run's own rule: what it would skip is named, with its reason, and not drawn.
        if (const SkipReason why = SkipReasonOf(path); why != SkipReason::None) {
            err << "skipped: " << path << " (" << SkipReasonText(why) << ")\n";
            allDrawn = false;
            continue;
        }
        const bool geoTiff = KindOfPath(path) == FileKind::GeoTiff;
        try {
            std::string text;
            if (geoTiff && geoTiffs) {
                try {
                    text = geoTiffs->Read(path);
                } catch (const ConversionError& e) {
                    // The outer catch takes RunFailure alone, so the error is turned into one
                    // here, with the path added.
                    throw RunFailure(e.what(), path, 0);
                }
            }
            // A missing `geoTiffs` is tested before the text, which is empty in that case too and
            // would otherwise be reported as a file without georeferencing.
            const SkipReason why = !geoTiff        ? SkipReason::None
                                   : !geoTiffs     ? SkipReason::NoGeoTiffs
                                   : text.empty()  ? SkipReason::NoGeoreferencing
                                                   : SkipReason::None;
            if (why != SkipReason::None) {
                err << "skipped: " << path << " (" << SkipReasonText(why) << ")\n";
                allDrawn = false;
                continue;
            }
            files.push_back(geoTiff ? ReadPreviewGeoTiff(path, text, rounding, key, move)
                            : move  ? ReadPreviewFile(path, rounding, key, *move)
                                    : ReadPreviewFile(path, rounding, key));
        } catch (const RunFailure& failure) {
            err << "tabtransform-cli: " << WithFullStop(failure.what()) << '\n';
            return 1;
        }
        // What was drawn, in the run's words: "4 control points", "world file", "geotransform
        // and 12 GCPs".
        const MovedItems& moved = files.back().moved;
        err << "drawn: " << path << " (" << MovedPhrase(moved) << ")\n";
        // A file in which nothing moves is still drawn, but the status becomes 1.
        allDrawn = allDrawn && moved.Any();
    }
    // The station and sighting points belong to the two-point key alone.
    const auto* params = std::get_if<TransformParameters>(&key);
    // For another kind of key get_if gives null, and default parameters stand in. `files` may be
    // empty here, when every path was skipped.
    const std::string svg = PreviewSvg(files, params ? *params : TransformParameters{});
    OutputFile out;
    SystemError error = out.Create(picture, false, false);
    // Each step runs only while `error` is 0, so the first failure is the one reported; a failure
    // at Close counts as well.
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

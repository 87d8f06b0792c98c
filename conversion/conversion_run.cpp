#include "conversion/conversion_run.h"

#include <sys/stat.h>

#include <algorithm>

namespace tabtransform {

std::size_t RunReport::Count(FileOutcome outcome) const {
    return static_cast<std::size_t>(std::count_if(
        files.begin(), files.end(), [&](const FileResult& f) { return f.outcome == outcome; }));
}

bool RunReport::Complete() const {
    return std::all_of(files.begin(), files.end(), [](const FileResult& f) {
        return f.outcome == FileOutcome::Rewritten && f.controlPoints > 0;
    });
}

bool HasTabExtension(std::string_view path) {
    // Only ASCII letters matter to ".TAB", so the locale's upper case is plain ASCII here.
    for (std::size_t i = 0; i + 4 <= path.size(); ++i) {
        if (path[i] != '.')
            continue;
        auto upper = [&](std::size_t k) {
            const char c = path[i + k];
            return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        };
        if (upper(1) == 'T' && upper(2) == 'A' && upper(3) == 'B')
            return true;
    }
    return false;
}

RunReport RunConversion(const std::vector<std::string>& paths, std::string_view rounding,
                        const TransformParameters& params, RunObserver* observer,
                        const FileOps& ops) {
    RunReport report;
    report.files.reserve(paths.size());
    if (observer)
        observer->Started(paths.size());
    TMapPoint point;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (observer)
            observer->FileStarting(i, path);
        struct stat info;
        FileResult result;
        if (ops.stat(path.c_str(), &info) != 0) {
            result.path = path;
            result.reason = "not an existing file";
        } else if (!S_ISREG(info.st_mode)) {
            result.path = path;
            result.reason = "not a regular file";
        } else if (!HasTabExtension(path)) {
            result.path = path;
            result.reason = "no .TAB in its name";
        } else if (IsLeftoverTemporary(path)) {
            result.path = path;
            result.reason = "temporary file of an interrupted rewrite";
        } else {
            result = ConvertTabFile(path, rounding, point, params, ops);
        }
        report.files.push_back(result);
        if (observer)
            observer->FileFinished(report.files.back());
    }
    return report;
}

}  // namespace tabtransform

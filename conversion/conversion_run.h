#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/run_report.h"
#include "conversion/safe_replace.h"

namespace tabtransform {

// Follows a run; every call comes on the thread that runs it.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // Before the first path: how many there are.
    virtual void Started(std::size_t /*count*/) {}
    // Every path, skipped ones included, is reported in order: FileStarting of path number
    // `index` (from 0), then its FileFinished. Files are brought to disk several at a time, so
    // the reports of a few paths may come together, after the work on them. When a failure ends
    // the run, FileStarting of the failing path is the last call.
    virtual void FileStarting(std::size_t /*index*/, const std::string& /*path*/) {}
    virtual void FileFinished(const FileResult& /*result*/) {}
};

// Whether a path's upper-case form holds ".TAB" anywhere: a raster table, unless the ending of a
// world file or an auxiliary file says otherwise (KindOfPath).
bool HasTabExtension(std::string_view path);

// Converts the chosen paths in order with one work record. A path that is not an existing regular
// file, or of no kind a run rewrites (KindOfPath), or a temporary file left by an interrupted
// rewrite, is skipped; the others (raster tables, world files, auxiliary files) go through
// ConvertTabFile, in batches: while the files of one batch are flushed to disk
// side by side and put in place in order on threads of the run's own, the next files are
// rewritten. Paths are reported in order. A file met again is put in place before it is read
// again. A RunFailure ends the run: files before it stay converted, those after it are not
// touched.
RunReport RunConversion(const std::vector<std::string>& paths, std::string_view rounding,
                        const TransformParameters& params, RunObserver* observer = nullptr,
                        const FileOps& ops = SystemFileOps());

}  // namespace tabtransform

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/tab_file.h"

namespace tabtransform {

// Follows a run; every call comes on the thread that runs it.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // Before the first path: how many there are.
    virtual void Started(std::size_t /*count*/) {}
    // Before path number `index` (from 0) is looked at, skipped ones included.
    virtual void FileStarting(std::size_t /*index*/, const std::string& /*path*/) {}
    virtual void FileFinished(const FileResult& /*result*/) {}
};

struct RunReport {
    std::vector<FileResult> files;  // one per chosen path, in order

    std::size_t Count(FileOutcome outcome) const;
    std::size_t Rewritten() const { return Count(FileOutcome::Rewritten); }
    // Every path rewritten, each with at least one control point.
    bool Complete() const;
};

// Whether a path is one the run converts: its upper-case form holds ".TAB" anywhere.
bool HasTabExtension(std::string_view path);

// Converts the chosen paths in order with one work record. A path that is not an existing regular
// file, or without ".TAB", or a temporary file left by an interrupted rewrite, is skipped; the
// others go through ConvertTabFile. A RunFailure ends the run: files before it stay converted,
// those after it are not touched.
RunReport RunConversion(const std::vector<std::string>& paths, std::string_view rounding,
                        const TransformParameters& params, RunObserver* observer = nullptr,
                        const FileOps& ops = SystemFileOps());

}  // namespace tabtransform

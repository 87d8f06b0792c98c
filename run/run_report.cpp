/*
 * Words a failure with its place and tallies a report's results, counting `files` afresh on each
 * call so that no stored total can go stale.
 */
#include "run/run_report.h"

#include <algorithm>
#include <utility>

namespace tabtransform {

namespace {

std::string Located(const std::string& message, const std::string& path, std::size_t line) {
    if (path.empty() && line == 0)
        return message;
    std::string text = message + " (" + path;
    if (line > 0)
        text += ", line " + std::to_string(line);
    return text + ")";
}

}  // namespace

// The base is initialised before the members, so Located reads `message` and `path` while they are
// still whole; the moves come after.
RunFailure::RunFailure(std::string message, std::string path, std::size_t line)
    : ConversionError(Located(message, path, line)),
      message_(std::move(message)),
      path_(std::move(path)),
      line_(line) {}

std::size_t RunReport::Count(FileOutcome outcome) const {
    return static_cast<std::size_t>(std::count_if(
        files.begin(), files.end(), [&](const FileResult& f) { return f.outcome == outcome; }));
}

namespace {

bool IsConverted(const FileResult& f) {
    return f.outcome == FileOutcome::Rewritten && f.Moved();
}

}  // namespace

std::size_t RunReport::Converted() const {
    return static_cast<std::size_t>(std::count_if(files.begin(), files.end(), IsConverted));
}

// With no failure, an empty `files` gives true, while a single skipped path gives false.
bool RunReport::Complete() const {
    return !failure && std::all_of(files.begin(), files.end(), IsConverted);
}

}  // namespace tabtransform

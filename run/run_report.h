#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "formats/moved_items.h"
#include "core/errors.h"

namespace tabtransform {

// A failure that ends a conversion run, with where it happened: the message first, then the path
// as chosen and, for a rewrite failure, the line (counted from 1; 0 when no line is concerned).
//   what(): "'abc' is not a valid floating point value (/data/A.TAB, line 7)"
//   what(): "Cannot write file \"/data/A.TAB\". No space left on device (/data/A.TAB)"
//   what(): "the journal is full" (no path)
class RunFailure : public ConversionError {
  public:
    RunFailure(std::string message, std::string path, std::size_t line);
    const std::string& Message() const { return message_; }
    const std::string& Path() const { return path_; }
    std::size_t Line() const { return line_; }

  private:
    std::string message_;
    std::string path_;
    std::size_t line_;
};

enum class FileOutcome {
    Rewritten,    // read and rewritten: replaced by its new text where something was moved in it
                  // (FileResult::Moved()); one with nothing to move (no control points, an empty
                  // list of GCPs) is left byte for byte as it was, line ends included
    Skipped,      // not an existing regular file, or not of a kind a run rewrites
    NotWritable,  // no write permission (bits or access): left as it was
    WriteFailed,  // the new text could not be put in place, or the replacing stopped before
                  // it (a closing thread failed): left as it was
};

// Why a path was skipped, for readers that word it themselves; the rule that decides is in
// run/path_rule.h.
enum class SkipReason {
    None,
    Missing,         // no such file
    NotRegular,      // a folder, a pipe, a device
    OtherKind,       // its name is of no kind a run rewrites (FileKind::Other): not a raster
                     // table, world file or auxiliary file
    Leftover,        // the temporary file of an interrupted rewrite
    NoGeoreferencing,  // a GeoTIFF holding neither a geotransform nor GCPs
    NoGeoTiffs,        // a GeoTIFF, in a program built without GDAL, which alone writes them
};

struct FileResult {
    std::string path;  // as chosen
    FileOutcome outcome = FileOutcome::Skipped;
    std::string reason;  // in words: the system's reason, or why it was skipped
    SkipReason skip = SkipReason::None;
    std::size_t lines = 0;
    std::size_t controlPoints = 0;  // control-point lines rewritten
    MovedItems moved;               // what was moved; for a table, moved.controlPoints too

    // Whether anything was moved in the file: a rewritten file is replaced only then.
    bool Moved() const { return controlPoints > 0 || moved.Any(); }
};

// What a run did. A run either replaced files, one result per chosen path, or stopped before
// replacing any: then `failure` says why and where (or `cancelled` is set), no file was changed,
// and `files` holds only the paths set aside without reading (skipped, not writable).
struct RunReport {
    std::vector<FileResult> files;  // in the order chosen
    std::optional<RunFailure> failure;
    // Called off before its first replacement (RunOptions::stop): no failure, no file changed.
    bool cancelled = false;

    // The run stopped before its first replacement.
    bool NothingChanged() const { return failure.has_value() || cancelled; }

    std::size_t Count(FileOutcome outcome) const;
    // Files rewritten: those converted, and those left as they were with nothing to move.
    std::size_t Rewritten() const { return Count(FileOutcome::Rewritten); }
    // Files converted: replaced by their new text, with something moved in each.
    std::size_t Converted() const;
    // Every path converted.
    bool Complete() const;
};

}  // namespace tabtransform

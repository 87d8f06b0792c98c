#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "conversion/file_ops.h"
#include "core/errors.h"
#include "core/transform.h"

namespace tabtransform {

// A failure that ends a conversion run, with where it happened: the original message first, then
// the path as chosen and, for a rewrite failure, the line (counted from 1; 0 when no line is
// concerned).
//   what(): "'abc' is not a valid floating point value (/data/A.TAB, line 7)"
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

struct RewriteStats {
    std::size_t lines = 0;
    std::size_t controlPoints = 0;
};

// Rewrites a whole text, chunk by chunk: `read` fills a buffer and returns how many bytes it gave
// (0 at the end); `write` takes the rewritten bytes, every line followed by CR LF. Memory stays
// bounded by the longest line. A failure of RewriteTabLine throws RunFailure with an empty path
// and the line number, a line too long for memory "Text exceeds memo capacity"; failures of
// `read` and `write` pass through as they are.
RewriteStats RewriteTabText(const std::function<std::size_t(char*, std::size_t)>& read,
                            const std::function<void(std::string_view)>& write,
                            std::string_view rounding, TMapPoint& point,
                            const TransformParameters& params);

enum class FileOutcome {
    Rewritten,    // replaced by its rewritten text
    Skipped,      // not an existing regular file, or no ".TAB" in its upper-case path
    NotWritable,  // no write permission (bits or access): left as it was
    WriteFailed,  // the new text could not be written or put in place: left as it was
};

// Why a path was skipped, for readers that word it themselves.
enum class SkipReason {
    None,
    Missing,         // no such file
    NotRegular,      // a folder, a pipe, a device
    NoTabExtension,  // no ".TAB" in its upper-case path
    Leftover,        // the temporary file of an interrupted rewrite
};

struct FileResult {
    std::string path;  // as chosen
    FileOutcome outcome = FileOutcome::Skipped;
    std::string reason;  // in words: the system's reason, or why it was skipped
    SkipReason skip = SkipReason::None;
    std::size_t lines = 0;
    std::size_t controlPoints = 0;  // control-point lines rewritten
};

// Whether a path names a temporary file that a rewrite left behind when it was killed
// (".NAME.tabtransform-XXXXXX", six letters or digits at the end): part of a new text, never a
// table of its own, though its name holds ".TAB".
bool IsLeftoverTemporary(std::string_view path);

// Rewrites one file in place and all at once: the new text goes to a temporary file beside it
// (".NAME.tabtransform-XXXXXX", NAME cut short when the whole would be too long for a file name),
// is flushed to disk, takes the original's permissions and owner,
// and is renamed over the original (over the target of a symbolic link, which stays a link).
// Until that rename the original is untouched; on any failure the temporary file is removed.
// Throws RunFailure when the file cannot be read ("Cannot open file "%s". %s"), a line cannot be
// rewritten or does not fit in memory; write failures are reported in the result instead.
FileResult ConvertTabFile(const std::string& path, std::string_view rounding, TMapPoint& point,
                          const TransformParameters& params, const FileOps& ops = SystemFileOps());

// ConvertTabFile in three steps, for a run that has many files to bring to disk: a disk flushes
// its cache once for several files flushed side by side, but once per file for files flushed one
// after the other. The constructor rewrites the file into its temporary file; Flush brings that
// file to disk; Place checks that the original is still the file that was read and renames the
// temporary file over it. Flush and Place may run on any thread, one at a time for one file.
// ConvertTabFile is the three in a row and then SyncFolder of Folder().
class StagedRewrite {
  public:
    // Throws RunFailure as ConvertTabFile does. A file that is skipped, not writable, or whose
    // temporary file cannot be made or written has its result at once: Final() is true.
    StagedRewrite(const std::string& path, std::string_view rounding, TMapPoint& point,
                  const TransformParameters& params, const FileOps& ops = SystemFileOps());
    // Closes what is still open and removes the temporary file unless it was placed.
    ~StagedRewrite();
    StagedRewrite(const StagedRewrite&) = delete;
    StagedRewrite& operator=(const StagedRewrite&) = delete;

    bool Final() const { return final_; }
    const FileResult& Result() const { return result_; }
    // Bytes written into the temporary file.
    std::size_t Bytes() const { return bytes_; }
    // The folder of the file replaced: flush it once the rename must last.
    const std::string& Folder() const { return folder_; }
    // The file as it was read: device, inode, size and time of change.
    const struct stat& Identity() const { return original_; }

    // fsync of the temporary file; a failure is kept for Place. Only the first call acts.
    void Flush();
    // Flushes unless that was done, puts the file in place and returns the final result.
    const FileResult& Place();

  private:
    void Stage(std::string_view rounding, TMapPoint& point, const TransformParameters& params);
    // WriteFailed with `why`, or the system's text for `error` when there is no `why`.
    const FileResult& Fail(int error, const char* why = nullptr);
    void Release();

    const FileOps& ops_;
    FileResult result_;
    bool final_ = false;
    int input_ = -1;
    int output_ = -1;
    struct stat original_ {};
    std::string target_;
    std::string folder_;
    std::string temporary_;
    bool placed_ = false;
    bool flushed_ = false;
    int flushError_ = 0;
    std::size_t bytes_ = 0;
};

// Brings a folder's entries to disk, so that a rename in it lasts; failures are ignored, as the
// renamed file itself is already safe.
void SyncFolder(const std::string& folder, const FileOps& ops = SystemFileOps());

}  // namespace tabtransform

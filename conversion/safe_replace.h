#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "conversion/file_ops.h"
#include "conversion/run_report.h"
#include "core/key.h"

namespace tabtransform {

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
                          const Key& key, const FileOps& ops = SystemFileOps());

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
                  const Key& key, const FileOps& ops = SystemFileOps());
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
    void Stage(std::string_view rounding, TMapPoint& point, const Key& key);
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

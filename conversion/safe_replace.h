#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "conversion/file_ops.h"

namespace tabtransform {

// Whether a path names a temporary file that a rewrite left behind when it was killed
// (".NAME.tabtransform-XXXXXX", six letters or digits at the end): part of a new text, never a
// table of its own, though its name holds ".TAB".
//   "/d/.a.tab.tabtransform-Ab12Cd" -> true      "/d/a.tab.tabtransform-Ab12Cd" -> false
bool IsLeftoverTemporary(std::string_view path);

// The file a rename must replace, as an absolute path: the file a symbolic link ends at (links
// resolved all the way), so that the link stays a link; the path itself, made absolute, for a
// file that is no link; the path as it is where it cannot be resolved.
//   "/d/link.tab" -> "/data/real.tab"     "a.tab" in /d -> "/d/a.tab"
std::string ResolveTarget(const std::string& path);

// The folder of a path: "/d/a.tab" -> "/d", "a.tab" -> ".", "/a.tab" -> "/".
std::string FolderOf(const std::string& path);

// 0 when the file described by `info` may be written by this process, else why not (an errno).
// A file without any write bit counts as read-only even for root.
int WriteDenied(const std::string& path, const struct stat& info);

// A new text on its way to replace one file. It is written into a temporary file in the folder of
// the file it replaces, so that one rename puts it in place:
// - unnamed (O_TMPFILE) where the file system has such files: nothing of it is left when the
//   program dies before ReplaceTarget; ReplaceTarget gives it the name
//   ".NAME.tabtransform-XXXXXX" for the moment between its link and its rename;
// - named ".NAME.tabtransform-XXXXXX" from the start where the file system has no unnamed files,
//   or where the caller keeps no descriptor open for it (`keepOpen` false): the descriptor is
//   closed once the text is written, and a killed program leaves the file behind.
// NAME is the target's name, cut short when the whole would be too long for a file name.
//   TemporaryFile t(ops);
//   if (t.Create("/d/a.tab", true) == 0 && t.Write(text) == 0 && t.FinishWriting() == 0)
//       /* bring the file system to disk (SyncFileSystem), then */ t.ReplaceTarget();
// Every call returns 0 or the errno of the failure. The destructor closes the descriptor and
// removes a named file that was not renamed.
class TemporaryFile {
  public:
    explicit TemporaryFile(const FileOps& ops) : ops_(ops) {}
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file beside `target` (a path with links already resolved).
    int Create(const std::string& target, bool keepOpen);
    int Write(std::string_view bytes);
    // Owner and group where they may be given (silently kept as they are otherwise), and the
    // permission bits of `original`.
    int TakeOwnerAndMode(const struct stat& original);
    // The text is complete: a named file gives up its descriptor.
    int FinishWriting();
    // Reads the text written so far from `offset` on (for a file chosen twice in one run);
    // returns the bytes read, -1 with errno on failure.
    ssize_t ReadBack(char* buffer, std::size_t size, off_t offset);
    // fsync of this one file.
    int Sync();
    // Names the file (when unnamed) and renames it over the target.
    int ReplaceTarget();

    const std::string& Target() const { return target_; }
    const std::string& Folder() const { return folder_; }
    bool Unnamed() const { return unnamed_; }
    // The descriptor, -1 once a named file gave it up.
    int Descriptor() const { return fd_; }

  private:
    int Reopen();

    const FileOps& ops_;
    std::string target_;
    std::string folder_;
    std::string name_;  // empty while unnamed, and once renamed
    int fd_ = -1;
    bool unnamed_ = false;
};

// Brings every file of the file system that holds `folder` to disk (syncfs). 0 or errno.
int SyncFileSystem(const std::string& folder, const FileOps& ops = SystemFileOps());

// Brings a folder's entries to disk, so that a rename in it lasts; failures are ignored, as the
// renamed file itself is already safe.
void SyncFolder(const std::string& folder, const FileOps& ops = SystemFileOps());

}  // namespace tabtransform

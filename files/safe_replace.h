#pragma once

// The replacement of a file by a new text in one step, and what the run asks of the system about
// the files it replaces. One interface, implemented once for POSIX systems (safe_replace.cpp)
// and once for Windows (safe_replace_win32.cpp).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_ops.h"
#include "files/system_files.h"

namespace tabtransform {

// Whether a path names a temporary file that a rewrite left behind when it was killed
// (".NAME.tabtransform-XXXXXX", six letters or digits at the end): part of a new text, never a
// table of its own, though its name holds ".TAB".
//   "/d/.a.tab.tabtransform-Ab12Cd" -> true      "/d/a.tab.tabtransform-Ab12Cd" -> false
//   "C:\\d\\.a.tab.tabtransform-Ab12Cd" -> true (on Windows)
bool IsLeftoverTemporary(std::string_view path);

// The file a rename must replace, as an absolute path: the file a symbolic link ends at (links
// resolved all the way), so that the link stays a link; the path itself, made absolute, for a
// file that is no link; the path as it is where it cannot be resolved. On Windows the full path.
//   "/d/link.tab" -> "/data/real.tab"     "a.tab" in /d -> "/d/a.tab"
std::string ResolveTarget(const std::string& path);

// The folder of a path: "/d/a.tab" -> "/d", "a.tab" -> ".", "/a.tab" -> "/"; on Windows
// "C:\\d\\a.tab" -> "C:\\d", "C:\\a.tab" -> "C:\\", "C:a.tab" -> "C:".
std::string FolderOf(const std::string& path);

// 0 when the file described by `stamp` may be written by this process, else why not. A file
// without any write bit counts as read-only even for root; on Windows, a file with the read-only
// attribute. For root and the file's owner the permission bits decide: a file the system guards
// beyond them (the immutable attribute) is refused at its replacement, and reported then.
SystemError WriteDenied(const std::string& path, const FileStamp& stamp);

// 0 when the file described by `stamp` may be changed where it is, without a new file beside
// it, else why not: what WriteDenied says, and then, for root too, a file system mounted
// read-only (EROFS), which a table shows in the check of its folder but a file changed in place
// would show only once its write fails. On Windows what WriteDenied says, and then whatever
// keeps the file from being opened for writing now: a read-only volume (ERROR_WRITE_PROTECT), the
// file's permissions, another program holding it open without sharing it for writing
// (ERROR_SHARING_VIOLATION).
//   "/media/ro/a.tif" mode 0644 on a file system mounted read-only, root -> EROFS
//   "/d/a.tif" mode 0444, root -> EACCES        "/d/a.tif" mode 0644, root -> 0
SystemError InPlaceWriteDenied(const std::string& path, const FileStamp& stamp);

// 0 when a new file may be made in `folder`, else why not.
SystemError FolderWriteDenied(const std::string& folder);

// The open files a run's temporary files may use, for as long as the object lives. Where `files`
// temporary files need more descriptors than the soft limit of open files leaves, the soft limit
// is raised to the hard one; the destructor puts it back as it was, so that the process (and any
// program it starts later) keeps the limit it was given. Budget() is how many temporary files may
// keep their descriptors open: the soft limit less a reserve for everything else. Runs at the
// same time in one process keep the raise until the last of them ends. On Windows, where handles
// are not counted against a small limit, every file may.
//   soft limit 1024, hard 4096, 3000 files:
//   { OpenFilesLimit limit(3000);   // soft limit 4096 meanwhile, limit.Budget() 3968
//   }                               // soft limit 1024 again
class OpenFilesLimit {
  public:
    explicit OpenFilesLimit(std::size_t files);
    ~OpenFilesLimit();
    OpenFilesLimit(const OpenFilesLimit&) = delete;
    OpenFilesLimit& operator=(const OpenFilesLimit&) = delete;

    std::size_t Budget() const { return budget_; }

  private:
    std::size_t budget_ = 0;
};

// A new text on its way to replace one file. It is written into a temporary file in the folder of
// the file it replaces, so that one rename puts it in place. On POSIX systems:
// - unnamed (O_TMPFILE) where the file system has such files: nothing of it is left when the
//   program dies before ReplaceTarget; ReplaceTarget gives it the name
//   ".NAME.tabtransform-XXXXXX" for the moment between its link and its rename;
// - named ".NAME.tabtransform-XXXXXX" from the start where the file system has no unnamed files,
//   or where the caller keeps no descriptor open for it (`keepOpen` false): the descriptor is
//   closed once the text is written, and a killed program leaves the file behind.
// On Windows named, opened without sharing and marked for deletion while its handle is open
// (a delete disposition) before Create returns: nothing of it is left when the program dies
// between Create and ReplaceTarget, which takes the mark back and renames it over the target
// through its handle (FILE_RENAME_INFO, ReplaceIfExists); it is flushed with FlushFileBuffers
// before the rename and after it.
// NAME is the target's name, cut short when the whole would be too long for a file name.
//   TemporaryFile t(ops);
//   if (t.Create("/d/a.tab", true) == 0 && t.Write(text) == 0 && t.FinishWriting() == 0)
//       /* bring the file system to disk (SyncFileSystem), then */ t.ReplaceTarget();
// Every call returns 0 or the system's error. The destructor closes the descriptor and
// removes a named file that was not renamed.
class TemporaryFile {
  public:
    explicit TemporaryFile(const FileOps& ops) : ops_(ops) {}
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file beside `target` (a path with links already resolved).
    SystemError Create(const std::string& target, bool keepOpen);
    SystemError Write(std::string_view bytes);
    // Owner and group where they may be given (silently kept as they are otherwise), and the
    // permission bits of `original`; on Windows its attributes. With the stamp of the folder, a
    // file that a new file's owner and group already match is not given them again.
    SystemError TakeOwnerAndMode(const FileStamp& original, const FileStamp* folder = nullptr);
    // The text is complete: a named file gives up its descriptor.
    SystemError FinishWriting();
    // Reads the text written so far from `offset` on (for a file chosen twice in one run); `got`
    // is 0 at its end.
    SystemError ReadBack(char* buffer, std::size_t size, std::uint64_t offset, std::size_t& got);
    // Brings this one file to disk (fsync; FlushFileBuffers).
    SystemError Sync();
    // Names the file (when unnamed) and renames it over the target.
    SystemError ReplaceTarget();

    const std::string& Target() const { return target_; }
    const std::string& Folder() const { return folder_; }
    bool Unnamed() const { return unnamed_; }

  private:
    SystemError Reopen();

    const FileOps& ops_;
    std::string target_;
    std::string folder_;
    std::string name_;           // empty while unnamed, and once renamed
    std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE; -1 when closed
    bool unnamed_ = false;
};

// Brings every file of the file system that holds `folder` to disk (syncfs). 0 or the error; on
// Windows, where no such call is open to every user, always an error, and each file is flushed
// by itself.
SystemError SyncFileSystem(const std::string& folder, const FileOps& ops = SystemFileOps());

// Brings a folder's entries to disk, so that a rename in it lasts; failures are ignored, as the
// renamed file itself is already safe. Nothing to do on Windows, where the renamed file is
// flushed after its rename.
void SyncFolder(const std::string& folder, const FileOps& ops = SystemFileOps());

}  // namespace tabtransform

#pragma once

// The file services of the system in one form for every system, for the journal of runs, the
// preview and the run: errors, which file a path names, reading, new files, folders, a lock and
// the user's state folder. Paths are UTF-8; on Windows they reach the system as UTF-16. Each
// system has its own implementation (system_files_posix.cpp, system_files_win32.cpp).

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_ops.h"

namespace tabtransform {

class InputFile;

// A failure the system reported: errno on POSIX systems, a Win32 error code on Windows; 0 for
// none.
using SystemError = int;

// The system's text for an error, in the user's language where the system has one.
//   ErrorText(ENOENT) -> "No such file or directory"
std::string ErrorText(SystemError error);

// Whether an error says that the path names nothing.
bool IsNotFound(SystemError error);

// The separator the system writes between the parts of a path.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// "/s/tabtransform" + "run-1" -> "/s/tabtransform/run-1" (a backslash between them on Windows).
std::string JoinPath(std::string_view folder, std::string_view name);

// Which file a path names and how it stood, so that a later look tells whether it changed.
struct FileStamp {
    std::uint64_t device = 0;  // the file system (st_dev; the volume's serial number)
    std::uint64_t index = 0;   // the file on it (st_ino; the file index)
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // the last write, in the system's finest unit
    std::uint32_t mode = 0;     // the permission bits; the file attributes on Windows
    std::uint32_t owner = 0;    // user and group where the system has them
    std::uint32_t group = 0;
    bool regular = false;  // a plain file: no folder, pipe or device

    bool SameFile(const FileStamp& o) const { return device == o.device && index == o.index; }
    // The same file, neither written nor cut short or lengthened since.
    bool Unchanged(const FileStamp& o) const {
        return SameFile(o) && size == o.size && modified == o.modified;
    }
};

// The stamp of the file a path names, symbolic links followed (stat), through `ops` on POSIX
// systems. 0 or the error.
SystemError StampOf(const std::string& path, FileStamp& stamp,
                    const FileOps& ops = SystemFileOps());

// The first look at a chosen path: the stamp of the file it names (symbolic links followed), and
// in `target` the file a rename must replace, as ResolveTarget (safe_replace.h) gives it. A path
// that is no symbolic link is looked at once, and a relative one is taken from `currentFolder`
// (CurrentFolder(), asked once for many paths). 0 or the error of the look.
//   "a.tab" (a file) in "/d" -> target "/d/a.tab"
//   "/d/link.tab" -> "/data/real.tab"   -> the stamp of /data/real.tab, target "/data/real.tab"
SystemError LookAtPath(const std::string& path, const std::string& currentFolder, FileStamp& stamp,
                       std::string& target, const FileOps& ops = SystemFileOps());

// The file a run is about to replace, looked at once more just before its replacement: its stamp
// and, on POSIX systems, the file held open in `held`. A held file keeps its storage until `held`
// is closed, so a run may leave the freeing of the old files it replaced to another thread. On
// Windows, where a file held open cannot be replaced, and where the file cannot be opened for
// reading, nothing is held. 0 or the error of the look.
SystemError StampToReplace(const std::string& path, FileStamp& stamp,
                           std::unique_ptr<InputFile>& held, const FileOps& ops = SystemFileOps());

// The current folder as an absolute path; empty where it cannot be told (and on Windows, where
// LookAtPath does not need it).
std::string CurrentFolder();

// A file opened for reading, through `ops` on POSIX systems. Opening cannot hang on something
// that is no plain file (a pipe, a device); while the file is open, other programs may read it
// but, on Windows, not write it. Closed by the destructor.
//   InputFile in;
//   std::size_t got = 0;
//   if (in.Open(path) == 0) while (in.Read(buffer, size, got) == 0 && got > 0) use(buffer, got);
class InputFile {
  public:
    explicit InputFile(const FileOps& ops = SystemFileOps()) : ops_(ops) {}
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    SystemError Open(const std::string& path);
    // The file as it was when opened.
    SystemError Stamp(FileStamp& stamp) const;
    // Up to `size` bytes from where the last read ended; `got` 0 at the end of the file.
    SystemError Read(char* buffer, std::size_t size, std::size_t& got);
    // Up to `size` bytes from `offset` on.
    SystemError ReadAt(char* buffer, std::size_t size, std::uint64_t offset, std::size_t& got);
    // Closes the file before the destructor would: 0 or the error. What `ops` throws goes
    // through, and the file counts as closed all the same.
    SystemError Close();

  private:
    const FileOps& ops_;
    std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE
    FileStamp stamp_;            // as Open found it, where it found a regular file
    bool stamped_ = false;
};

// A file written from its start, for the journal and for pictures: created new (`exclusive`,
// failing when the name is taken) or emptied, readable by its owner alone when new and
// `private_`. Closed by the destructor; Close says whether everything reached the file.
class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    SystemError Create(const std::string& path, bool exclusive, bool private_);
    SystemError Write(std::string_view bytes);
    // Brings the file's bytes to disk.
    SystemError Sync();
    SystemError Close();

  private:
    std::intptr_t handle_ = -1;
};

// Makes a folder and every folder above it that is missing, new ones for the user alone: the
// journal holds copies of the user's files. 0 once the folder is there.
SystemError MakeFolders(const std::string& folder);

// Makes a new folder `prefix` + six random letters and digits; `made` gets its path.
SystemError MakeUniqueFolder(const std::string& prefix, std::string& made);

// The names in a folder, "." and ".." left out; none when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

// Removes the files of a folder and then the folder; what cannot be removed stays.
void RemoveTree(const std::string& folder);

// Renames a file or folder to a name that is free, brought to disk with the folder that holds
// it.
SystemError RenameFresh(const std::string& from, const std::string& to);

// Whether a path names anything at all.
bool PathExists(const std::string& path);

// Holds a lock on the file `path` (created when missing) from construction to destruction,
// waiting while another process holds it; the system releases it when the process ends,
// however it ends. Error() is 0 when the lock is held.
class FileLock {
  public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    SystemError Error() const { return error_; }

  private:
    std::intptr_t handle_ = -1;
    SystemError error_ = 0;
};

// The folder in which programs keep the user's state: $XDG_STATE_HOME when that is an absolute
// path, else $HOME/.local/state; %LOCALAPPDATA% on Windows. Empty when none is set.
std::string UserStateFolder();
// The variable to set when UserStateFolder() is empty: "HOME"; "LOCALAPPDATA" on Windows.
const char* UserStateVariable();

// A time (seconds since 1970-01-01 UTC) in the user's time zone.
std::tm LocalTime(std::int64_t time);

}  // namespace tabtransform

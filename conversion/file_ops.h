#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace tabtransform {

#ifdef _WIN32
// Windows has no owners of this kind; the Windows file layer (safe_replace_win32.cpp,
// system_files_win32.cpp) makes its calls directly and leaves these operations unused.
using uid_t = int;
using gid_t = int;
#endif

// The system calls a file rewrite makes, gathered so that tests can make any of them fail.
// Each follows the POSIX (or Linux) call of the same name: -1 and errno on failure. A run makes
// them all from the thread that runs it. The temporary files of a run are opened through `open`
// with O_TMPFILE, and through `mkstemp` where the file system has no unnamed files.
struct FileOps {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, std::size_t size);
    ssize_t (*write)(int fd, const void* buffer, std::size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*mkstemp)(char* pattern);
    int (*stat)(const char* path, struct stat* info);
    int (*fstat)(int fd, struct stat* info);
    int (*syncfs)(int fd);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
};

// The real calls.
const FileOps& SystemFileOps();

}  // namespace tabtransform

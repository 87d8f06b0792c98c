#pragma once

#include <cstddef>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace tabtransform {

#ifdef _WIN32
// The Windows calls that put a new text in place, gathered so that tests can make any of them
// fail. Each follows the Win32 call it is named after (a HANDLE is a void*, a DWORD an unsigned
// long, a FILE_INFO_BY_HANDLE_CLASS an int): non-zero on success, 0 with the reason in
// GetLastError() on failure. `setInformation` marks the temporary file for deletion and takes the
// mark back, gives it its attributes and renames it over the original.
struct FileOps {
    int (*write)(void* file, const void* buffer, unsigned long size,
                 unsigned long* written);  // WriteFile
    int (*flush)(void* file);              // FlushFileBuffers
    int (*setInformation)(void* file, int kind, void* information,
                          unsigned long size);  // SetFileInformationByHandle
};
#else
// The system calls a file rewrite makes, gathered so that tests can make any of them fail.
// Each follows the POSIX (or Linux) call of the same name: -1 and errno on failure. A run makes
// them on its own thread, but for `close` of the old files once replaced, which two closing
// threads make. The temporary files of a run are opened through `open` with O_TMPFILE, and
// through `mkstemp` where the file system has no unnamed files.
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
    int (*lstat)(const char* path, struct stat* info);
    int (*fstat)(int fd, struct stat* info);
    int (*syncfs)(int fd);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
};
#endif

// The real calls.
const FileOps& SystemFileOps();

}  // namespace tabtransform

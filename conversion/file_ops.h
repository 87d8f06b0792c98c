#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace tabtransform {

#ifdef _WIN32
// Windows has no owners of this kind; the Windows run makes its calls directly (see
// conversion_run_win32.cpp) and leaves these operations unused.
using uid_t = int;
using gid_t = int;
#endif

// The system calls a file rewrite makes, gathered so that tests can make any of them fail.
// Each follows the POSIX call of the same name: -1 and errno on failure. A run makes them from
// more than one thread at a time: fsync, close, stat, rename and unlink of the files it brings to
// disk come from threads of its own.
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
};

// The real calls.
const FileOps& SystemFileOps();

}  // namespace tabtransform

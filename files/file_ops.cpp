/*
 * Fills the FileOps table with the real system calls, through small wrappers where a flag is added
 * or the call's own signature does not fit.
 */
#include "files/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tabtransform {

namespace {

int Open(const char* path, int flags, mode_t mode) {
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    return ::open(path, flags | O_CLOEXEC, mode);
}
int Stat(const char* path, struct stat* info) {
    return ::stat(path, info);
}
int Lstat(const char* path, struct stat* info) {
    return ::lstat(path, info);
}
int Fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}
int Mkstemp(char* pattern) {
    return ::mkostemp(pattern, O_CLOEXEC);
}
int Syncfs(int fd) {
    return ::syncfs(fd);
}

}  // namespace

const FileOps& SystemFileOps() {
    // Filled by position, so the order must follow the fields of FileOps; fsync and close share a
    // type, and a swap would compile.
    static const FileOps ops{
        Open,     ::read,  ::write, ::fsync, ::close, ::rename, ::unlink, ::fchmod,
        ::fchown, Mkstemp, Stat,    Lstat,   Fstat,   Syncfs,   ::linkat,
    };
    return ops;
}

}  // namespace tabtransform

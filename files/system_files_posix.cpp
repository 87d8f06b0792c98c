/*
 * Carries out the program's file, folder, lock and local time work with POSIX calls. Errors travel
 * as errno values with 0 for success, and a negative handle_ means that nothing is open, which
 * Close and the destructors test. InputFile and the stamp functions take most of their calls from
 * a FileOps, so a caller can supply others, while OutputFile, FileLock and the folder functions
 * call the system directly. A FileStamp is filled in one place from a stat result, whether that
 * came from a path or an open descriptor.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "files/posix_descriptors.h"
#include "files/safe_replace.h"
#include "files/system_files.h"

namespace tabtransform {

namespace {

using posix::Fd;

void StampFrom(const struct stat& info, FileStamp& stamp) {
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.index = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // Seconds and nanoseconds become one count of nanoseconds: 5 s and 7 ns give 5000000007. The
    // cast comes first, so that the product is worked out in 64 bits.
    stamp.modified =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.mode = static_cast<std::uint32_t>(info.st_mode);
    stamp.owner = static_cast<std::uint32_t>(info.st_uid);
    stamp.group = static_cast<std::uint32_t>(info.st_gid);
    stamp.regular = S_ISREG(info.st_mode);
}

}  // namespace

// This form of strerror_r returns the text, which may lie outside buffer, so the returned pointer
// is used and not buffer itself.
std::string ErrorText(SystemError error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

// ENOTDIR comes when a part of the path that should be a folder is a file, so nothing can exist
// below it.
bool IsNotFound(SystemError error) {
    return error == ENOENT || error == ENOTDIR;
}

// An empty folder leaves the name as it is; a slash put in there would turn a relative name into
// one at the root.
std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path.append(name);
    return path;
}

SystemError StampOf(const std::string& path, FileStamp& stamp, const FileOps& ops) {
    struct stat info;
    if (ops.stat(path.c_str(), &info) != 0)
        return errno;
    StampFrom(info, stamp);
    return 0;
}

// An ordinary file costs one lstat, and its target is put together from the text alone. Only the
// last part of the path is tested for a link; for a link the stamp is that of the file behind it,
// and ResolveTarget finds the name.
SystemError LookAtPath(const std::string& path, const std::string& currentFolder, FileStamp& stamp,
                       std::string& target, const FileOps& ops) {
    struct stat info;
    if (ops.lstat(path.c_str(), &info) != 0)
        return errno;
    if (S_ISLNK(info.st_mode)) {
        if (const SystemError error = StampOf(path, stamp, ops); error != 0)
            return error;
        target = ResolveTarget(path);
        return 0;
    }
    StampFrom(info, stamp);
    if (!path.empty() && path.front() == '/')
        target = path;
    else if (!currentFolder.empty())
        target = JoinPath(currentFolder, path);
    else
        target = ResolveTarget(path);
    return 0;
}

// While `held` stays open the inode cannot be given to another file, so the device and index in
// the stamp go on naming this one. A file that may not be read is stamped by its path instead,
// with `held` left null.
SystemError StampToReplace(const std::string& path, FileStamp& stamp,
                           std::unique_ptr<InputFile>& held, const FileOps& ops) {
    held = std::make_unique<InputFile>(ops);
    if (held->Open(path) == 0 && held->Stamp(stamp) == 0)
        return 0;
    held.reset();
    return StampOf(path, stamp, ops);
}

std::string CurrentFolder() {
    char folder[PATH_MAX];
    return ::getcwd(folder, sizeof folder) != nullptr ? folder : "";
}

InputFile::~InputFile() {
    if (handle_ >= 0)
        ops_.close(Fd(handle_));
}

// handle_ is cleared before the close, so the destructor does not close the same number again
// after an error. A second call returns 0.
SystemError InputFile::Close() {
    if (handle_ < 0)
        return 0;
    const int fd = Fd(handle_);
    handle_ = -1;
    return ops_.close(fd) == 0 ? 0 : errno;
}

SystemError InputFile::Open(const std::string& path) {
    const int fd = ops_.open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK, 0);
    if (fd < 0)
        return errno;
    handle_ = fd;
    // Opened non-blocking so that nothing odd can hang the open. A regular file reads the same
    // either way; anything else is made blocking again, so that a pipe waits for its writer.
    struct stat info;
    // The stamp of a regular file is kept here, so Stamp later gives its state at opening, even if
    // the file has changed since.
    if (ops_.fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        StampFrom(info, stamp_);
        stamped_ = true;
    } else {
        ::fcntl(fd, F_SETFL, 0);
    }
    return 0;
}

SystemError InputFile::Stamp(FileStamp& stamp) const {
    if (stamped_) {
        stamp = stamp_;
        return 0;
    }
    struct stat info;
    if (ops_.fstat(Fd(handle_), &info) != 0)
        return errno;
    StampFrom(info, stamp);
    return 0;
}

// May give fewer bytes than asked; `got` of 0 is the end of the file. A read broken off by a
// signal is begun again.
SystemError InputFile::Read(char* buffer, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t n = ops_.read(Fd(handle_), buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

SystemError InputFile::ReadAt(char* buffer, std::size_t size, std::uint64_t offset,
                              std::size_t& got) {
    return posix::ReadAt(Fd(handle_), buffer, size, offset, got);
}

OutputFile::~OutputFile() {
    if (handle_ >= 0)
        ::close(Fd(handle_));
}

// With `exclusive` a name already taken fails with EEXIST; otherwise the old contents are cut to
// nothing. The mode counts only for a file made here, and the umask is taken off it.
SystemError OutputFile::Create(const std::string& path, bool exclusive, bool private_) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, private_ ? 0600 : 0666);
    if (fd < 0)
        return errno;
    handle_ = fd;
    return 0;
}

SystemError OutputFile::Write(std::string_view bytes) {
    return posix::WriteAll(::write, Fd(handle_), bytes);
}

SystemError OutputFile::Sync() {
    return ::fsync(Fd(handle_)) == 0 ? 0 : errno;
}

SystemError OutputFile::Close() {
    const int fd = Fd(handle_);
    handle_ = -1;
    return fd < 0 || ::close(fd) == 0 ? 0 : errno;
}

// Makes each prefix in turn: "/a/b" gives an empty one, which is skipped, then "/a" and "/a/b".
// EEXIST is also the answer for a plain file, so the stat at the end checks that the whole path is
// a folder.
SystemError MakeFolders(const std::string& folder) {
    std::size_t from = 0;
    while (from <= folder.size()) {
        auto slash = folder.find('/', from);
        if (slash == std::string::npos)
            slash = folder.size();
        const std::string path = folder.substr(0, slash);
        from = slash + 1;
        if (path.empty())
            continue;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// mkdtemp writes the chosen letters over the X's in `pattern`, so the name is read back from
// there.
SystemError MakeUniqueFolder(const std::string& prefix, std::string& made) {
    std::string pattern = prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return errno;
    made = pattern;
    return 0;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Goes one level deep: unlink does not take folders, so a folder that holds another one stays.
// Failures are not reported.
void RemoveTree(const std::string& folder) {
    for (const std::string& name : FolderNames(folder))
        ::unlink(JoinPath(folder, name).c_str());
    ::rmdir(folder.c_str());
}

SystemError RenameFresh(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno;
    SyncFolder(FolderOf(to));
    return 0;
}

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool PathExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

FileLock::FileLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    handle_ = fd;
    // The zeroed l_start and l_len cover the file from its beginning to its end, however long it
    // grows. Such a lock belongs to the process: it holds back other processes, not other threads
    // of this one.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_SETLKW, &lock) != 0) {
        if (errno != EINTR) {
            error_ = errno;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (handle_ >= 0)
        ::close(Fd(handle_));
}

// A relative XDG_STATE_HOME is passed over. An empty result means that neither variable gives a
// folder.
std::string UserStateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        return state;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.local/state";
    return {};
}

const char* UserStateVariable() {
    return "HOME";
}

std::tm LocalTime(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    ::localtime_r(&t, &local);
    return local;
}

}  // namespace tabtransform

#include "files/safe_replace.h"
#include "files/posix_descriptors.h"
#include "files/temporary_name.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>

namespace tabtransform {

namespace {

constexpr const auto& kSuffix = kTemporarySuffix;  // an array: sizeof counts its letters

// Descriptors kept free for everything else the program opens.
constexpr std::size_t kSpareDescriptors = 64;

using posix::Fd;

std::string BaseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The original name in the temporary one, cut short where the two would not fit into one name.
std::string TemporaryStem(const std::string& base) {
    const std::size_t room = NAME_MAX - 1 - (sizeof kSuffix - 1);
    return base.size() > room ? base.substr(0, room) : base;
}

// Six random letters and digits in place of the X's of a name ending in kSuffix.
void FillRandom(std::string& name) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random(std::random_device{}());
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
        name[i] = kAlphabet[random() % (sizeof kAlphabet - 1)];
}

// The effective user and group, which do not change while the program runs.
uid_t EffectiveUser() {
    static const uid_t user = ::geteuid();
    return user;
}
gid_t EffectiveGroup() {
    static const gid_t group = ::getegid();
    return group;
}

}  // namespace

bool IsLeftoverTemporary(std::string_view path) {
    return IsTemporaryName(path.substr(path.rfind('/') + 1));
}

std::string ResolveTarget(const std::string& path) {
    // Only a link in the last place matters, as a rename would replace the link itself; links
    // among the folders lead the temporary file and the rename to the same folder anyway.
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        if (!path.empty() && path.front() == '/')
            return path;
        char folder[PATH_MAX];
        if (::getcwd(folder, sizeof folder) != nullptr)
            return std::string(folder) + "/" + path;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

SystemError WriteDenied(const std::string& path, const FileStamp& stamp) {
    // Root passes access() whatever the bits say, so a file without any write bit is read-only
    // for everyone.
    if ((stamp.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    // For root and for the file's owner the bits alone decide (a read-only file system shows in
    // the check of the folder); anyone else may be let in by a group or an access list, which
    // the system knows best. The effective user does not change while the program runs.
    if (EffectiveUser() == 0)
        return 0;
    if (EffectiveUser() == stamp.owner)
        return (stamp.mode & S_IWUSR) != 0 ? 0 : EACCES;
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

SystemError InPlaceWriteDenied(const std::string& path, const FileStamp& stamp) {
    if (const SystemError denied = WriteDenied(path, stamp); denied != 0)
        return denied;
    struct statvfs system {};
    if (::statvfs(path.c_str(), &system) != 0)
        return errno;
    return (system.f_flag & ST_RDONLY) != 0 ? EROFS : 0;
}

SystemError FolderWriteDenied(const std::string& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

namespace {

// The runs of the process that have not ended yet, and the soft limit as it was before one of
// them raised it (when `s_raised`): the limit is put back once none is left.
std::mutex s_limitMutex;
std::size_t s_runs = 0;
bool s_raised = false;
rlim_t s_softBefore = 0;

}  // namespace

OpenFilesLimit::OpenFilesLimit(std::size_t files) {
    const std::lock_guard<std::mutex> lock(s_limitMutex);
    ++s_runs;
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < files + 2 * kSpareDescriptors &&
        limit.rlim_cur < limit.rlim_max) {
        const rlim_t before = limit.rlim_cur;
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) {
            if (!s_raised)
                s_softBefore = before;
            s_raised = true;
        } else {
            ::getrlimit(RLIMIT_NOFILE, &limit);
        }
    }
    if (limit.rlim_cur == RLIM_INFINITY) {
        budget_ = files;
        return;
    }
    const auto soft = static_cast<std::size_t>(limit.rlim_cur);
    budget_ = soft > 2 * kSpareDescriptors ? soft - 2 * kSpareDescriptors : 0;
}

OpenFilesLimit::~OpenFilesLimit() {
    const std::lock_guard<std::mutex> lock(s_limitMutex);
    if (--s_runs != 0 || !s_raised)
        return;
    s_raised = false;
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = s_softBefore;
        (void)::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

TemporaryFile::~TemporaryFile() {
    if (handle_ >= 0)
        ops_.close(Fd(handle_));
    if (!name_.empty())
        ops_.unlink(name_.c_str());
}

SystemError TemporaryFile::Create(const std::string& target, bool keepOpen) {
    target_ = target;
    folder_ = FolderOf(target);
    if (keepOpen) {
        const int fd = ops_.open(folder_.c_str(), O_TMPFILE | O_RDWR, 0600);
        if (fd >= 0) {
            handle_ = fd;
            unnamed_ = true;
            return 0;
        }
        // No unnamed files on this file system (or an older kernel): a named one instead.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
    std::string pattern = folder_ + "/." + TemporaryStem(BaseOf(target)) + kSuffix;
    const int fd = ops_.mkstemp(pattern.data());
    if (fd < 0)
        return errno;
    handle_ = fd;
    name_ = pattern;
    return 0;
}

SystemError TemporaryFile::Write(std::string_view bytes) {
    return posix::WriteAll(ops_.write, Fd(handle_), bytes);
}

SystemError TemporaryFile::TakeOwnerAndMode(const FileStamp& original, const FileStamp* folder) {
    // A new file belongs to the effective user, and to the effective group or the folder's (a
    // set-group-ID folder, some mount options): where all of these are the original's already,
    // it has its owner. Else the owner may be beyond our reach; the permissions are not.
    const bool owned = folder && original.owner == EffectiveUser() &&
                       original.group == EffectiveGroup() && folder->group == EffectiveGroup();
    if (!owned)
        (void)ops_.fchown(Fd(handle_), original.owner, original.group);
    return ops_.fchmod(Fd(handle_), original.mode & 07777) == 0 ? 0 : errno;
}

SystemError TemporaryFile::FinishWriting() {
    if (unnamed_ || handle_ < 0)
        return 0;
    const int fd = Fd(handle_);
    handle_ = -1;
    return ops_.close(fd) == 0 ? 0 : errno;
}

SystemError TemporaryFile::Reopen() {
    if (handle_ >= 0)
        return 0;
    const int fd = ops_.open(name_.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return errno;
    handle_ = fd;
    return 0;
}

SystemError TemporaryFile::ReadBack(char* buffer, std::size_t size, std::uint64_t offset,
                                    std::size_t& got) {
    if (const SystemError error = Reopen(); error != 0)
        return error;
    return posix::ReadAt(Fd(handle_), buffer, size, offset, got);
}

SystemError TemporaryFile::Sync() {
    if (const SystemError error = Reopen(); error != 0)
        return error;
    return ops_.fsync(Fd(handle_)) == 0 ? 0 : errno;
}

SystemError TemporaryFile::ReplaceTarget() {
    if (unnamed_) {
        // A name for the moment between link and rename; the only one a kill can leave behind.
        std::string name = folder_ + "/." + TemporaryStem(BaseOf(target_)) + kSuffix;
        for (int attempt = 0;; ++attempt) {
            FillRandom(name);
            // The descriptor itself where the kernel allows it (else it answers ENOENT), the
            // shorter way; else the descriptor's name under /proc.
            int linked = ops_.linkat(Fd(handle_), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
            if (linked != 0 && errno == ENOENT) {
                const std::string self = "/proc/self/fd/" + std::to_string(handle_);
                linked =
                    ops_.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
            }
            if (linked == 0)
                break;
            if (errno != EEXIST || attempt == 100)
                return errno;
        }
        unnamed_ = false;
        name_ = name;
    }
    if (ops_.rename(name_.c_str(), target_.c_str()) != 0)
        return errno;
    name_.clear();
    return 0;
}

SystemError SyncFileSystem(const std::string& folder, const FileOps& ops) {
    const int fd = ops.open(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0)
        return errno;
    const int result = ops.syncfs(fd) == 0 ? 0 : errno;
    ops.close(fd);
    return result;
}

void SyncFolder(const std::string& folder, const FileOps& ops) {
    const int fd = ops.open(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0)
        return;
    (void)ops.fsync(fd);
    ops.close(fd);
}

}  // namespace tabtransform

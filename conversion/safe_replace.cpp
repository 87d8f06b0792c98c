#include "conversion/safe_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>

namespace tabtransform {

namespace {

constexpr char kSuffix[] = ".tabtransform-XXXXXX";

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

}  // namespace

bool IsLeftoverTemporary(std::string_view path) {
    const std::string_view base = path.substr(path.rfind('/') + 1);
    const std::string_view suffix(kSuffix);
    const std::string_view mark = suffix.substr(0, suffix.find('X'));
    const std::size_t random = suffix.size() - mark.size();
    if (base.size() < 2 + suffix.size() || base.front() != '.')
        return false;
    const std::string_view tail = base.substr(base.size() - suffix.size());
    auto alphanumeric = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    return tail.substr(0, mark.size()) == mark &&
           std::all_of(tail.end() - random, tail.end(), alphanumeric);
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

int WriteDenied(const std::string& path, const struct stat& info) {
    // Root passes access() whatever the bits say, so a file without any write bit is read-only
    // for everyone.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0)
        ops_.close(fd_);
    if (!name_.empty())
        ops_.unlink(name_.c_str());
}

int TemporaryFile::Create(const std::string& target, bool keepOpen) {
    target_ = target;
    folder_ = FolderOf(target);
    if (keepOpen) {
        fd_ = ops_.open(folder_.c_str(), O_TMPFILE | O_RDWR, 0600);
        if (fd_ >= 0) {
            unnamed_ = true;
            return 0;
        }
        // No unnamed files on this file system (or an older kernel): a named one instead.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
    std::string pattern = folder_ + "/." + TemporaryStem(BaseOf(target)) + kSuffix;
    fd_ = ops_.mkstemp(pattern.data());
    if (fd_ < 0)
        return errno;
    name_ = pattern;
    return 0;
}

int TemporaryFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ops_.write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int TemporaryFile::TakeOwnerAndMode(const struct stat& original) {
    // The owner may be beyond our reach; the permissions are not.
    (void)ops_.fchown(fd_, original.st_uid, original.st_gid);
    return ops_.fchmod(fd_, original.st_mode & 07777) == 0 ? 0 : errno;
}

int TemporaryFile::FinishWriting() {
    if (unnamed_ || fd_ < 0)
        return 0;
    const int fd = fd_;
    fd_ = -1;
    return ops_.close(fd) == 0 ? 0 : errno;
}

int TemporaryFile::Reopen() {
    if (fd_ >= 0)
        return 0;
    fd_ = ops_.open(name_.c_str(), O_RDONLY, 0);
    return fd_ >= 0 ? 0 : errno;
}

ssize_t TemporaryFile::ReadBack(char* buffer, std::size_t size, off_t offset) {
    if (const int error = Reopen(); error != 0)
        return errno = error, -1;
    ssize_t got;
    do {
        got = ::pread(fd_, buffer, size, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

int TemporaryFile::Sync() {
    if (const int error = Reopen(); error != 0)
        return error;
    return ops_.fsync(fd_) == 0 ? 0 : errno;
}

int TemporaryFile::ReplaceTarget() {
    if (unnamed_) {
        // A name for the moment between link and rename; the only one a kill can leave behind.
        std::string name = folder_ + "/." + TemporaryStem(BaseOf(target_)) + kSuffix;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0;; ++attempt) {
            FillRandom(name);
            int linked =
                ops_.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno == ENOENT)  // no /proc: the descriptor itself, if allowed
                linked = ops_.linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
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

int SyncFileSystem(const std::string& folder, const FileOps& ops) {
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

#include "conversion/safe_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/text_rewrite.h"

namespace tabtransform {

namespace {

// The system's text for an error number; safe on any thread, unlike strerror.
std::string ErrorText(int error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);  // the GNU form returns the text
}

// An I/O failure of the temporary file; it ends the rewrite of that file only.
struct WriteError {
    int error;
    const char* why = nullptr;  // said instead of the system's text for `error`
};

// The file a rename must replace: the target of a symbolic link, so that the link stays.
std::string ResolveTarget(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr char kSuffix[] = ".tabtransform-XXXXXX";

// The original name in the temporary one, cut short where the two would not fit into one name.
std::string TemporaryStem(const std::string& base) {
    const std::size_t room = NAME_MAX - 1 - (sizeof kSuffix - 1);
    return base.size() > room ? base.substr(0, room) : base;
}

// 0 when the file may be written, else why not.
int WriteDenied(const std::string& path, const struct stat& info) {
    // The read-only attribute of the original platform is the absence of every write bit; root
    // passes access(), so the bits are checked as well.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

void WriteAll(const FileOps& ops, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ops.write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw WriteError{errno};
        }
        if (written == 0)
            throw WriteError{EIO};
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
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

StagedRewrite::StagedRewrite(const std::string& path, std::string_view rounding, TMapPoint& point,
                             const TransformParameters& params, const FileOps& ops)
    : ops_(ops) {
    result_.path = path;
    try {
        Stage(rounding, point, params);
    } catch (...) {
        Release();
        throw;
    }
}

StagedRewrite::~StagedRewrite() {
    Release();
}

void StagedRewrite::Release() {
    if (!temporary_.empty() && !placed_)
        ops_.unlink(temporary_.c_str());
    temporary_.clear();
    if (output_ >= 0)
        ops_.close(output_);
    output_ = -1;
    if (input_ >= 0)
        ops_.close(input_);
    input_ = -1;
}

const FileResult& StagedRewrite::Fail(int error, const char* why) {
    result_.outcome = FileOutcome::WriteFailed;
    result_.reason = why != nullptr ? why : ErrorText(error);
    final_ = true;
    Release();
    return result_;
}

void StagedRewrite::Stage(std::string_view rounding, TMapPoint& point,
                          const TransformParameters& params) {
    const std::string& path = result_.path;
    input_ = ops_.open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK, 0);
    if (input_ < 0) {
        throw RunFailure("Cannot open file \"" + path + "\". " + std::strerror(errno), path, 0);
    }
    if (ops_.fstat(input_, &original_) != 0 || !S_ISREG(original_.st_mode)) {
        result_.outcome = FileOutcome::Skipped;
        result_.reason = "not a regular file";
        result_.skip = SkipReason::NotRegular;
        final_ = true;
        Release();
        return;
    }
    // Opened non-blocking so that nothing odd can hang the open; reading a regular file blocks.
    ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) & ~O_NONBLOCK);

    if (const int denied = WriteDenied(path, original_); denied != 0) {
        result_.outcome = FileOutcome::NotWritable;
        result_.reason = std::strerror(denied);
        final_ = true;
        Release();
        return;
    }

    target_ = ResolveTarget(path);
    folder_ = DirectoryOf(target_);
    std::string temporary = folder_ + "/." + TemporaryStem(BaseOf(target_)) + kSuffix;
    std::vector<char> pattern(temporary.begin(), temporary.end());
    pattern.push_back('\0');
    output_ = ops_.mkstemp(pattern.data());
    if (output_ < 0) {
        Fail(errno);
        return;
    }
    temporary_.assign(pattern.data());

    try {
        const RewriteStats stats = RewriteTextOfKind(
            KindOfPath(path),
            [&](char* buffer, std::size_t size) -> std::size_t {
                for (;;) {
                    const ssize_t got = ops_.read(input_, buffer, size);
                    if (got >= 0)
                        return static_cast<std::size_t>(got);
                    if (errno != EINTR) {
                        throw RunFailure(
                            "Cannot open file \"" + path + "\". " + std::strerror(errno), path, 0);
                    }
                }
            },
            [&](std::string_view bytes) {
                WriteAll(ops_, output_, bytes);
                bytes_ += bytes.size();
            },
            rounding, point, params);
        result_.lines = stats.lines;
        result_.controlPoints = stats.controlPoints;
        result_.moved = stats.moved;
        // Read whole: a run may hold many staged files, each with one descriptor only.
        ops_.close(input_);
        input_ = -1;

        // The owner may be beyond our reach; the permissions are not.
        (void)ops_.fchown(output_, original_.st_uid, original_.st_gid);
        if (ops_.fchmod(output_, original_.st_mode & 07777) != 0)
            throw WriteError{errno};
    } catch (const RunFailure& failure) {
        if (failure.Path().empty())
            throw RunFailure(failure.Message(), path, failure.Line());
        throw;
    } catch (const WriteError& error) {
        Fail(error.error, error.why);
    }
}

void StagedRewrite::Flush() {
    if (final_ || flushed_)
        return;
    flushed_ = true;
    if (ops_.fsync(output_) != 0)
        flushError_ = errno;
}

const FileResult& StagedRewrite::Place() {
    if (final_)
        return result_;
    Flush();
    if (flushError_ != 0)
        return Fail(flushError_);
    const int output = output_;
    output_ = -1;
    if (ops_.close(output) != 0)
        return Fail(errno);

    // The file must still be the one that was read: one that was replaced or removed meanwhile
    // is left to whoever changed it.
    struct stat now;
    if (ops_.stat(target_.c_str(), &now) != 0)
        return Fail(errno);
    if (now.st_dev != original_.st_dev || now.st_ino != original_.st_ino ||
        now.st_size != original_.st_size || now.st_mtim.tv_sec != original_.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != original_.st_mtim.tv_nsec) {
        return Fail(ESTALE, "changed by another program meanwhile");
    }
    if (ops_.rename(temporary_.c_str(), target_.c_str()) != 0)
        return Fail(errno);
    placed_ = true;
    temporary_.clear();
    final_ = true;
    result_.outcome = FileOutcome::Rewritten;
    return result_;
}

void SyncFolder(const std::string& folder, const FileOps& ops) {
    const int fd = ops.open(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0)
        return;
    (void)ops.fsync(fd);
    ops.close(fd);
}

FileResult ConvertTabFile(const std::string& path, std::string_view rounding, TMapPoint& point,
                          const TransformParameters& params, const FileOps& ops) {
    StagedRewrite file(path, rounding, point, params, ops);
    if (file.Final())
        return file.Result();
    file.Flush();
    const FileResult result = file.Place();
    // The rename itself reaches the disk with its folder.
    if (result.outcome == FileOutcome::Rewritten)
        SyncFolder(file.Folder(), ops);
    return result;
}

}  // namespace tabtransform

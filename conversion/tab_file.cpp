#include "conversion/tab_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/line_model.h"
#include "conversion/tab_line.h"

namespace tabtransform {

namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr const char* kTextTooLong = "Text exceeds memo capacity";

std::string Located(const std::string& message, const std::string& path, std::size_t line) {
    std::string text = message + " (" + path;
    if (line > 0)
        text += ", line " + std::to_string(line);
    return text + ")";
}

// An I/O failure of the temporary file; it ends the rewrite of that file only.
struct WriteError {
    int error;
    const char* why = nullptr;  // said instead of the system's text for `error`
};

// Closes a descriptor on every path out of a scope.
class Descriptor {
  public:
    Descriptor(const FileOps& ops, int fd) : ops_(ops), fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Close() {
        const int result = fd_ >= 0 ? ops_.close(fd_) : 0;
        fd_ = -1;
        return result;
    }

  private:
    const FileOps& ops_;
    int fd_;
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

RunFailure::RunFailure(std::string message, std::string path, std::size_t line)
    : ConversionError(Located(message, path, line)),
      message_(std::move(message)),
      path_(std::move(path)),
      line_(line) {}

RewriteStats RewriteTabText(const std::function<std::size_t(char*, std::size_t)>& read,
                            const std::function<void(std::string_view)>& write,
                            std::string_view rounding, TMapPoint& point,
                            const TransformParameters& params) {
    RewriteStats stats;
    try {
        std::string out;
        out.reserve(kChunk * 2);
        auto rewrite = [&](std::string_view line) {
            ++stats.lines;
            try {
                if (AppendRewrittenTabLine(out, line, rounding, point, params))
                    ++stats.controlPoints;
            } catch (const ConversionError& e) {
                throw RunFailure(e.what(), "", stats.lines);
            }
            out += "\r\n";
            if (out.size() >= kChunk) {
                write(out);
                out.clear();
            }
        };
        LineSplitter splitter;
        std::vector<char> buffer(kChunk);
        for (;;) {
            const std::size_t got = read(buffer.data(), buffer.size());
            if (got == 0)
                break;
            splitter.Feed(std::string_view(buffer.data(), got), rewrite);
        }
        splitter.Finish(rewrite);
        if (!out.empty())
            write(out);
    } catch (const std::bad_alloc&) {
        // A line is held whole; one that memory cannot hold ends the run like a text too long for
        // the line buffer. The buffers are released by now.
        throw RunFailure(kTextTooLong, "", 0);
    }
    return stats;
}

FileResult ConvertTabFile(const std::string& path, std::string_view rounding, TMapPoint& point,
                          const TransformParameters& params, const FileOps& ops) {
    FileResult result;
    result.path = path;

    Descriptor input(ops, ops.open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK, 0));
    if (input.Get() < 0) {
        throw RunFailure("Cannot open file \"" + path + "\". " + std::strerror(errno), path, 0);
    }
    struct stat original;
    if (ops.fstat(input.Get(), &original) != 0 || !S_ISREG(original.st_mode)) {
        result.outcome = FileOutcome::Skipped;
        result.reason = "not a regular file";
        return result;
    }
    // Opened non-blocking so that nothing odd can hang the open; reading a regular file blocks.
    ::fcntl(input.Get(), F_SETFL, ::fcntl(input.Get(), F_GETFL) & ~O_NONBLOCK);

    if (const int denied = WriteDenied(path, original); denied != 0) {
        result.outcome = FileOutcome::NotWritable;
        result.reason = std::strerror(denied);
        return result;
    }

    const std::string target = ResolveTarget(path);
    std::string temporary = DirectoryOf(target) + "/." + TemporaryStem(BaseOf(target)) + kSuffix;
    std::vector<char> pattern(temporary.begin(), temporary.end());
    pattern.push_back('\0');
    Descriptor output(ops, ops.mkstemp(pattern.data()));
    if (output.Get() < 0) {
        result.outcome = FileOutcome::WriteFailed;
        result.reason = std::strerror(errno);
        return result;
    }
    temporary.assign(pattern.data());
    bool placed = false;
    struct Cleanup {
        const FileOps& ops;
        const std::string& name;
        const bool& placed;
        ~Cleanup() {
            if (!placed)
                ops.unlink(name.c_str());
        }
    } cleanup{ops, temporary, placed};

    try {
        const RewriteStats stats = RewriteTabText(
            [&](char* buffer, std::size_t size) -> std::size_t {
                for (;;) {
                    const ssize_t got = ops.read(input.Get(), buffer, size);
                    if (got >= 0)
                        return static_cast<std::size_t>(got);
                    if (errno != EINTR) {
                        throw RunFailure(
                            "Cannot open file \"" + path + "\". " + std::strerror(errno), path, 0);
                    }
                }
            },
            [&](std::string_view bytes) { WriteAll(ops, output.Get(), bytes); }, rounding, point,
            params);
        result.lines = stats.lines;
        result.controlPoints = stats.controlPoints;

        // The owner may be beyond our reach; the permissions are not.
        (void)ops.fchown(output.Get(), original.st_uid, original.st_gid);
        if (ops.fchmod(output.Get(), original.st_mode & 07777) != 0)
            throw WriteError{errno};
        if (ops.fsync(output.Get()) != 0)
            throw WriteError{errno};
        if (output.Close() != 0)
            throw WriteError{errno};

        // The file must still be the one that was read: one that was replaced or removed meanwhile
        // is left to whoever changed it.
        struct stat now;
        if (ops.stat(target.c_str(), &now) != 0)
            throw WriteError{errno};
        if (now.st_dev != original.st_dev || now.st_ino != original.st_ino ||
            now.st_size != original.st_size || now.st_mtim.tv_sec != original.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != original.st_mtim.tv_nsec) {
            throw WriteError{ESTALE, "changed by another program meanwhile"};
        }
        input.Close();
        if (ops.rename(temporary.c_str(), target.c_str()) != 0)
            throw WriteError{errno};
        placed = true;
    } catch (const RunFailure& failure) {
        if (failure.Path().empty())
            throw RunFailure(failure.Message(), path, failure.Line());
        throw;
    } catch (const WriteError& error) {
        result.outcome = FileOutcome::WriteFailed;
        result.reason = error.why != nullptr ? error.why : std::strerror(error.error);
        return result;
    }

    // The rename itself reaches the disk with its folder.
    Descriptor folder(ops, ops.open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY, 0));
    if (folder.Get() >= 0)
        (void)ops.fsync(folder.Get());

    result.outcome = FileOutcome::Rewritten;
    return result;
}

}  // namespace tabtransform

/*
 * Reads a chosen file through POSIX calls and feeds its bytes to RewriteTabText, which pulls them
 * through a callback and hands the new text to the caller's writer. System errors become
 * RunFailure, and failures raised by the rewrite gain the path on their way out.
 */
#include "conversion/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tabtransform {

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

RewriteStats RewriteFileText(const std::string& path,
                             const std::function<void(std::string_view)>& write,
                             std::string_view rounding, TMapPoint& point,
                             const TransformParameters& params) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw RunFailure("Cannot open file \"" + path + "\". " + std::strerror(errno), path, 0);
    try {
        const RewriteStats stats = RewriteTabText(
            [&](char* buffer, std::size_t size) -> std::size_t {
                ssize_t got;
                // A signal may interrupt a read before any byte arrives; that is no error, so the
                // read is made again.
                do {
                    got = ::read(fd, buffer, size);
                } while (got < 0 && errno == EINTR);
                if (got < 0) {
                    throw RunFailure("Cannot open file \"" + path + "\". " + std::strerror(errno),
                                     path, 0);
                }
                return static_cast<std::size_t>(got);
            },
            write, rounding, point, params);
        ::close(fd);
        return stats;
    } catch (const RunFailure& failure) {
        ::close(fd);
        // The rewrite knows the line but not the file, so the path is added here and the line
        // kept.
        if (failure.Path().empty())
            throw RunFailure(failure.Message(), path, failure.Line());
        throw;
    }
}

}  // namespace tabtransform

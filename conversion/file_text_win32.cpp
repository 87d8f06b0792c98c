/*
 * Does on Windows what the POSIX reader does elsewhere: checks for a plain file and streams its
 * bytes into RewriteTabText through a callback. Paths go to the system as UTF-16, while failures
 * carry the path as it was given.
 */
#include <windows.h>

#include "conversion/file_text.h"
#include "conversion/win32_text.h"

namespace tabtransform {

bool IsRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Utf16(path).c_str());
    // The invalid value has all bits set, so it is compared first, as a whole, and not read as
    // attributes.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

RewriteStats RewriteFileText(const std::string& path,
                             const std::function<void(std::string_view)>& write,
                             std::string_view rounding, TMapPoint& point,
                             const TransformParameters& params) {
    // FILE_SHARE_READ alone makes the open fail while another program has the file open for
    // writing.
    const HANDLE file = CreateFileW(Utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw RunFailure("Cannot open file \"" + path + "\". " + SystemMessage(GetLastError()),
                         path, 0);
    }
    try {
        const RewriteStats stats = RewriteTabText(
            [&](char* buffer, std::size_t size) -> std::size_t {
                DWORD got = 0;
                // ReadFile takes a 32-bit count, so a request for 5 GiB is cut to 1 GiB; the
                // callback returns the count really read.
                const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
                if (!ReadFile(file, buffer, want, &got, nullptr)) {
                    throw RunFailure(
                        "Cannot open file \"" + path + "\". " + SystemMessage(GetLastError()), path,
                        0);
                }
                return got;
            },
            write, rounding, point, params);
        CloseHandle(file);
        return stats;
    } catch (const RunFailure& failure) {
        CloseHandle(file);
        if (failure.Path().empty())
            throw RunFailure(failure.Message(), path, failure.Line());
        throw;
    }
}

}  // namespace tabtransform

/*
 * Asks the system for the running program's path, enlarging the buffer until the whole path fits,
 * then cuts off the file name. A failed query gives an empty string.
 */
#include "files/program_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "files/win32_text.h"
#else
#include <unistd.h>
#endif

namespace tabtransform {

std::string ProgramFolder() {
#ifdef _WIN32
    // The wide call: the ANSI one would turn every letter outside the code page into '?'.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer's size means the path was cut, so only a smaller one is
        // accepted.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // cut short: a longer name than the buffer
    }
    const std::size_t end = path.find_last_of(L"\\/");
    return end == std::wstring::npos ? std::string() : Utf8(std::wstring_view(path).substr(0, end));
#else
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
        // readlink cuts without an error: a path of exactly 256 bytes fills the buffer and is read
        // again with 512.
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t end = path.find_last_of('/');
    if (end == std::string::npos)
        return {};
    // A program directly in the root gives "/", as an empty result would mean unknown.
    return end == 0 ? std::string("/") : path.substr(0, end);
#endif
}

}  // namespace tabtransform

#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

// Where large test files go: a memory file system when there is one, so that writing and flushing
// hundreds of megabytes costs no disk; the temporary folder otherwise.
inline std::filesystem::path ScratchBase() {
    std::error_code ignored;
    if (std::filesystem::is_directory("/dev/shm", ignored) &&
        ::access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// Whether a file holds exactly these bytes; read piece by piece, for files of any size.
inline bool FileHolds(const std::filesystem::path& path, std::string_view bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    static char piece[1 << 16];
    std::size_t done = 0;
    while (in) {
        in.read(piece, sizeof piece);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (done + got > bytes.size() || bytes.compare(done, got, piece, got) != 0)
            return false;
        done += got;
    }
    return done == bytes.size();
}

#pragma once

// The loops around the POSIX calls that both POSIX file layers (system_files_posix.cpp and
// safe_replace.cpp) make on their descriptors: a handle is a descriptor, a call cut short by a
// signal is made again. POSIX systems only.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <sys/types.h>

#include "files/system_files.h"

namespace tabtransform::posix {

inline int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// Reads up to `size` bytes at `offset` without moving the file's position: `got` is 0 at the end.
inline SystemError ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset,
                          std::size_t& got) {
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

// Writes every byte through `write` (a call like write(2)): short writes go on where they stopped,
// and a write that takes nothing is an I/O error, so that a full device cannot loop forever.
//   WriteAll(ops.write, fd, text)   // ENOSPC from the call, or 0
template <class Write>
SystemError WriteAll(Write write, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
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

}  // namespace tabtransform::posix

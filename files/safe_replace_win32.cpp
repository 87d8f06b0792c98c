// The replacement of a file in Windows terms: the new text goes to a temporary file beside the
// original, opened without sharing and marked for deletion from the start (a delete disposition
// on its handle), so that the system removes it when the handle closes, also when the program is
// killed. It is flushed to disk (FlushFileBuffers) and then, through the same handle, takes the
// original's place in one step: the mark is taken back and the file renamed over the original
// (FILE_RENAME_INFO with ReplaceIfExists, a rename within the folder), and flushed once more so
// that the rename is on disk. A program killed at any moment leaves every file old or new, and at
// most one temporary file: one made and not yet marked, or one whose mark was taken back and
// which was not yet renamed (temporary files are made, and renamed, one at a time).

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "files/safe_replace.h"
#include "files/temporary_name.h"
#include "files/win32_text.h"

namespace tabtransform {

namespace {

constexpr const auto& kSuffix = kTemporarySuffix;  // an array: sizeof counts its letters
constexpr std::size_t kNameMax = 255;              // UTF-16 code units in one name, as NTFS allows

HANDLE Handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

SystemError LastError() {
    return static_cast<SystemError>(GetLastError());
}

std::size_t LastSeparator(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    // "C:NAME" names NAME in the current folder of drive C.
    if (slash == std::string_view::npos && path.size() >= 2 && path[1] == ':')
        return 1;
    return slash;
}

std::string NamePart(const std::string& path) {
    const std::size_t at = LastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

// The original name in the temporary one, cut short (whole characters) where the two would not
// fit into one name.
std::wstring TemporaryStem(const std::string& name) {
    std::wstring stem = Utf16(name);
    const std::size_t room = kNameMax - 1 - (sizeof kSuffix - 1);
    if (stem.size() > room) {
        stem.resize(room);
        if (stem.back() >= 0xd800 && stem.back() < 0xdc00)
            stem.pop_back();
    }
    return stem;
}

}  // namespace

bool IsLeftoverTemporary(std::string_view path) {
    const std::size_t at = LastSeparator(path);
    return IsTemporaryName(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string ResolveTarget(const std::string& path) {
    const std::wstring wide = Utf16(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return path;
    full.resize(written);
    return Utf8(full);
}

std::string FolderOf(const std::string& path) {
    const std::size_t at = LastSeparator(path);
    if (at == std::string::npos)
        return ".";
    // The root of a drive or of the current drive keeps its separator; "C:" stays as it is.
    if (at == 0 || (at == 2 && path[1] == ':'))
        return path.substr(0, at + 1);
    return path.substr(0, at);
}

SystemError WriteDenied(const std::string& /*path*/, const FileStamp& stamp) {
    return (stamp.mode & FILE_ATTRIBUTE_READONLY) != 0 ? ERROR_ACCESS_DENIED : 0;
}

SystemError InPlaceWriteDenied(const std::string& path, const FileStamp& stamp) {
    if (const SystemError denied = WriteDenied(path, stamp))
        return denied;
    // Opened for writing and closed again, nothing written: a read-only volume, a file the
    // system's permissions guard, and one another program holds open without letting others
    // write show here, before the run changes anything, as they would only once its write came.
    const HANDLE file = ::CreateFileW(Utf16(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    ::CloseHandle(file);
    return 0;
}

// Whether a folder takes new files shows only when one is made there; a run that cannot make its
// temporary file stops with every file as it was.
SystemError FolderWriteDenied(const std::string& /*folder*/) {
    return 0;
}

// Handles are not counted against a small limit on Windows.
OpenFilesLimit::OpenFilesLimit(std::size_t files) : budget_(files) {}

OpenFilesLimit::~OpenFilesLimit() = default;

namespace {

int Write(void* file, const void* buffer, unsigned long size, unsigned long* written) {
    return WriteFile(file, buffer, size, written, nullptr);
}
int Flush(void* file) {
    return FlushFileBuffers(file);
}
int SetInformation(void* file, int kind, void* information, unsigned long size) {
    return SetFileInformationByHandle(file, static_cast<FILE_INFO_BY_HANDLE_CLASS>(kind),
                                      information, size);
}

// Marks the file for deletion when its last handle closes, or takes the mark back.
SystemError MarkForDeletion(const FileOps& ops, std::intptr_t handle, bool mark) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = mark ? TRUE : FALSE;
    return ops.setInformation(Handle(handle), FileDispositionInfo, &disposition, sizeof disposition)
               ? 0
               : LastError();
}

// Renames the file of `handle` to `target` (a full path), replacing the file of that name.
SystemError RenameOver(const FileOps& ops, std::intptr_t handle, const std::string& target) {
    const std::wstring name = Utf16(target);
    const std::size_t bytes = name.size() * sizeof(wchar_t);
    const std::size_t size = offsetof(FILE_RENAME_INFO, FileName) + bytes + sizeof(wchar_t);
    std::vector<std::uint64_t> storage((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(rename->FileName, name.c_str(), bytes + sizeof(wchar_t));
    return ops.setInformation(Handle(handle), FileRenameInfo, rename, static_cast<DWORD>(size))
               ? 0
               : LastError();
}

}  // namespace

const FileOps& SystemFileOps() {
    static const FileOps ops{Write, Flush, SetInformation};
    return ops;
}

TemporaryFile::~TemporaryFile() {
    if (handle_ == -1)
        return;
    // A file that was not renamed goes when its handle closes; should the mark not take, by name.
    const bool marked = name_.empty() || MarkForDeletion(ops_, handle_, true) == 0;
    CloseHandle(Handle(handle_));
    if (!marked)
        DeleteFileW(Utf16(name_).c_str());
}

SystemError TemporaryFile::Create(const std::string& target, bool /*keepOpen*/) {
    static thread_local std::mt19937 random(std::random_device{}() ^ GetCurrentProcessId());
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    target_ = target;
    folder_ = FolderOf(target);
    const std::size_t at = LastSeparator(target);
    const std::string folderPart =
        at == std::string::npos ? std::string() : target.substr(0, at + 1);
    const std::string base = folderPart + "." + Utf8(TemporaryStem(NamePart(target))) +
                             std::string(kSuffix, sizeof kSuffix - 7);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = base;
        for (int k = 0; k < 6; ++k)
            name += kLetters[random() % (sizeof kLetters - 1)];
        // DELETE access, for the mark and the rename through this handle.
        const HANDLE file = CreateFileW(Utf16(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                        0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (const SystemError error =
                    MarkForDeletion(ops_, reinterpret_cast<std::intptr_t>(file), true);
                error != 0) {
                CloseHandle(file);
                DeleteFileW(Utf16(name).c_str());
                return error;
            }
            handle_ = reinterpret_cast<std::intptr_t>(file);
            name_ = name;
            return 0;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return LastError();
    }
    return ERROR_FILE_EXISTS;
}

SystemError TemporaryFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!ops_.write(Handle(handle_), bytes.data(), chunk, &written))
            return LastError();
        if (written == 0)
            return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
    }
    return 0;
}

SystemError TemporaryFile::TakeOwnerAndMode(const FileStamp& original,
                                            const FileStamp* /*folder*/) {
    // The attributes the user gave the file (hidden, archive, not indexed …) stay with it; the
    // read-only one cannot be there, as such a file is not replaced.
    constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_SYSTEM;
    const DWORD attributes = original.mode & kKept;
    if (attributes == 0)
        return 0;
    FILE_BASIC_INFO info{};
    info.FileAttributes = attributes;
    return ops_.setInformation(Handle(handle_), FileBasicInfo, &info, sizeof info) ? 0
                                                                                   : LastError();
}

// The handle stays open until the replacement: closing it would delete the file, and nobody else
// may open the file meanwhile.
SystemError TemporaryFile::FinishWriting() {
    return 0;
}

// The handle is never given up before the replacement.
SystemError TemporaryFile::Reopen() {
    return handle_ != -1 ? 0 : ERROR_INVALID_HANDLE;
}

SystemError TemporaryFile::ReadBack(char* buffer, std::size_t size, std::uint64_t offset,
                                    std::size_t& got) {
    got = 0;
    if (const SystemError error = Reopen(); error != 0)
        return error;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD read = 0;
    if (!ReadFile(Handle(handle_), buffer, want, &read, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : LastError();
    got = read;
    // The next write goes on at the end, where the text stops.
    LARGE_INTEGER end{};
    SetFilePointerEx(Handle(handle_), end, nullptr, FILE_END);
    return 0;
}

SystemError TemporaryFile::Sync() {
    if (const SystemError error = Reopen(); error != 0)
        return error;
    return ops_.flush(Handle(handle_)) ? 0 : LastError();
}

// Between taking back the mark and the rename, a killed program leaves this one file behind.
SystemError TemporaryFile::ReplaceTarget() {
    if (const SystemError error = Reopen(); error != 0)
        return error;
    if (const SystemError error = MarkForDeletion(ops_, handle_, false); error != 0)
        return error;
    if (const SystemError error = RenameOver(ops_, handle_, ResolveTarget(target_)); error != 0) {
        // Not renamed: marked again, so that it goes with its handle.
        MarkForDeletion(ops_, handle_, true);
        return error;
    }
    name_.clear();
    // The rename is in place; the flush brings it to disk with the file's entry, and one that
    // fails leaves the new text in place all the same.
    ops_.flush(Handle(handle_));
    const HANDLE file = Handle(handle_);
    handle_ = -1;
    CloseHandle(file);
    return 0;
}

// FlushFileBuffers on a whole volume needs an administrator; each file is flushed by itself.
SystemError SyncFileSystem(const std::string& /*folder*/, const FileOps& /*ops*/) {
    return ERROR_NOT_SUPPORTED;
}

// The file renamed over the original was flushed after its rename.
void SyncFolder(const std::string& /*folder*/, const FileOps& /*ops*/) {}

}  // namespace tabtransform

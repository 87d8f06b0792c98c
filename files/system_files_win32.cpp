/*
 * Carries out the same file, folder, lock and local time work with Win32 calls. Paths come in as
 * UTF-8 and are turned into UTF-16 at each call, and names found in folders are turned back.
 * Errors are GetLastError codes with 0 for success. Open handles are kept as integers in handle_,
 * where -1 means none. The FileOps parameters are not used for any system call here, and reads of
 * both kinds meet in ReadOnce.
 */
#include <windows.h>

#include <cstdlib>
#include <random>

#include "files/safe_replace.h"
#include "files/system_files.h"
#include "files/win32_text.h"

namespace tabtransform {

namespace {

HANDLE Handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t Keep(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

// INVALID_HANDLE_VALUE is -1 as an integer, so the -1 that Close stores reads as not open. A null
// handle would count as open.
bool IsOpen(std::intptr_t handle) {
    return Handle(handle) != INVALID_HANDLE_VALUE;
}

// Has to be called straight after the failed call, since a later system call may overwrite the
// code.
SystemError LastError() {
    return static_cast<SystemError>(GetLastError());
}

// 100-nanosecond ticks of a FILETIME.
std::int64_t Ticks(const FILETIME& time) {
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

// `owner` and `group` are not touched and keep what the caller had in them. `mode` holds file
// attributes, not permission bits, and `modified` counts ticks from 1601, so neither compares with
// a stamp taken on POSIX.
void StampFrom(const BY_HANDLE_FILE_INFORMATION& info, FileStamp& stamp) {
    stamp.device = info.dwVolumeSerialNumber;
    stamp.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.modified = Ticks(info.ftLastWriteTime);
    stamp.mode = info.dwFileAttributes;
    stamp.regular =
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Reads once at `offset` when given, else where the last read ended.
SystemError ReadOnce(std::intptr_t handle, char* buffer, std::size_t size,
                     const std::uint64_t* offset, std::size_t& got) {
    // ReadFile takes a 32-bit length, so one call asks for at most 1 GiB. A plain cast would turn
    // 4 GiB + 1 into 1. A larger request therefore comes back short, and the caller reads on.
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    OVERLAPPED at{};
    // The offset goes in as two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1. On a handle
    // opened for synchronous use this also moves the file position, so a later Read goes on from
    // there.
    if (offset != nullptr) {
        at.Offset = static_cast<DWORD>(*offset);
        at.OffsetHigh = static_cast<DWORD>(*offset >> 32);
    }
    DWORD read = 0;
    // A read at or past the end fails with ERROR_HANDLE_EOF when an offset is given, but succeeds
    // with 0 bytes when none is. Both reach the caller as success with `got` 0.
    if (!ReadFile(Handle(handle), buffer, want, &read, offset ? &at : nullptr)) {
        got = 0;
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : LastError();
    }
    got = read;
    return 0;
}

}  // namespace

std::string ErrorText(SystemError error) {
    return SystemMessage(static_cast<unsigned long>(error));
}

// The first code is for a missing last name, the second for a missing folder on the way to it.
bool IsNotFound(SystemError error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Nothing is put after a colon, so "C:" and "a.tab" give "C:a.tab", a name in the current folder
// of that drive, while "C:\maps" and "a.tab" give "C:\maps\a.tab".
std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && !IsSeparator(path.back()) && path.back() != ':')
        path += '\\';
    path.append(name);
    return path;
}

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, so folders can be stamped
// too. `stamp` is left as it was on failure.
SystemError StampOf(const std::string& path, FileStamp& stamp, const FileOps& /*ops*/) {
    // Opened for its attributes only: allowed while other programs hold the file in any way.
    const HANDLE file = CreateFileW(Utf16(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastError();
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(file, &info);
    // The code is taken before CloseHandle, which may overwrite it.
    const SystemError error = ok ? 0 : LastError();
    CloseHandle(file);
    if (ok)
        StampFrom(info, stamp);
    return error;
}

SystemError LookAtPath(const std::string& path, const std::string& /*currentFolder*/,
                       FileStamp& stamp, std::string& target, const FileOps& ops) {
    if (const SystemError error = StampOf(path, stamp, ops); error != 0)
        return error;
    target = ResolveTarget(path);
    return 0;
}

// Nothing is held open here: InputFile opens without FILE_SHARE_DELETE, so a held file would stand
// in the way of the rename over it.
SystemError StampToReplace(const std::string& path, FileStamp& stamp,
                           std::unique_ptr<InputFile>& held, const FileOps& ops) {
    held.reset();
    return StampOf(path, stamp, ops);
}

// LookAtPath does not use the current folder here, as it leaves the full name to ResolveTarget.
std::string CurrentFolder() {
    return "";
}

InputFile::~InputFile() {
    if (IsOpen(handle_))
        CloseHandle(Handle(handle_));
}

// handle_ is cleared before CloseHandle, so the destructor cannot close the same handle twice.
SystemError InputFile::Close() {
    if (!IsOpen(handle_))
        return 0;
    const HANDLE file = Handle(handle_);
    handle_ = -1;
    return CloseHandle(file) ? 0 : LastError();
}

// Sharing for reading only keeps others from writing, renaming or deleting the file while it is
// open, and makes the open fail when a writer already has it.
SystemError InputFile::Open(const std::string& path) {
    const HANDLE file = CreateFileW(Utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastError();
    handle_ = Keep(file);
    return 0;
}

SystemError InputFile::Stamp(FileStamp& stamp) const {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(Handle(handle_), &info))
        return LastError();
    StampFrom(info, stamp);
    return 0;
}

SystemError InputFile::Read(char* buffer, std::size_t size, std::size_t& got) {
    return ReadOnce(handle_, buffer, size, nullptr, got);
}

SystemError InputFile::ReadAt(char* buffer, std::size_t size, std::uint64_t offset,
                              std::size_t& got) {
    return ReadOnce(handle_, buffer, size, &offset, got);
}

OutputFile::~OutputFile() {
    if (IsOpen(handle_))
        CloseHandle(Handle(handle_));
}

SystemError OutputFile::Create(const std::string& path, bool exclusive, bool /*private_*/) {
    // The user's own folders keep what is made in them to the user; nothing more is needed.
    const HANDLE file =
        CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    exclusive ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastError();
    handle_ = Keep(file);
    return 0;
}

SystemError OutputFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        // 2.5 GiB goes out as pieces of 1, 1 and 0.5 GiB, each within the 32-bit length of
        // WriteFile.
        const DWORD chunk =
            bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(Handle(handle_), bytes.data(), chunk, &written, nullptr))
            return LastError();
        // A success that wrote nothing would leave `bytes` unchanged and the loop without an end,
        // so it counts as an error.
        if (written == 0)
            return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
    }
    return 0;
}

// FlushFileBuffers needs a handle opened for writing, which Create gives.
SystemError OutputFile::Sync() {
    return FlushFileBuffers(Handle(handle_)) ? 0 : LastError();
}

SystemError OutputFile::Close() {
    const HANDLE file = Handle(handle_);
    handle_ = -1;
    return file == INVALID_HANDLE_VALUE || CloseHandle(file) ? 0 : LastError();
}

SystemError MakeFolders(const std::string& folder) {
    // Every prefix that ends before a separator, then the whole; a drive ("C:") or the server
    // and share of a network path are there or not, and are not made.
    for (std::size_t at = 0; at <= folder.size(); ++at) {
        if (at < folder.size() && !IsSeparator(folder[at]))
            continue;
        // For "C:\a\b" the prefixes are "C:", skipped for its colon, then "C:\a" and "C:\a\b". A
        // prefix that still ends in a separator comes from two in a row and is skipped as well.
        const std::string part = folder.substr(0, at);
        if (part.empty() || part.back() == ':' || IsSeparator(part.back()))
            continue;
        if (!CreateDirectoryW(Utf16(part).c_str(), nullptr)) {
            const DWORD error = GetLastError();
            // These codes also come for parts that exist or cannot be made, such as a server name,
            // so they do not stop the loop. Whether the whole folder is there is settled by its
            // attributes below.
            if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED &&
                error != ERROR_INVALID_NAME && error != ERROR_BAD_NETPATH)
                return static_cast<SystemError>(error);
        }
    }
    const DWORD attributes = GetFileAttributesW(Utf16(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastError();
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_DIRECTORY;
}

SystemError MakeUniqueFolder(const std::string& prefix, std::string& made) {
    // One generator for each thread, so that no lock is needed; it is seeded once, at the thread's
    // first call.
    static thread_local std::mt19937 random(std::random_device{}() ^ GetCurrentProcessId());
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        // Six picks from 62 characters; the 1 taken off keeps the closing zero of kLetters out of
        // the choice.
        for (int k = 0; k < 6; ++k)
            name += kLetters[random() % (sizeof kLetters - 1)];
        // Making the folder is itself the test for a free name, so two programs cannot both get
        // the same one.
        if (CreateDirectoryW(Utf16(name).c_str(), nullptr)) {
            made = name;
            return 0;
        }
        // Another error, such as a missing parent folder, would come back at every attempt.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return LastError();
    }
    return ERROR_ALREADY_EXISTS;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(Utf16(JoinPath(folder, "*")).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already filled in the first entry, so it is handled before the next one
    // is asked for.
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(Utf8(name));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
}

// One level only: DeleteFileW does not take folders, and a folder with anything left in it stays.
// Failures are not reported.
void RemoveTree(const std::string& folder) {
    for (const std::string& name : FolderNames(folder))
        DeleteFileW(Utf16(JoinPath(folder, name)).c_str());
    RemoveDirectoryW(Utf16(folder).c_str());
}

// Without MOVEFILE_REPLACE_EXISTING the move fails when `to` is already there.
// MOVEFILE_WRITE_THROUGH returns only once the move is on disk, so no folder sync follows.
SystemError RenameFresh(const std::string& from, const std::string& to) {
    return MoveFileExW(Utf16(from).c_str(), Utf16(to).c_str(), MOVEFILE_WRITE_THROUGH)
               ? 0
               : LastError();
}

bool PathExists(const std::string& path) {
    return GetFileAttributesW(Utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file is opened shared so that a second program gets as far as LockFileEx and waits there.
// The range is as large as can be given and may reach past the end, so an empty file can be locked
// too.
FileLock::FileLock(const std::string& path) {
    const HANDLE file = CreateFileW(Utf16(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error_ = LastError();
        return;
    }
    handle_ = Keep(file);
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        error_ = LastError();
}

FileLock::~FileLock() {
    if (IsOpen(handle_)) {
        // After a failed lock the handle is open but nothing is locked. The unlock is explicit
        // because a lock left to CloseHandle may be released somewhat later.
        if (error_ == 0) {
            OVERLAPPED whole{};
            UnlockFileEx(Handle(handle_), 0, MAXDWORD, MAXDWORD, &whole);
        }
        CloseHandle(Handle(handle_));
    }
}

std::string UserStateFolder() {
    // Read as UTF-16: the user's name in the path may lie outside the ANSI code page.
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    return local != nullptr && *local != L'\0' ? Utf8(local) : std::string();
}

const char* UserStateVariable() {
    return "LOCALAPPDATA";
}

std::tm LocalTime(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    // The Microsoft form takes the result first and the time second.
    localtime_s(&local, &t);
    return local;
}

}  // namespace tabtransform

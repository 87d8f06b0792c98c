// The conversion run on Windows. The guarantees are those of the other systems, in Windows terms:
// the new text goes to a temporary file beside the original, is flushed to disk
// (FlushFileBuffers) and then takes the original's place in one step (MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, a rename within the folder), so that a run
// killed at any moment leaves every file old or new. A file with the read-only attribute is not
// writable; a file that another program holds open is reported with the system's message and
// left as it was. Files are rewritten and put in place one after the other.

#include <windows.h>

#include <algorithm>
#include <random>

#include "conversion/conversion_run.h"
#include "conversion/file_text.h"
#include "conversion/win32_text.h"

namespace tabtransform {

namespace {

constexpr char kSuffix[] = ".tabtransform-XXXXXX";
constexpr std::size_t kNameMax = 255;  // UTF-16 code units in one name, as NTFS allows

std::size_t LastSeparator(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    // "C:NAME" names NAME in the current folder of drive C.
    if (slash == std::string_view::npos && path.size() >= 2 && path[1] == ':')
        return 1;
    return slash;
}

// The folder part with its separator ("" for a bare name) and the name.
std::string FolderPart(const std::string& path) {
    const std::size_t at = LastSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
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

class Handle {
  public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    bool Close() {
        const bool ok = !valid() || CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

  private:
    HANDLE h_;
};

// The file as it was read: which file it is, how long it is and when it was last written.
struct Identity {
    DWORD volume = 0;
    DWORD indexHigh = 0, indexLow = 0;
    DWORD sizeHigh = 0, sizeLow = 0;
    FILETIME written{};

    bool operator==(const Identity& o) const {
        return volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow &&
               sizeHigh == o.sizeHigh && sizeLow == o.sizeLow &&
               CompareFileTime(&written, &o.written) == 0;
    }
};

bool IdentityOf(HANDLE file, Identity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
                info.nFileSizeHigh,        info.nFileSizeLow,   info.ftLastWriteTime};
    return true;
}

// An I/O failure of the temporary file or of the replacement; it ends that file only.
struct WriteError {
    DWORD error;
    const char* why = nullptr;
};

FileResult WriteFailed(const std::string& path, const WriteError& e) {
    FileResult r;
    r.path = path;
    r.outcome = FileOutcome::WriteFailed;
    r.reason = e.why != nullptr ? e.why : SystemMessage(e.error);
    return r;
}

// A new temporary file beside the original, opened for writing, not shared.
Handle CreateTemporary(const std::string& path, std::wstring& name) {
    static thread_local std::mt19937 random(std::random_device{}() ^ GetCurrentProcessId());
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::wstring base = Utf16(FolderPart(path)) + L"." + TemporaryStem(NamePart(path));
    const std::wstring mark = Utf16(std::string_view(kSuffix, sizeof kSuffix - 7));
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = base + mark;
        for (int k = 0; k < 6; ++k)
            name += static_cast<wchar_t>(kLetters[random() % (sizeof kLetters - 1)]);
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return Handle(h);
        if (GetLastError() != ERROR_FILE_EXISTS)
            throw WriteError{GetLastError()};
    }
    throw WriteError{ERROR_FILE_EXISTS};
}

void WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            throw WriteError{GetLastError()};
        if (written == 0)
            throw WriteError{ERROR_WRITE_FAULT};
        bytes.remove_prefix(written);
    }
}

}  // namespace

bool HasTabExtension(std::string_view path) {
    // Only ASCII letters matter to ".TAB", so the locale's upper case is plain ASCII here.
    for (std::size_t i = 0; i + 4 <= path.size(); ++i) {
        if (path[i] != '.')
            continue;
        auto upper = [&](std::size_t k) {
            const char c = path[i + k];
            return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        };
        if (upper(1) == 'T' && upper(2) == 'A' && upper(3) == 'B')
            return true;
    }
    return false;
}

bool IsLeftoverTemporary(std::string_view path) {
    const std::size_t at = LastSeparator(path);
    const std::string_view base = at == std::string_view::npos ? path : path.substr(at + 1);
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

FileResult ConvertTabFile(const std::string& path, std::string_view rounding, TMapPoint& point,
                          const TransformParameters& params, const FileOps&) {
    FileResult result;
    result.path = path;
    const std::wstring wide = Utf16(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        result.reason =
            attributes == INVALID_FILE_ATTRIBUTES ? "not an existing file" : "not a regular file";
        result.skip =
            attributes == INVALID_FILE_ATTRIBUTES ? SkipReason::Missing : SkipReason::NotRegular;
        return result;
    }
    // Others may go on reading the file while it is read, not writing it.
    Handle input(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!input.valid()) {
        throw RunFailure("Cannot open file \"" + path + "\". " + SystemMessage(GetLastError()),
                         path, 0);
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        result.outcome = FileOutcome::NotWritable;
        result.reason = SystemMessage(ERROR_ACCESS_DENIED);
        return result;
    }
    Identity original;
    if (!IdentityOf(input.get(), original))
        return WriteFailed(path, {GetLastError()});

    std::wstring temporary;
    try {
        Handle output = CreateTemporary(path, temporary);
        RewriteStats stats;
        try {
            stats = RewriteTabText(
                [&](char* buffer, std::size_t size) -> std::size_t {
                    DWORD got = 0;
                    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
                    if (!ReadFile(input.get(), buffer, want, &got, nullptr)) {
                        throw RunFailure(
                            "Cannot open file \"" + path + "\". " + SystemMessage(GetLastError()),
                            path, 0);
                    }
                    return got;
                },
                [&](std::string_view bytes) { WriteAll(output.get(), bytes); }, rounding, point,
                params);
        } catch (const RunFailure& failure) {
            output.Close();
            DeleteFileW(temporary.c_str());
            if (failure.Path().empty())
                throw RunFailure(failure.Message(), path, failure.Line());
            throw;
        }
        result.lines = stats.lines;
        result.controlPoints = stats.controlPoints;
        input.Close();
        if (!FlushFileBuffers(output.get()))
            throw WriteError{GetLastError()};
        if (!output.Close())
            throw WriteError{GetLastError()};

        // The file must still be the one that was read: one that was replaced or changed
        // meanwhile is left to whoever changed it.
        Handle now(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
        Identity current;
        if (!now.valid() || !IdentityOf(now.get(), current))
            throw WriteError{GetLastError()};
        now.Close();
        if (!(current == original))
            throw WriteError{0, "changed by another program meanwhile"};
        if (!MoveFileExW(temporary.c_str(), wide.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw WriteError{GetLastError()};
    } catch (const WriteError& e) {
        if (!temporary.empty())
            DeleteFileW(temporary.c_str());
        FileResult failed = WriteFailed(path, e);
        failed.lines = result.lines;
        failed.controlPoints = result.controlPoints;
        return failed;
    }
    result.outcome = FileOutcome::Rewritten;
    return result;
}

// The Windows run makes its system calls directly; the POSIX seam has nothing to offer here.
const FileOps& SystemFileOps() {
    static const FileOps none{};
    return none;
}

// A rename with MOVEFILE_WRITE_THROUGH has reached the disk when it returns; there is no folder
// to flush on Windows.
void SyncFolder(const std::string&, const FileOps&) {}

RunReport RunConversion(const std::vector<std::string>& paths, std::string_view rounding,
                        const TransformParameters& params, RunObserver* observer,
                        const FileOps& ops) {
    RunReport report;
    report.files.reserve(paths.size());
    if (observer)
        observer->Started(paths.size());
    TMapPoint point;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (observer)
            observer->FileStarting(i, path);
        FileResult result;
        result.path = path;
        if (!IsRegularFile(path)) {
            result = ConvertTabFile(path, rounding, point, params, ops);  // says why
        } else if (!HasTabExtension(path)) {
            result.reason = "no .TAB in its name";
            result.skip = SkipReason::NoTabExtension;
        } else if (IsLeftoverTemporary(path)) {
            result.reason = "temporary file of an interrupted rewrite";
            result.skip = SkipReason::Leftover;
        } else {
            result = ConvertTabFile(path, rounding, point, params, ops);
        }
        report.files.push_back(std::move(result));
        if (observer)
            observer->FileFinished(report.files.back());
    }
    return report;
}

}  // namespace tabtransform

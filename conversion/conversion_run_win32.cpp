// The conversion run on Windows. The guarantees are those of the other systems, in Windows terms:
// the new text goes to a temporary file beside the original, is flushed to disk
// (FlushFileBuffers) and then takes the original's place in one step (MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, a rename within the folder), so that a run
// killed at any moment leaves every file old or new. A file with the read-only attribute is not
// writable; a file that another program holds open is reported with the system's message and
// left as it was. The run is all or nothing as elsewhere: every new text is written and flushed
// before the first file is replaced.

#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <utility>

#include "conversion/conversion_run.h"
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
    Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Close();
            h_ = other.h_;
            other.h_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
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

namespace {

std::string CannotOpen(const std::string& path, DWORD error) {
    return "Cannot open file \"" + path + "\". " + SystemMessage(error);
}

std::string CannotWrite(const std::string& path, DWORD error) {
    return "Cannot write file \"" + path + "\". " + SystemMessage(error);
}

// A temporary file beside the original: removed unless it took the original's place.
struct Temporary {
    std::wstring name;
    std::wstring target;
    Handle handle;
    bool placed = false;

    ~Temporary() {
        handle.Close();
        if (!placed && !name.empty())
            DeleteFileW(name.c_str());
    }
};

struct Entry {
    FileResult result;
    bool setAside = false;  // decided without reading: skipped or not writable
};

struct Staged {
    std::size_t index;
    std::unique_ptr<Temporary> file;
    Identity original;  // the file as first read in this run
    ContentHash hash;
    std::size_t superseded = SIZE_MAX;
};

class Run {
  public:
    Run(const std::vector<std::string>& paths, std::string_view rounding, const RunKey& key,
        const RunOptions& options)
        : paths_(paths),
          rounding_(rounding),
          key_(key),
          options_(options),
          entries_(paths.size()) {}

    RunReport Go() {
        if (options_.observer)
            options_.observer->Started(paths_.size());
        LookAtEveryPath();
        try {
            for (std::size_t i = 0; i < paths_.size(); ++i) {
                if (options_.observer)
                    options_.observer->FileStarting(i, paths_[i]);
                if (!entries_[i].setAside)
                    Stage(i);
            }
            if (!options_.dryRun) {
                BringToDisk();
                CallHook();
            }
        } catch (const RunFailure& failure) {
            return Stopped(failure);
        }
        Replace();
        return Finished();
    }

  private:
    void LookAtEveryPath() {
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            const std::string& path = paths_[i];
            entries_[i].result.path = path;
            const DWORD attributes = GetFileAttributesW(Utf16(path).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                Skip(i, SkipReason::Missing, "not an existing file");
            } else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
                Skip(i, SkipReason::NotRegular, "not a regular file");
            } else if (RewriterFor(KindOfPath(path)) == nullptr) {
                Skip(i, SkipReason::NoTabExtension, "no .TAB in its name");
            } else if (IsLeftoverTemporary(path)) {
                Skip(i, SkipReason::Leftover, "temporary file of an interrupted rewrite");
            } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
                FileResult& result = entries_[i].result;
                result.outcome = FileOutcome::NotWritable;
                result.reason = SystemMessage(ERROR_ACCESS_DENIED);
                entries_[i].setAside = true;
            }
        }
    }

    void Skip(std::size_t i, SkipReason why, const char* words) {
        FileResult& result = entries_[i].result;
        result.outcome = FileOutcome::Skipped;
        result.skip = why;
        result.reason = words;
        entries_[i].setAside = true;
    }

    void Stage(std::size_t i) {
        const std::string& path = paths_[i];
        FileResult& result = entries_[i].result;
        const std::wstring wide = Utf16(path);
        // Others may go on reading the file while it is read, not writing it.
        Handle input(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!input.valid())
            throw RunFailure(CannotOpen(path, GetLastError()), path, 0);
        Identity identity;
        if (!IdentityOf(input.get(), identity))
            throw RunFailure(CannotOpen(path, GetLastError()), path, 0);

        // A file met again is read from the new text it got before.
        Staged* earlier = nullptr;
        std::size_t earlierIndex = SIZE_MAX;
        Handle again;
        if (!options_.dryRun) {
            for (std::size_t k = 0; k < staged_.size(); ++k) {
                const Identity& o = staged_[k].original;
                if (staged_[k].superseded == SIZE_MAX && o.volume == identity.volume &&
                    o.indexHigh == identity.indexHigh && o.indexLow == identity.indexLow) {
                    earlier = &staged_[k];
                    earlierIndex = k;
                }
            }
            if (earlier) {
                again = Handle(CreateFileW(earlier->file->name.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
                if (!again.valid())
                    throw RunFailure(CannotOpen(path, GetLastError()), path, 0);
            }
        }
        const HANDLE source = earlier ? again.get() : input.get();
        const TextSource read = [&](char* buffer, std::size_t size) -> std::size_t {
            DWORD got = 0;
            const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
            if (!ReadFile(source, buffer, want, &got, nullptr))
                throw RunFailure(CannotOpen(path, GetLastError()), path, 0);
            return got;
        };

        std::unique_ptr<Temporary> file;
        ContentHasher hasher;
        TextSink write;
        if (options_.dryRun) {
            write = options_.dryRun;
        } else {
            file = std::make_unique<Temporary>();
            file->target = wide;
            try {
                file->handle = CreateTemporary(path, file->name);
            } catch (const WriteError& e) {
                throw RunFailure(CannotWrite(path, e.error), path, 0);
            }
            write = [&](std::string_view bytes) {
                hasher.Update(bytes);
                try {
                    WriteAll(file->handle.get(), bytes);
                } catch (const WriteError& e) {
                    throw RunFailure(CannotWrite(path, e.error), path, 0);
                }
            };
        }

        RewriteStats stats;
        try {
            stats = RewriterFor(KindOfPath(path))(read, write, rounding_, options_.separator, key_);
        } catch (const RunFailure& failure) {
            if (failure.Path().empty())
                throw RunFailure(failure.Message(), path, failure.Line());
            throw;
        } catch (const ConversionError& failure) {
            throw RunFailure(failure.what(), path, 0);
        }
        result.lines = stats.lines;
        result.controlPoints = stats.controlPoints;
        result.moved = stats.moved;
        result.outcome = FileOutcome::Rewritten;
        if (options_.dryRun)
            return;
        const Identity original = earlier ? earlier->original : identity;
        staged_.push_back({i, std::move(file), original, hasher.Finish()});
        if (earlierIndex != SIZE_MAX)
            staged_[earlierIndex].superseded = staged_.size() - 1;
    }

    // Every new text on disk before the first replacement.
    void BringToDisk() {
        for (Staged& s : staged_) {
            if (!FlushFileBuffers(s.file->handle.get()) || !s.file->handle.Close()) {
                const std::string& path = paths_[s.index];
                throw RunFailure(CannotWrite(path, GetLastError()), path, 0);
            }
        }
    }

    void CallHook() {
        if (!options_.beforeReplacing)
            return;
        std::vector<Replacement> files;
        for (const Staged& s : staged_) {
            if (s.superseded == SIZE_MAX)
                files.push_back({paths_[s.index], ResolveTarget(paths_[s.index]), s.hash});
        }
        try {
            options_.beforeReplacing(files);
        } catch (const std::exception& e) {
            throw RunFailure(e.what(), "", 0);
        }
    }

    void Replace() {
        for (Staged& s : staged_) {
            if (s.superseded != SIZE_MAX)
                continue;
            FileResult& result = entries_[s.index].result;
            if (const DWORD error = ReplaceOne(s); error != 0) {
                result.outcome = FileOutcome::WriteFailed;
                result.reason = error == ERROR_FILE_INVALID ? "changed by another program meanwhile"
                                                            : SystemMessage(error);
            }
            s.file.reset();
        }
        for (auto s = staged_.rbegin(); s != staged_.rend(); ++s) {
            if (s->superseded == SIZE_MAX)
                continue;
            const FileResult& last = entries_[staged_[s->superseded].index].result;
            FileResult& result = entries_[s->index].result;
            result.outcome = last.outcome;
            result.reason = last.reason;
        }
    }

    // 0, or why the file was left as it was.
    static DWORD ReplaceOne(Staged& s) {
        // The file must still be the one that was read: one that was replaced or changed
        // meanwhile is left to whoever changed it.
        Handle now(CreateFileW(s.file->target.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
        Identity current;
        if (!now.valid() || !IdentityOf(now.get(), current))
            return GetLastError();
        now.Close();
        if (!(current == s.original))
            return ERROR_FILE_INVALID;
        if (!MoveFileExW(s.file->name.c_str(), s.file->target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return GetLastError();
        s.file->placed = true;
        return 0;
    }

    RunReport Finished() {
        RunReport report;
        report.files.reserve(entries_.size());
        for (Entry& e : entries_)
            report.files.push_back(std::move(e.result));
        Notify(report);
        return report;
    }

    RunReport Stopped(const RunFailure& failure) {
        staged_.clear();  // the temporary files go
        RunReport report;
        for (Entry& e : entries_) {
            if (e.setAside)
                report.files.push_back(std::move(e.result));
        }
        report.failure = failure;
        Notify(report);
        return report;
    }

    void Notify(const RunReport& report) {
        if (!options_.observer)
            return;
        for (const FileResult& result : report.files)
            options_.observer->FileFinished(result);
    }

    const std::vector<std::string>& paths_;
    std::string_view rounding_;
    const RunKey& key_;
    const RunOptions& options_;
    std::vector<Entry> entries_;
    std::vector<Staged> staged_;
};

}  // namespace

RunReport RunConversion(const std::vector<std::string>& paths, std::string_view rounding,
                        const RunKey& key, const RunOptions& options) {
    return Run(paths, rounding, key, options).Go();
}

RunReport RunConversion(const std::vector<std::string>& paths, std::string_view rounding,
                        const RunKey& key, RunObserver* observer, const FileOps& ops) {
    RunOptions options;
    options.observer = observer;
    options.ops = &ops;
    return RunConversion(paths, rounding, key, options);
}

FileResult ConvertTabFile(const std::string& path, std::string_view rounding, const RunKey& key,
                          const FileOps& ops) {
    RunReport report = RunConversion({path}, rounding, key, nullptr, ops);
    if (report.failure)
        throw *report.failure;
    return report.files.front();
}

}  // namespace tabtransform

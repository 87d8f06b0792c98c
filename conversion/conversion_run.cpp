#include "conversion/conversion_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace tabtransform {

namespace {

// Up to this many new files on one file system are flushed one by one, more with one syncfs.
constexpr std::size_t kFlushOneByOne = 32;

// The system's text for an error number.
std::string ErrorText(int error) {
    return std::strerror(error);
}

std::string CannotOpen(const std::string& path, int error) {
    return "Cannot open file \"" + path + "\". " + ErrorText(error);
}

std::string CannotWrite(const std::string& path, int error) {
    return "Cannot write file \"" + path + "\". " + ErrorText(error);
}

// What the file layer needs of a stat.
FileStamp StampFrom(const struct stat& info) {
    FileStamp stamp;
    stamp.mode = static_cast<std::uint32_t>(info.st_mode);
    stamp.owner = static_cast<std::uint32_t>(info.st_uid);
    stamp.group = static_cast<std::uint32_t>(info.st_gid);
    return stamp;
}

// One chosen path on its way through the run.
struct Entry {
    FileResult result;
    bool setAside = false;  // decided without reading: skipped or not writable
    std::string target;     // the file to replace: symbolic links resolved
};

// The new text of one file, written and waiting for its replacement.
struct Staged {
    std::size_t index;  // of its entry
    std::unique_ptr<TemporaryFile> file;
    struct stat original;  // the file as first read in this run
    ContentHash hash;
    std::size_t superseded = SIZE_MAX;  // the later staging of the same file that replaces it
};

class Run {
  public:
    Run(const std::vector<std::string>& paths, std::string_view rounding, const RunKey& key,
        const RunOptions& options)
        : paths_(paths),
          rounding_(rounding),
          key_(key),
          options_(options),
          ops_(options.ops ? *options.ops : SystemFileOps()),
          entries_(paths.size()) {}

    RunReport Go() {
        if (options_.observer)
            options_.observer->Started(paths_.size());
        LookAtEveryPath();
        try {
            budget_ = options_.dryRun ? 0 : OpenTemporaryBudget(candidates_);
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
    // Step 1: what can be told without reading.
    void LookAtEveryPath() {
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            const std::string& path = paths_[i];
            FileResult& result = entries_[i].result;
            result.path = path;
            struct stat info;
            if (ops_.stat(path.c_str(), &info) != 0) {
                Skip(i, SkipReason::Missing, "not an existing file");
            } else if (!S_ISREG(info.st_mode)) {
                Skip(i, SkipReason::NotRegular, "not a regular file");
            } else if (RewriterFor(KindOfPath(path)) == nullptr) {
                Skip(i, SkipReason::NoTabExtension, "no .TAB in its name");
            } else if (IsLeftoverTemporary(path)) {
                Skip(i, SkipReason::Leftover, "temporary file of an interrupted rewrite");
            } else if (const int denied = WriteDenied(path, StampFrom(info)); denied != 0) {
                NotWritable(i, denied);
            } else if (const int folder = FolderDenied(entries_[i].target = ResolveTarget(path));
                       folder != 0) {
                // The new text is written beside the file: a folder that takes no new file
                // keeps the file as it is.
                NotWritable(i, folder);
            } else {
                ++candidates_;
            }
        }
    }

    void NotWritable(std::size_t i, int error) {
        FileResult& result = entries_[i].result;
        result.outcome = FileOutcome::NotWritable;
        result.reason = ErrorText(error);
        entries_[i].setAside = true;
    }

    static int FolderDenied(const std::string& target) {
        return ::access(FolderOf(target).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
    }

    void Skip(std::size_t i, SkipReason why, const char* words) {
        FileResult& result = entries_[i].result;
        result.outcome = FileOutcome::Skipped;
        result.skip = why;
        result.reason = words;
        entries_[i].setAside = true;
    }

    // Step 2: the new text of one file, into its temporary file (or the dry run's sink).
    void Stage(std::size_t i) {
        const std::string& path = paths_[i];
        FileResult& result = entries_[i].result;
        const int input = ops_.open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK, 0);
        if (input < 0)
            throw RunFailure(CannotOpen(path, errno), path, 0);
        struct Closer {
            const FileOps& ops;
            int fd;
            ~Closer() { ops.close(fd); }
        } closer{ops_, input};
        struct stat info;
        if (ops_.fstat(input, &info) != 0 || !S_ISREG(info.st_mode)) {
            // Replaced by something else since it was looked at.
            Skip(i, SkipReason::NotRegular, "not a regular file");
            return;
        }
        // Opened non-blocking so that nothing odd can hang the open; reading a regular file blocks.
        ::fcntl(input, F_SETFL, 0);

        // A file met again is read from the new text it got before.
        std::size_t earlierIndex = SIZE_MAX;
        if (!options_.dryRun) {
            const auto seen = byIdentity_.find({info.st_dev, info.st_ino});
            if (seen != byIdentity_.end())
                earlierIndex = seen->second;
        }
        Staged* const earlier = earlierIndex == SIZE_MAX ? nullptr : &staged_[earlierIndex];
        off_t offset = 0;
        const TextSource read = [&](char* buffer, std::size_t size) -> std::size_t {
            for (;;) {
                ssize_t got;
                if (earlier) {
                    std::size_t back = 0;
                    const SystemError error = earlier->file->ReadBack(
                        buffer, size, static_cast<std::uint64_t>(offset), back);
                    got = error == 0 ? static_cast<ssize_t>(back) : (errno = error, -1);
                } else {
                    got = ops_.read(input, buffer, size);
                }
                if (got >= 0) {
                    offset += got;
                    return static_cast<std::size_t>(got);
                }
                if (errno != EINTR)
                    throw RunFailure(CannotOpen(path, errno), path, 0);
            }
        };

        ContentHasher hasher;
        std::unique_ptr<TemporaryFile> file;
        TextSink write;
        if (options_.dryRun) {
            write = options_.dryRun;
        } else {
            file = std::make_unique<TemporaryFile>(ops_);
            const bool keepOpen = held_ < budget_;
            if (const int error = file->Create(entries_[i].target, keepOpen); error != 0)
                throw RunFailure(CannotWrite(path, error), path, 0);
            held_ += file->Unnamed();
            write = [&](std::string_view bytes) {
                hasher.Update(bytes);
                if (const int error = file->Write(bytes); error != 0)
                    throw RunFailure(CannotWrite(path, error), path, 0);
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

        // The identity to check before the rename is that of the file as the run first read it.
        const struct stat original = earlier ? earlier->original : info;
        int error = file->TakeOwnerAndMode(StampFrom(original));
        if (error == 0)
            error = file->FinishWriting();
        if (error != 0)
            throw RunFailure(CannotWrite(path, error), path, 0);
        staged_.push_back({i, std::move(file), original, hasher.Finish()});
        if (earlierIndex != SIZE_MAX)
            staged_[earlierIndex].superseded = staged_.size() - 1;
        byIdentity_[{info.st_dev, info.st_ino}] = staged_.size() - 1;
    }

    // Step 3: every temporary file on disk, one file system at a time: a few files each with
    // fsync, many with one syncfs (which also writes whatever else waits on that file system,
    // and so is worth it only for many files). Where syncfs fails, the files are flushed one by
    // one to find the one that cannot be written.
    void BringToDisk() {
        std::map<dev_t, std::vector<const Staged*>> systems;
        std::map<std::string, dev_t> devices;  // of each folder, looked up once
        for (const Staged& s : staged_) {
            if (s.superseded != SIZE_MAX)
                continue;
            auto device = devices.find(s.file->Folder());
            if (device == devices.end()) {
                struct stat folder;
                if (ops_.stat(s.file->Folder().c_str(), &folder) != 0)
                    folder.st_dev = s.original.st_dev;
                device = devices.emplace(s.file->Folder(), folder.st_dev).first;
            }
            systems[device->second].push_back(&s);
        }
        for (const auto& [device, files] : systems) {
            if (files.size() > kFlushOneByOne &&
                SyncFileSystem(files.front()->file->Folder(), ops_) == 0)
                continue;
            for (const Staged* s : files) {
                if (const int error = s->file->Sync(); error != 0) {
                    const std::string& path = paths_[s->index];
                    throw RunFailure(CannotWrite(path, error), path, 0);
                }
            }
        }
    }

    // Step 4.
    void CallHook() {
        if (!options_.beforeReplacing)
            return;
        std::vector<Replacement> files;
        for (const Staged& s : staged_) {
            if (s.superseded == SIZE_MAX)
                files.push_back({paths_[s.index], s.file->Target(), s.hash});
        }
        try {
            options_.beforeReplacing(files);
        } catch (const std::exception& e) {
            throw RunFailure(e.what(), "", 0);
        }
    }

    // Step 5.
    void Replace() {
        std::vector<std::string> folders;
        for (Staged& s : staged_) {
            if (s.superseded != SIZE_MAX)
                continue;
            FileResult& result = entries_[s.index].result;
            if (const int error = ReplaceOne(s); error != 0) {
                result.outcome = FileOutcome::WriteFailed;
                result.reason =
                    error == ESTALE ? "changed by another program meanwhile" : ErrorText(error);
            } else if (std::find(folders.begin(), folders.end(), s.file->Folder()) ==
                       folders.end()) {
                folders.push_back(s.file->Folder());
            }
            s.file.reset();
        }
        // The renames reach the disk with their folders.
        for (const std::string& folder : folders)
            SyncFolder(folder, ops_);
        // A file rewritten more than once ends as its last rewrite did.
        for (auto s = staged_.rbegin(); s != staged_.rend(); ++s) {
            if (s->superseded == SIZE_MAX)
                continue;
            const FileResult& last = entries_[staged_[s->superseded].index].result;
            FileResult& result = entries_[s->index].result;
            result.outcome = last.outcome;
            result.reason = last.reason;
        }
    }

    int ReplaceOne(Staged& s) {
        // The file must still be the one that was read: one that was replaced or removed
        // meanwhile is left to whoever changed it.
        struct stat now;
        if (ops_.stat(s.file->Target().c_str(), &now) != 0)
            return errno;
        const struct stat& was = s.original;
        if (now.st_dev != was.st_dev || now.st_ino != was.st_ino || now.st_size != was.st_size ||
            now.st_mtim.tv_sec != was.st_mtim.tv_sec || now.st_mtim.tv_nsec != was.st_mtim.tv_nsec)
            return ESTALE;
        return s.file->ReplaceTarget();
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
    const FileOps& ops_;
    std::vector<Entry> entries_;
    std::vector<Staged> staged_;
    std::map<std::pair<dev_t, ino_t>, std::size_t> byIdentity_;
    std::size_t candidates_ = 0;
    std::size_t budget_ = 0;
    std::size_t held_ = 0;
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

#include "run/conversion_run.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "files/system_files.h"
#include "formats/system_rewrite.h"
#include "run/path_rule.h"

namespace tabtransform {

// The run in the same steps on every system; what differs between systems (the temporary file,
// the flush, the replacement, which file a path names, the permission check) lies behind
// safe_replace.h and system_files.h.

namespace {

// Up to this many new files on one file system are flushed one by one, more with one syncfs.
constexpr std::size_t kFlushOneByOne = 32;

// The old texts a run keeps for its journal, of one file and in all: the journal need not read
// again what many small files held, while a large file is read again rather than held in memory.
constexpr std::size_t kKeptOldText = 1u << 20;
constexpr std::size_t kKeptOldTexts = 8u << 20;

// Whether a measurement switched the closing threads off (TABTRANSFORM_RUN_WITHOUT, see
// conversion_run.h): the run's thread closes the old files itself then.
bool WithoutClosers() {
    const char* names = std::getenv("TABTRANSFORM_RUN_WITHOUT");
    return names != nullptr && std::string_view(names).find("closers") != std::string_view::npos;
}

std::string CannotOpen(const std::string& path, SystemError error) {
    return "Cannot open file \"" + path + "\". " + ErrorText(error);
}

std::string CannotWrite(const std::string& path, SystemError error) {
    return "Cannot write file \"" + path + "\". " + ErrorText(error);
}

// Closes the old files a run has replaced, on threads of their own: the last close of a replaced
// file frees its storage, which on many file systems waits for the disk, and the run need not
// wait with it. Closing the files changes nothing the run promises. Something a closing thread
// throws is kept and thrown on the run's thread by the next Check (one seen only after the last
// replacement has nothing left to stop, and goes); the threads close the files given before
// they end all the same. The destructor waits until every file given is closed.
//   Closers closers(false);
//   closers.Check();                 // before each replacement
//   closers.Give(std::move(old));    // after it
class Closers {
  public:
    explicit Closers(bool onThisThread) : onThisThread_(onThisThread) {}
    ~Closers() { Join(); }
    Closers(const Closers&) = delete;
    Closers& operator=(const Closers&) = delete;

    // Waits while kMostWaiting files wait already: each holds a descriptor.
    void Give(std::unique_ptr<InputFile> file) {
        if (threads_.empty() && !onThisThread_)
            Start();
        if (onThisThread_) {
            Close(*file);
            return;
        }
        room_.acquire();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            files_.push_back(std::move(file));
        }
        waiting_.release();
    }

    // Throws what a closing thread has thrown, if anything.
    void Check() {
        if (!failed_.load(std::memory_order_acquire))
            return;
        const std::lock_guard<std::mutex> lock(mutex_);
        std::rethrow_exception(thrown_);
    }

  private:
    static constexpr std::size_t kClosingThreads = 2;
    static constexpr std::ptrdiff_t kMostWaiting = 256;

    // With no thread to spare, the run closes the files itself.
    void Start() {
        try {
            for (std::size_t i = 0; i < kClosingThreads; ++i)
                threads_.emplace_back([this](std::stop_token stop) { Work(stop); });
        } catch (const std::system_error&) {
            onThisThread_ = threads_.empty();
        }
    }

    void Work(const std::stop_token& stop) {
        for (;;) {
            waiting_.acquire();
            std::unique_ptr<InputFile> file;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (files_.empty()) {
                    if (stop.stop_requested())
                        return;
                    continue;
                }
                file = std::move(files_.front());
                files_.pop_front();
            }
            room_.release();
            Close(*file);
        }
    }

    void Close(InputFile& file) {
        try {
            (void)file.Close();  // a file replaced already: its close decides nothing
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!thrown_)
                thrown_ = std::current_exception();
            failed_.store(true, std::memory_order_release);
        }
    }

    // Each thread is asked to stop and woken once more: `waiting_` then counts every file left
    // and one wake for each thread, and a thread that finds no file left on waking ends. So
    // every file given is closed before the last thread ends.
    void Join() {
        if (threads_.empty())
            return;
        for (std::jthread& thread : threads_)
            thread.request_stop();
        waiting_.release(static_cast<std::ptrdiff_t>(threads_.size()));
        for (std::jthread& thread : threads_)
            thread.join();
        threads_.clear();
    }

    bool onThisThread_;
    std::counting_semaphore<kMostWaiting> room_{kMostWaiting};  // places left in the queue
    std::counting_semaphore<> waiting_{0};  // files in the queue, and wakes to end
    std::mutex mutex_;                      // of the queue and of `thrown_`
    std::deque<std::unique_ptr<InputFile>> files_;
    std::exception_ptr thrown_;
    std::atomic<bool> failed_{false};
    std::vector<std::jthread> threads_;
};

// What a run learns of a folder once, however many of its files it rewrites.
struct FolderFacts {
    SystemError denied = 0;  // why no new file may be made there
    FileStamp stamp;         // when `stamped`
    bool stamped = false;
};

// One chosen path on its way through the run.
struct Entry {
    FileResult result;
    bool setAside = false;                // decided without reading: skipped or not writable
    std::string target;                   // the file to replace: symbolic links resolved
    const FolderFacts* folder = nullptr;  // of the target
    bool geoTiff = false;                 // written in place, in step 6
};

// The new georeferencing of one GeoTIFF, waiting for step 6.
struct PendingGeoTiff {
    std::size_t index;   // of its entry
    FileStamp original;  // the file as first read in this run
    std::string oldText;  // its georeferencing as first read in this run
    std::string newText;  // as it will read once written (GeoTiffAccess::AsWritten)
    ContentHash hash;     // of newText
    std::size_t superseded = SIZE_MAX;  // the later staging of the same file that replaces it
};

// The new text of one file, written and waiting for its replacement.
struct Staged {
    std::size_t index;  // of its entry
    std::unique_ptr<TemporaryFile> file;
    FileStamp original;  // the file as first read in this run
    ContentHash hash;
    std::size_t superseded = SIZE_MAX;  // the later staging of the same file that replaces it
    std::string oldText;                // as read, where kept for the journal
    bool oldKept = false;
    std::size_t first = SIZE_MAX;  // the first staging of the same file, when this is a later one
};

class Run {
  public:
    Run(const std::vector<std::string>& paths, std::string_view rounding, const Key& key,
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
        // The temporary files may need more descriptors than the process may open; the raised
        // limit lasts until the last of them is closed, with the end of the run.
        std::optional<OpenFilesLimit> limit;
        if (!options_.dryRun)
            limit.emplace(candidates_);
        try {
            budget_ = limit ? limit->Budget() : 0;
            for (std::size_t i = 0; i < paths_.size(); ++i) {
                if (options_.observer)
                    options_.observer->FileStarting(i, paths_[i]);
                if (entries_[i].setAside)
                    continue;
                if (options_.stop.stop_requested())
                    return Cancelled();
                if (entries_[i].geoTiff)
                    StageGeoTiff(i);
                else
                    Stage(i);
            }
            if (!options_.dryRun) {
                BringToDisk();
                // The last moment a run may be called off: past the hook, the journal holds the
                // run and its files are replaced.
                if (options_.stop.stop_requested())
                    return Cancelled();
                CallHook();
            }
        } catch (const RunFailure& failure) {
            return Stopped(failure);
        }
        Replace();
        WriteGeoTiffs();
        return Finished();
    }

  private:
    // Step 1: what can be told without reading.
    void LookAtEveryPath() {
        const std::string currentFolder = CurrentFolder();
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            const std::string& path = paths_[i];
            FileResult& result = entries_[i].result;
            result.path = path;
            FileStamp stamp;
            std::string target;
            const SystemError looked = LookAtPath(path, currentFolder, stamp, target, ops_);
            const bool geoTiff = KindOfPath(path) == FileKind::GeoTiff;
            if (const SkipReason why = SkipReasonOf(path, looked, stamp); why != SkipReason::None) {
                Skip(i, why, SkipReasonText(why));
            } else if (geoTiff && !options_.geoTiffs) {
                Skip(i, SkipReason::NoGeoTiffs, SkipReasonText(SkipReason::NoGeoTiffs));
            } else if (const SystemError denied = geoTiff ? InPlaceWriteDenied(path, stamp)
                                                          : WriteDenied(path, stamp);
                       denied != 0) {
                NotWritable(i, denied);
            } else if (geoTiff) {
                // Written in place: no new file is made beside it.
                entries_[i].geoTiff = true;
                entries_[i].target = std::move(target);
            } else if (const SystemError folder = (entries_[i].folder = &Folder(FolderOf(
                                                       entries_[i].target = std::move(target))))
                                                      ->denied;
                       folder != 0) {
                // The new text is written beside the file: a folder that takes no new file
                // keeps the file as it is.
                NotWritable(i, folder);
            } else {
                ++candidates_;
            }
        }
    }

    const FolderFacts& Folder(const std::string& folder) {
        const auto known = folders_.find(folder);
        if (known != folders_.end())
            return known->second;
        FolderFacts& facts = folders_[folder];
        facts.denied = FolderWriteDenied(folder);
        facts.stamped = StampOf(folder, facts.stamp, ops_) == 0;
        return facts;
    }

    void NotWritable(std::size_t i, SystemError error) {
        FileResult& result = entries_[i].result;
        result.outcome = FileOutcome::NotWritable;
        result.reason = ErrorText(error);
        entries_[i].setAside = true;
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
        InputFile input(ops_);
        if (const SystemError error = input.Open(path); error != 0)
            throw RunFailure(CannotOpen(path, error), path, 0);
        FileStamp stamp;
        if (input.Stamp(stamp) != 0 || !stamp.regular) {
            // Replaced by something else since it was looked at.
            Skip(i, SkipReason::NotRegular, "not a regular file");
            return;
        }

        // A file met again is read from the new text it got before.
        std::size_t earlierIndex = SIZE_MAX;
        if (!options_.dryRun) {
            const auto seen = byIdentity_.find({stamp.device, stamp.index});
            if (seen != byIdentity_.end())
                earlierIndex = seen->second;
        }
        Staged* const earlier = earlierIndex == SIZE_MAX ? nullptr : &staged_[earlierIndex];
        // The journal takes the text first read of each file; the text of a file met again is
        // the run's own.
        std::string oldText;
        bool keepOld = options_.beforeReplacing && !options_.dryRun && !earlier;
        std::uint64_t offset = 0;
        const TextSource read = [&](char* buffer, std::size_t size) -> std::size_t {
            std::size_t got = 0;
            const SystemError error = earlier ? earlier->file->ReadBack(buffer, size, offset, got)
                                              : input.Read(buffer, size, got);
            if (error != 0)
                throw RunFailure(CannotOpen(path, error), path, 0);
            offset += got;
            if (keepOld) {
                if (oldText.size() + got <= kKeptOldText &&
                    kept_ + oldText.size() + got <= kKeptOldTexts) {
                    oldText.append(buffer, got);
                } else {
                    keepOld = false;
                    std::string().swap(oldText);
                }
            }
            return got;
        };

        ContentHasher hasher;
        std::unique_ptr<TemporaryFile> file;
        TextSink write;
        if (options_.dryRun) {
            write = options_.dryRun;
        } else {
            // Unnamed temporary files keep their descriptors open, while the budget lasts.
            file = std::make_unique<TemporaryFile>(ops_);
            if (const SystemError error = file->Create(entries_[i].target, held_ < budget_);
                error != 0)
                throw RunFailure(CannotWrite(path, error), path, 0);
            held_ += file->Unnamed();
            write = [&](std::string_view bytes) {
                hasher.Update(bytes);
                if (const SystemError error = file->Write(bytes); error != 0)
                    throw RunFailure(CannotWrite(path, error), path, 0);
            };
        }

        const RewriteStats stats = Rewrite(path, read, write);
        result.lines = stats.lines;
        result.controlPoints = stats.controlPoints;
        result.moved = stats.moved;
        result.outcome = FileOutcome::Rewritten;
        // A file with nothing moved in it keeps its bytes (the new text would differ only in its
        // line ends) and stays out of the journal; its temporary file goes.
        if (options_.dryRun || !result.Moved())
            return;

        // The identity to check before the rename is that of the file as the run first read it.
        const FileStamp original = earlier ? earlier->original : stamp;
        const FolderFacts* folder = entries_[i].folder;
        SystemError error =
            file->TakeOwnerAndMode(original, folder && folder->stamped ? &folder->stamp : nullptr);
        if (error == 0)
            error = file->FinishWriting();
        if (error != 0)
            throw RunFailure(CannotWrite(path, error), path, 0);
        const std::size_t first =
            earlier ? (earlier->first == SIZE_MAX ? earlierIndex : earlier->first) : SIZE_MAX;
        kept_ += oldText.size();
        staged_.push_back({i, std::move(file), original, hasher.Finish(), SIZE_MAX,
                           std::move(oldText), keepOld, first});
        if (earlierIndex != SIZE_MAX)
            staged_[earlierIndex].superseded = staged_.size() - 1;
        byIdentity_[{stamp.device, stamp.index}] = staged_.size() - 1;
    }

    // The rewrite of one file's text by its kind, its failures naming the path.
    RewriteStats Rewrite(const std::string& path, const TextSource& read, const TextSink& write) {
        try {
            const FileKind kind = KindOfPath(path);
            if (options_.systemMove) {
                const MovedRewriter rewriter = MovedRewriterFor(kind);
                if (rewriter == nullptr)
                    throw RunFailure("this kind of file cannot be moved between coordinate "
                                     "systems",
                                     path, 0);
                return rewriter(read, write, rounding_, options_.separator, key_,
                                *options_.systemMove, path);
            }
            return RewriterFor(kind)(read, write, rounding_, options_.separator, key_);
        } catch (const RunFailure&) {
            throw;  // the run's own reading and writing name the path already
        } catch (const TextFailure& failure) {
            throw RunFailure(failure.Message(), path, failure.Line());
        } catch (const ConversionError& failure) {
            throw RunFailure(failure.what(), path, 0);
        }
    }

    // Step 2 for a GeoTIFF: its georeferencing read and moved, nothing written yet.
    void StageGeoTiff(std::size_t i) {
        const std::string& path = paths_[i];
        Entry& entry = entries_[i];
        FileResult& result = entry.result;
        FileStamp stamp;
        if (StampOf(entry.target, stamp, ops_) != 0 || !stamp.regular) {
            Skip(i, SkipReason::NotRegular, "not a regular file");
            return;
        }
        // A GeoTIFF met again is moved from the georeferencing it got before.
        std::size_t earlierIndex = SIZE_MAX;
        if (!options_.dryRun) {
            const auto seen = geoTiffByIdentity_.find({stamp.device, stamp.index});
            if (seen != geoTiffByIdentity_.end())
                earlierIndex = seen->second;
        }
        std::string oldText;
        if (earlierIndex != SIZE_MAX) {
            oldText = geoTiffs_[earlierIndex].newText;
        } else {
            try {
                oldText = options_.geoTiffs->Read(entry.target);
            } catch (const ConversionError& failure) {
                throw RunFailure(failure.what(), path, 0);
            }
        }
        if (oldText.empty()) {
            Skip(i, SkipReason::NoGeoreferencing, SkipReasonText(SkipReason::NoGeoreferencing));
            return;
        }
        std::size_t at = 0;
        const TextSource read = [&](char* buffer, std::size_t size) {
            const std::size_t n = std::min(size, oldText.size() - at);
            std::memcpy(buffer, oldText.data() + at, n);
            at += n;
            return n;
        };
        std::string newText;
        const TextSink write = [&](std::string_view bytes) { newText.append(bytes); };
        const RewriteStats stats = Rewrite(path, read, write);
        result.lines = stats.lines;
        result.controlPoints = stats.controlPoints;
        result.moved = stats.moved;
        result.outcome = FileOutcome::Rewritten;
        if (options_.dryRun) {
            options_.dryRun(newText);
            return;
        }
        if (!result.Moved())
            return;
        try {
            newText = options_.geoTiffs->AsWritten(newText);
        } catch (const ConversionError& failure) {
            throw RunFailure(failure.what(), path, 0);
        }
        ContentHasher hasher;
        hasher.Update(newText);
        const PendingGeoTiff* earlier =
            earlierIndex == SIZE_MAX ? nullptr : &geoTiffs_[earlierIndex];
        PendingGeoTiff pending{i, earlier ? earlier->original : stamp,
                               earlier ? earlier->oldText : std::move(oldText), std::move(newText),
                               hasher.Finish()};
        geoTiffs_.push_back(std::move(pending));
        if (earlierIndex != SIZE_MAX)
            geoTiffs_[earlierIndex].superseded = geoTiffs_.size() - 1;
        geoTiffByIdentity_[{stamp.device, stamp.index}] = geoTiffs_.size() - 1;
    }

    // Step 6.
    void WriteGeoTiffs() {
        std::optional<std::string> stoppedAt;
        for (PendingGeoTiff& g : geoTiffs_) {
            if (g.superseded != SIZE_MAX)
                continue;
            FileResult& result = entries_[g.index].result;
            if (stoppedAt) {
                result.outcome = FileOutcome::WriteFailed;
                result.reason = "not changed: the run stopped at " + *stoppedAt;
                continue;
            }
            const std::string& target = entries_[g.index].target;
            FileStamp now;
            if (const SystemError error = StampOf(target, now, ops_); error != 0) {
                result.outcome = FileOutcome::WriteFailed;
                result.reason = ErrorText(error);
                continue;
            }
            if (!now.Unchanged(g.original)) {
                result.outcome = FileOutcome::WriteFailed;
                result.reason = "changed by another program meanwhile";
                continue;
            }
            try {
                options_.geoTiffs->Write(target, g.newText);
            } catch (const std::exception& failure) {
                result.outcome = FileOutcome::WriteFailed;
                result.reason = failure.what();
                stoppedAt = paths_[g.index];
            }
        }
        // A GeoTIFF chosen more than once ends as its last staging did.
        for (auto g = geoTiffs_.rbegin(); g != geoTiffs_.rend(); ++g) {
            if (g->superseded == SIZE_MAX)
                continue;
            const FileResult& last = entries_[geoTiffs_[g->superseded].index].result;
            FileResult& result = entries_[g->index].result;
            result.outcome = last.outcome;
            result.reason = last.reason;
        }
    }

    // Step 3: every temporary file on disk, one file system at a time: a few files each with
    // fsync, many with one syncfs (which also writes whatever else waits on that file system,
    // and so is worth it only for many files). Where syncfs fails (always on Windows), the files
    // are flushed one by one, which also finds the one that cannot be written.
    void BringToDisk() {
        std::map<std::uint64_t, std::vector<const Staged*>> systems;
        for (const Staged& s : staged_) {
            if (s.superseded != SIZE_MAX)
                continue;
            const FolderFacts* folder = entries_[s.index].folder;
            systems[folder && folder->stamped ? folder->stamp.device : s.original.device].push_back(
                &s);
        }
        for (const auto& [device, files] : systems) {
            if (files.size() > kFlushOneByOne &&
                SyncFileSystem(files.front()->file->Folder(), ops_) == 0)
                continue;
            for (const Staged* s : files) {
                if (const SystemError error = s->file->Sync(); error != 0) {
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
            if (s.superseded != SIZE_MAX)
                continue;
            // A file staged more than once held the text its first staging read.
            const Staged& first = s.first == SIZE_MAX ? s : staged_[s.first];
            files.push_back({paths_[s.index], s.file->Target(), s.hash,
                             first.oldKept ? &first.oldText : nullptr});
        }
        for (const PendingGeoTiff& g : geoTiffs_) {
            if (g.superseded == SIZE_MAX)
                files.push_back({paths_[g.index], entries_[g.index].target, g.hash, &g.oldText,
                                 true});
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
        {
            Closers closers(WithoutClosers());
            // What a closing thread threw, once seen: it stops the replacing, and the files not
            // yet replaced are left as they were, with its message.
            std::optional<std::string> thrown;
            for (Staged& s : staged_) {
                if (s.superseded != SIZE_MAX)
                    continue;
                FileResult& result = entries_[s.index].result;
                if (!thrown) {
                    try {
                        closers.Check();
                    } catch (const std::exception& e) {
                        thrown = e.what();
                    } catch (...) {
                        thrown = "Unknown error";
                    }
                }
                const std::optional<std::string> why = thrown ? thrown : ReplaceOne(s, closers);
                if (why) {
                    result.outcome = FileOutcome::WriteFailed;
                    result.reason = *why;
                } else if (std::find(folders.begin(), folders.end(), s.file->Folder()) ==
                           folders.end()) {
                    folders.push_back(s.file->Folder());
                }
                s.file.reset();
            }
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

    // Nothing, or why the file was left as it is.
    std::optional<std::string> ReplaceOne(Staged& s, Closers& closers) {
        // The file must still be the one that was read: one that was replaced or removed
        // meanwhile is left to whoever changed it.
        FileStamp now;
        std::unique_ptr<InputFile> old;
        if (const SystemError error = StampToReplace(s.file->Target(), now, old, ops_); error != 0)
            return ErrorText(error);
        if (!now.Unchanged(s.original))
            return "changed by another program meanwhile";
        if (const SystemError error = s.file->ReplaceTarget(); error != 0)
            return ErrorText(error);
        // The old file, held open, is freed when a closing thread closes it.
        if (old)
            closers.Give(std::move(old));
        return std::nullopt;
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
        RunReport report = SetAside();
        report.failure = failure;
        Notify(report);
        return report;
    }

    RunReport Cancelled() {
        RunReport report = SetAside();
        report.cancelled = true;
        Notify(report);
        return report;
    }

    // The report of a run that replaced nothing: the paths set aside without reading.
    RunReport SetAside() {
        staged_.clear();  // the temporary files go
        RunReport report;
        for (Entry& e : entries_) {
            if (e.setAside)
                report.files.push_back(std::move(e.result));
        }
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
    const Key& key_;
    const RunOptions& options_;
    const FileOps& ops_;
    std::vector<Entry> entries_;
    std::vector<Staged> staged_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> byIdentity_;
    std::vector<PendingGeoTiff> geoTiffs_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> geoTiffByIdentity_;
    std::size_t candidates_ = 0;
    std::size_t kept_ = 0;  // bytes of old texts kept
    std::map<std::string, FolderFacts> folders_;
    std::size_t budget_ = 0;  // temporary files that may keep their descriptors open
    std::size_t held_ = 0;    // temporary files that keep them
};

}  // namespace

RunReport RunConversion(const std::vector<std::string>& paths, std::string_view rounding,
                        const Key& key, const RunOptions& options) {
    return Run(paths, rounding, key, options).Go();
}

RunReport RunConversion(const std::vector<std::string>& paths, std::string_view rounding,
                        const Key& key, RunObserver* observer, const FileOps& ops) {
    RunOptions options;
    options.observer = observer;
    options.ops = &ops;
    return RunConversion(paths, rounding, key, options);
}

FileResult ConvertFile(const std::string& path, std::string_view rounding, const Key& key,
                          const FileOps& ops) {
    RunReport report = RunConversion({path}, rounding, key, nullptr, ops);
    if (report.failure)
        throw *report.failure;
    return report.files.front();
}

}  // namespace tabtransform

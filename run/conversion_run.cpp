#include "run/conversion_run.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "files/system_files.h"
#include "run/path_rule.h"

namespace tabtransform {

// The run in the same steps on every system; what differs between systems (the temporary file,
// the flush, the replacement, which file a path names, the permission check) lies behind
// safe_replace.h and system_files.h.

namespace {

// Up to this many new files on one file system are flushed one by one, more with one syncfs.
constexpr std::size_t kFlushOneByOne = 32;

// How many files ahead of the one being rewritten a run opens, and makes temporary files for.
constexpr std::size_t kOpenAhead = 32;

// Every this many new files, the file system of the last one is brought to disk in the background.
constexpr std::size_t kFlushEarlyEvery = 1024;

// The old texts a run keeps for its journal, of one file and in all: the journal need not read
// again what many small files held, while a large file is read again rather than held in memory.
constexpr std::size_t kKeptOldText = 1u << 20;
constexpr std::size_t kKeptOldTexts = 8u << 20;

// The run's own threads that a measurement switched off (TABTRANSFORM_RUN_WITHOUT, see
// conversion_run.h); the run's thread does their work then.
struct LeftOut {
    bool opener = false;
    bool flush = false;
    bool closers = false;
};

LeftOut ThreadsLeftOut() {
    LeftOut out;
    const char* names = std::getenv("TABTRANSFORM_RUN_WITHOUT");
    const std::string_view list = names ? names : "";
    out.opener = list.find("opener") != std::string_view::npos;
    out.flush = list.find("flush") != std::string_view::npos;
    out.closers = list.find("closers") != std::string_view::npos;
    return out;
}

std::string CannotOpen(const std::string& path, SystemError error) {
    return "Cannot open file \"" + path + "\". " + ErrorText(error);
}

std::string CannotWrite(const std::string& path, SystemError error) {
    return "Cannot write file \"" + path + "\". " + ErrorText(error);
}

// Brings a file system to disk on a thread of its own while the run goes on writing new texts, so
// that the flush before the first replacement finds little left to write. A request made while a
// flush is under way is dropped. What a flush here achieves is only a head start: its failure is
// seen again by the flush before the first replacement, which alone decides.
class EarlyFlush {
  public:
    explicit EarlyFlush(const FileOps& ops) : ops_(ops) {}
    ~EarlyFlush() { Stop(); }
    EarlyFlush(const EarlyFlush&) = delete;
    EarlyFlush& operator=(const EarlyFlush&) = delete;

    void Ask(const std::string& folder) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (busy_ || !folder_.empty() || refused_)
                return;
            folder_ = folder;
        }
        if (!thread_.joinable())
            thread_ = std::thread([this] { Work(); });
        wake_.notify_one();
    }

    // Waits for a flush under way; no flush starts after.
    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

  private:
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !folder_.empty(); });
            if (stopping_)
                return;
            const std::string folder = std::move(folder_);
            folder_.clear();
            busy_ = true;
            lock.unlock();
            // A system without syncfs (Windows) is not asked again.
            const bool refused = SyncFileSystem(folder, ops_) != 0;
            lock.lock();
            busy_ = false;
            refused_ = refused_ || refused;
        }
    }

    const FileOps& ops_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::string folder_;  // asked for and not yet begun
    bool busy_ = false;
    bool refused_ = false;
    bool stopping_ = false;
};

// Closes the old files a run has replaced, on threads of their own: the last close of a replaced
// file frees its storage, which on many file systems waits for the disk, and the run need not
// wait with it. Closing the files changes nothing the run promises; the destructor waits until
// every file given is closed.
class Closer {
  public:
    explicit Closer(bool onThisThread) : inline_(onThisThread) {}
    ~Closer() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;

    // Waits while kMostWaiting files wait already: each holds a descriptor.
    void Give(std::unique_ptr<InputFile> file) {
        if (inline_)
            return;  // closed here
        {
            std::unique_lock<std::mutex> lock(mutex_);
            closed_.wait(lock, [this] { return files_.size() < kMostWaiting; });
            files_.push_back(std::move(file));
        }
        if (threads_.empty()) {
            for (std::size_t i = 0; i < kClosingThreads; ++i)
                threads_.emplace_back([this] { Work(); });
        }
        wake_.notify_one();
    }

  private:
    static constexpr std::size_t kClosingThreads = 2;
    static constexpr std::size_t kMostWaiting = 256;

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !files_.empty(); });
            if (files_.empty())
                return;
            std::unique_ptr<InputFile> file = std::move(files_.front());
            files_.pop_front();
            closed_.notify_one();
            lock.unlock();
            file.reset();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable closed_;  // a file has left the queue
    std::deque<std::unique_ptr<InputFile>> files_;
    bool stopping_ = false;
    const bool inline_;
    std::vector<std::thread> threads_;
};

// A chosen file opened for its rewrite: its text and the temporary file for its new one (none in
// a dry run), each with the error of its opening.
struct Opened {
    std::unique_ptr<InputFile> input;
    SystemError inputError = 0;
    std::unique_ptr<TemporaryFile> file;
    SystemError fileError = 0;
};

// Opens the files of a run on a thread of its own, in the run's order and at most kOpenAhead files
// ahead of the one being rewritten, so that the system's time to open a file and to make its
// temporary file is spent while the run rewrites the files before it. Errors wait with their
// files, and the run meets them in order, as if it had opened the files itself. Temporary files
// keep their descriptors open (unnamed ones) while fewer than `budget` do.
class Opener {
  public:
    Opener(const FileOps& ops, const std::vector<std::string>& paths,
           const std::vector<std::string>& targets, std::vector<bool> wanted, bool temporaries,
           std::size_t budget, bool onThisThread)
        : inline_(onThisThread),
          ops_(ops),
          paths_(paths),
          targets_(targets),
          wanted_(std::move(wanted)),
          temporaries_(temporaries),
          budget_(budget),
          opened_(paths.size()) {
        if (!inline_)
            thread_ = std::thread([this] { Work(); });
    }
    ~Opener() {
        if (inline_)
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;

    // The files of path i, once opened; the run takes them in order, and only those of the paths
    // it wants.
    Opened Take(std::size_t i) {
        if (inline_)
            return OpenOne(i, inlineHeld_);
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ready_ > i; });
        --waiting_;
        changed_.notify_all();
        return std::move(opened_[i]);
    }

  private:
    void Work() {
        std::size_t held = 0;  // temporary files that keep their descriptors open
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            Opened opened;
            if (wanted_[i]) {
                // The window counts files opened and not yet taken, not paths: paths passed
                // over, however many in a row, hold nothing open.
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    changed_.wait(lock, [&] { return stopping_ || waiting_ < kOpenAhead; });
                    if (stopping_)
                        return;
                }
                opened = OpenOne(i, held);
            }
            const std::lock_guard<std::mutex> lock(mutex_);
            if (wanted_[i]) {
                opened_[i] = std::move(opened);
                ++waiting_;
            }
            ready_ = i + 1;
            changed_.notify_all();
        }
    }

    Opened OpenOne(std::size_t i, std::size_t& held) {
        Opened opened;
        opened.input = std::make_unique<InputFile>(ops_);
        opened.inputError = opened.input->Open(paths_[i]);
        if (opened.inputError == 0 && temporaries_) {
            opened.file = std::make_unique<TemporaryFile>(ops_);
            opened.fileError = opened.file->Create(targets_[i], held < budget_);
            held += opened.file->Unnamed();
        }
        return opened;
    }

    const bool inline_;
    std::size_t inlineHeld_ = 0;
    const FileOps& ops_;
    const std::vector<std::string>& paths_;
    const std::vector<std::string>& targets_;
    const std::vector<bool> wanted_;
    const bool temporaries_;
    const std::size_t budget_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Opened> opened_;
    std::size_t ready_ = 0;    // paths opened (or passed over) so far
    std::size_t waiting_ = 0;  // files opened and not yet taken
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once everything above is ready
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
            std::vector<std::string> targets(paths_.size());
            std::vector<bool> wanted(paths_.size());
            for (std::size_t i = 0; i < paths_.size(); ++i) {
                targets[i] = entries_[i].target;
                wanted[i] = !entries_[i].setAside;
            }
            const std::size_t budget = limit ? limit->Budget() : 0;
            Opener opener(ops_, paths_, targets, std::move(wanted), !options_.dryRun, budget,
                          leftOut_.opener);
            EarlyFlush early(ops_);
            for (std::size_t i = 0; i < paths_.size(); ++i) {
                if (options_.observer)
                    options_.observer->FileStarting(i, paths_[i]);
                if (entries_[i].setAside)
                    continue;
                if (options_.stop.stop_requested())
                    return Cancelled();
                const std::size_t staged = staged_.size();
                Stage(i, opener.Take(i));
                // A file set aside when opened adds no new text, and may be the first.
                if (!options_.dryRun && !leftOut_.flush && staged_.size() != staged &&
                    staged_.size() % kFlushEarlyEvery == 0)
                    early.Ask(staged_.back().file->Folder());
            }
            early.Stop();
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
            if (const SkipReason why = SkipReasonOf(path, looked, stamp); why != SkipReason::None) {
                Skip(i, why, SkipReasonText(why));
            } else if (const SystemError denied = WriteDenied(path, stamp); denied != 0) {
                NotWritable(i, denied);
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
    void Stage(std::size_t i, Opened opened) {
        const std::string& path = paths_[i];
        FileResult& result = entries_[i].result;
        if (opened.inputError != 0)
            throw RunFailure(CannotOpen(path, opened.inputError), path, 0);
        InputFile& input = *opened.input;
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
            if (opened.fileError != 0)
                throw RunFailure(CannotWrite(path, opened.fileError), path, 0);
            file = std::move(opened.file);
            write = [&](std::string_view bytes) {
                hasher.Update(bytes);
                if (const SystemError error = file->Write(bytes); error != 0)
                    throw RunFailure(CannotWrite(path, error), path, 0);
            };
        }

        RewriteStats stats;
        try {
            stats = RewriterFor(KindOfPath(path))(read, write, rounding_, options_.separator, key_);
        } catch (const RunFailure&) {
            throw;  // the run's own reading and writing name the path already
        } catch (const TextFailure& failure) {
            throw RunFailure(failure.Message(), path, failure.Line());
        } catch (const ConversionError& failure) {
            throw RunFailure(failure.what(), path, 0);
        }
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
            Closer closer(leftOut_.closers);
            for (Staged& s : staged_) {
                if (s.superseded != SIZE_MAX)
                    continue;
                FileResult& result = entries_[s.index].result;
                if (const std::optional<std::string> why = ReplaceOne(s, closer)) {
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
    std::optional<std::string> ReplaceOne(Staged& s, Closer& closer) {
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
        // The old file, held open, is freed when the closer closes it.
        if (old)
            closer.Give(std::move(old));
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
    std::size_t candidates_ = 0;
    std::size_t kept_ = 0;  // bytes of old texts kept
    std::map<std::string, FolderFacts> folders_;
    const LeftOut leftOut_ = ThreadsLeftOut();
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

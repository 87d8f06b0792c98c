#include "conversion/conversion_run.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "conversion/file_kind.h"

namespace tabtransform {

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

namespace {

// How many rewritten files are brought to disk together at most, and how many bytes: enough for
// the disk to share its cache flushes among many files, little enough to keep the temporary files
// few and small. One batch is brought to disk while the next one is rewritten, and every waiting
// file holds one descriptor, so a low descriptor limit makes batches smaller.
constexpr std::size_t kBatchFiles = 256;
constexpr std::size_t kBatchBytes = std::size_t{16} << 20;
constexpr std::size_t kFlushThreads = 64;

std::size_t BatchFiles() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kBatchFiles;
    const auto spare = static_cast<std::size_t>(limit.rlim_cur) / 4;
    return std::clamp<std::size_t>(spare, 1, kBatchFiles);
}

// fsync of every staged file, several at a time. Where no thread can be had, the calling thread
// does the rest alone.
void FlushSideBySide(const std::vector<StagedRewrite*>& files) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k = next++; k < files.size(); k = next++)
            files[k]->Flush();
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min(files.size(), kFlushThreads);
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

// Brings one batch of staged files to its place on a thread of its own, while the caller goes on
// rewriting: flushes the files side by side, renames them in order, then flushes their folders.
// Where no thread can be had, Start does the work itself.
class Committer {
  public:
    explicit Committer(const FileOps& ops) : ops_(ops) {}
    ~Committer() { Join(); }

    void Start(std::vector<StagedRewrite*> files) {
        Join();
        files_ = std::move(files);
        if (files_.empty())
            return;
        done_ = false;
        try {
            thread_ = std::thread([this] { Commit(); });
        } catch (const std::system_error&) {
            Commit();
        }
    }

    void Join() {
        if (thread_.joinable())
            thread_.join();
    }

    // Whether the batch of the last Start is in place.
    bool Idle() const { return done_; }

  private:
    void Commit() {
        FlushSideBySide(files_);
        std::vector<std::string> folders;
        for (StagedRewrite* file : files_) {
            if (file->Place().outcome == FileOutcome::Rewritten &&
                std::find(folders.begin(), folders.end(), file->Folder()) == folders.end())
                folders.push_back(file->Folder());
        }
        // The renames reach the disk with their folders.
        for (const std::string& folder : folders)
            SyncFolder(folder, ops_);
        done_ = true;
    }

    const FileOps& ops_;
    std::vector<StagedRewrite*> files_;
    std::atomic<bool> done_{true};
    std::thread thread_;
};

// The paths looked at but not yet reported, in order: their results, or their rewrites on the way
// to their place. The first `committing_` of them are the batch the committer has; the rest is
// the batch being filled.
class Batches {
  public:
    Batches(RunReport& report, RunObserver* observer, const FileOps& ops)
        : report_(report), observer_(observer), files_(BatchFiles()), committer_(ops) {}

    void Add(std::size_t index, FileResult result) {
        entries_.push_back({index, std::move(result), nullptr});
    }
    // Adds a staged rewrite. The files rewritten so far go to the committer as soon as it is
    // free, and a full batch waits for it: on a slow disk batches grow, on a fast one files reach
    // their place nearly one by one, soon after they are rewritten.
    void Add(std::size_t index, std::unique_ptr<StagedRewrite> staged) {
        bytes_ += staged->Bytes();
        ++staged_;
        entries_.push_back({index, {}, std::move(staged)});
        if (committer_.Idle() || staged_ >= files_ || bytes_ >= kBatchBytes) {
            FinishCommitting();
            StartCommitting();
        }
    }
    // Whether a file waiting here is the one `info` describes: it must be in place before the
    // same file is read again.
    bool Holds(const struct stat& info) const {
        return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return e.staged && e.staged->Identity().st_dev == info.st_dev &&
                   e.staged->Identity().st_ino == info.st_ino;
        });
    }
    // Puts every waiting file in place and reports every path.
    void FinishAll() {
        FinishCommitting();
        StartCommitting();
        FinishCommitting();
    }

  private:
    struct Entry {
        std::size_t index;
        FileResult result;
        std::unique_ptr<StagedRewrite> staged;
    };

    void StartCommitting() {
        std::vector<StagedRewrite*> files;
        for (const Entry& e : entries_) {
            if (e.staged)
                files.push_back(e.staged.get());
        }
        committing_ = entries_.size();
        bytes_ = 0;
        staged_ = 0;
        committer_.Start(std::move(files));
    }

    // Waits for the committer and reports the paths of its batch.
    void FinishCommitting() {
        committer_.Join();
        const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(committing_);
        for (auto e = entries_.begin(); e != end; ++e) {
            if (e->staged)
                e->result = e->staged->Result();
            if (observer_)
                observer_->FileStarting(e->index, e->result.path);
            report_.files.push_back(std::move(e->result));
            if (observer_)
                observer_->FileFinished(report_.files.back());
        }
        entries_.erase(entries_.begin(), end);
        committing_ = 0;
    }

    RunReport& report_;
    RunObserver* observer_;
    const std::size_t files_;
    std::deque<Entry> entries_;
    std::size_t committing_ = 0;
    std::size_t bytes_ = 0;
    std::size_t staged_ = 0;
    // Last, so that its thread is joined before the files it works on go away.
    Committer committer_;
};

}  // namespace

RunReport RunConversion(const std::vector<std::string>& paths, std::string_view rounding,
                        const TransformParameters& params, RunObserver* observer,
                        const FileOps& ops) {
    RunReport report;
    report.files.reserve(paths.size());
    if (observer)
        observer->Started(paths.size());
    TMapPoint point;
    Batches batches(report, observer, ops);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        struct stat info;
        FileResult result;
        result.path = path;
        if (ops.stat(path.c_str(), &info) != 0) {
            result.reason = "not an existing file";
            result.skip = SkipReason::Missing;
        } else if (!S_ISREG(info.st_mode)) {
            result.reason = "not a regular file";
            result.skip = SkipReason::NotRegular;
        } else if (KindOfPath(path) == FileKind::Other) {
            result.reason = "no .TAB in its name";
            result.skip = SkipReason::NoTabExtension;
        } else if (IsLeftoverTemporary(path)) {
            result.reason = "temporary file of an interrupted rewrite";
            result.skip = SkipReason::Leftover;
        } else {
            if (batches.Holds(info))
                batches.FinishAll();
            std::unique_ptr<StagedRewrite> staged;
            try {
                staged = std::make_unique<StagedRewrite>(path, rounding, point, params, ops);
            } catch (...) {
                // What came before stays done; the failing path is reported as begun.
                batches.FinishAll();
                if (observer)
                    observer->FileStarting(i, path);
                throw;
            }
            if (!staged->Final()) {
                batches.Add(i, std::move(staged));
                continue;
            }
            result = staged->Result();
        }
        batches.Add(i, std::move(result));
    }
    batches.FinishAll();
    return report;
}

}  // namespace tabtransform

/*
 * Keeps byte copies of files a run is about to replace, and puts them back on request. Recording
 * builds a hidden work folder with the old bytes joined in "old" and a text description in
 * "entry", then renames it to "run-N", so a run appears whole or not at all. Undoing parses the
 * entries, takes the newest run without an "undone" mark, and replaces each file that still hashes
 * to what the run wrote. Both work under the lock on the journal folder. The entry's writer and
 * reader must agree byte for byte, because an entry that does not parse is skipped as if it were
 * absent.
 */
#include "conversion/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "conversion/content_hash.h"
#include "conversion/safe_replace.h"
#include "core/numeric_text.h"

namespace tabtransform {

namespace {

// The reader compares this line exactly, so changing it makes runs already on disk invisible to
// listing, undo and pruning.
constexpr const char* kHeader = "tabtransform undo journal 1";
constexpr const char* kRunPrefix = "run-";
// Does not begin with "run-", so RunNumber rejects the name and a half-written folder is never
// listed as a run.
constexpr const char* kIncompletePrefix = ".incomplete-";
// 1,048,576 bytes: file contents are copied and hashed in pieces of at most this size, so memory
// use does not grow with the file.
constexpr std::size_t kChunk = 1 << 20;

// Uses the pointer strerror_r returns and not the buffer: the GNU form returns text that may lie
// elsewhere and leave the buffer untouched.
std::string ErrorText(int error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

[[noreturn]] void Fail(const std::string& what, int error) {
    throw JournalError("Cannot write the undo journal: " + what + ": " + ErrorText(error));
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same number twice, and by then the number may belong to another open
    // file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and says whether the close succeeded.
    bool Close() {
        const int fd = fd_;
        // Cleared before the close, so the destructor does not close the number again, even when
        // this close reports an error.
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

// write may take fewer bytes than offered, so the loop drops what was taken and offers the rest:
// of 10 bytes with 4 taken, 6 go into the next call. On false, errno holds the reason, which
// callers pass to Fail.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Reads up to `size` bytes; fewer only at the end. -1 on failure.
ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// mkdir -p, new folders for the user alone: they hold copies of the user's files.
int MakeFolders(const std::string& folder) {
    std::string path;
    std::size_t from = 0;
    while (from <= folder.size()) {
        // Each pass takes a longer prefix: "/home/u/x" gives "" (skipped), "/home", "/home/u" and
        // "/home/u/x".
        auto slash = folder.find('/', from);
        if (slash == std::string::npos)
            slash = folder.size();
        path = folder.substr(0, slash);
        from = slash + 1;
        if (path.empty())
            continue;
        // EEXIST is also what mkdir says when the name is a plain file, so it is let through here
        // and the stat after the loop decides whether the last name is a folder.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// Gives bare names in no particular order, and an empty list both for an empty folder and for one
// that cannot be opened. The names are gathered before returning, so callers may delete entries
// while going through them.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Goes one level deep, which fits run folders holding only plain files. Errors are ignored: what
// cannot be removed stays, and the caller is not told.
void RemoveTree(const std::string& path) {
    for (const std::string& name : FolderNames(path))
        ::unlink((path + "/" + name).c_str());
    ::rmdir(path.c_str());
}

// Counts each file in the folder, so a run's size includes "entry" and "undone" as well as "old".
// Pruning compares this sum with the byte limit.
std::uint64_t TreeBytes(const std::string& path) {
    std::uint64_t bytes = 0;
    for (const std::string& name : FolderNames(path)) {
        struct stat info;
        if (::stat((path + "/" + name).c_str(), &info) == 0)
            bytes += static_cast<std::uint64_t>(info.st_size);
    }
    return bytes;
}

// The number of a folder "run-N", or nothing.
std::optional<std::uint64_t> RunNumber(const std::string& name) {
    // "run-00000012" and "run-12" both give 12; "run-" and "run-1a" give nothing.
    const std::string prefix = kRunPrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    std::uint64_t number = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        // The bound is tested before the multiplication, so neither it nor the added digit can
        // wrap, and the caller's number + 1 still fits.
        if (name[i] < '0' || name[i] > '9' || number > UINT64_MAX / 10 - 1)
            return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    return number;
}

// Pads to at least 8 digits: 12 becomes "run-00000012". Longer numbers are written in full; order
// is taken from the parsed number, not from the name.
std::string RunFolderName(std::uint64_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 8)
        digits.insert(0, 8 - digits.size(), '0');
    return kRunPrefix + digits;
}

// The whole journal is worked on by one process at a time: a write lock on the file "lock",
// released when the process ends, however it ends.
class JournalLock {
  public:
    // Waits until any other process holding the lock lets go. The lock ends when fd_ closes with
    // the object; the file "lock" itself stays in the folder.
    explicit JournalLock(const std::string& folder)
        : fd_(::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_.get() < 0)
            Fail(folder + "/lock", errno);
        // Start and length stay zero, which with SEEK_SET covers the whole file whatever its
        // length.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        while (::fcntl(fd_.get(), F_SETLKW, &lock) != 0) {
            if (errno != EINTR)
                Fail(folder + "/lock", errno);
        }
    }

  private:
    Descriptor fd_;
};

// The fields of an entry, as written and as read back.
struct EntryFile {
    JournalFile file;
    std::uint64_t offset = 0;  // in "old"
    std::uint64_t size = 0;
    std::string oldHash;
};

// The order of the files is the order of their bytes in "old"; reordering them after the copy
// would make the offsets point at other files' bytes.
struct Entry {
    std::int64_t time = 0;
    std::string key;
    std::vector<EntryFile> files;
};

std::string FormatEntry(const Entry& entry) {
    std::string text = std::string(kHeader) + "\n";
    // Keys and paths may hold spaces or line breaks, so their byte count goes first and the bytes
    // follow raw: the key "a b" is written as "key 3", then "a b" on its own line.
    auto field = [&](const char* name, std::string_view bytes) {
        text += name;
        text += ' ';
        text += std::to_string(bytes.size());
        text += '\n';
        text.append(bytes);
        text += '\n';
    };
    auto value = [&](const char* name, const std::string& v) {
        text += name;
        text += ' ';
        text += v;
        text += '\n';
    };
    value("time", std::to_string(entry.time));
    field("key", entry.key);
    value("files", std::to_string(entry.files.size()));
    for (const EntryFile& f : entry.files) {
        field("chosen", f.file.chosen);
        field("target", f.file.target);
        value("size", std::to_string(f.size));
        value("old-sha256", f.oldHash);
        value("new-sha256", f.file.newHash);
    }
    // The closing line lets the reader tell a finished entry from one cut off after a whole file
    // record.
    text += "complete\n";
    return text;
}

// Reads an entry back; nothing when it is not exactly as FormatEntry writes it.
class EntryReader {
  public:
    // Keeps only a view, so the text must outlive the reader.
    explicit EntryReader(std::string_view text) : text_(text) {}

    std::optional<Entry> Read() {
        Entry entry;
        std::string v;
        if (!Line(v) || v != kHeader)
            return std::nullopt;
        std::uint64_t count = 0;
        std::uint64_t time = 0;
        bool negative = false;
        if (!Value("time", v))
            return std::nullopt;
        // Number accepts digits only, so the sign of a time before 1970 is taken off first and put
        // back below.
        if (!v.empty() && v[0] == '-') {
            negative = true;
            v.erase(0, 1);
        }
        // The calls consume the text as they go, so their order must match FormatEntry; the first
        // mismatch ends the reading.
        if (!Number(v, time) || !Field("key", entry.key) || !Value("files", v) ||
            !Number(v, count)) {
            return std::nullopt;
        }
        entry.time = negative ? -static_cast<std::int64_t>(time) : static_cast<std::int64_t>(time);
        std::uint64_t offset = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            EntryFile f;
            if (!Field("chosen", f.file.chosen) || !Field("target", f.file.target) ||
                !Value("size", v) || !Number(v, f.size) || !Value("old-sha256", f.oldHash) ||
                !Value("new-sha256", f.file.newHash) || !IsHash(f.oldHash) ||
                !IsHash(f.file.newHash)) {
                return std::nullopt;
            }
            // Offsets are not stored but summed from the sizes: files of 100, 50 and 7 bytes start
            // at 0, 100 and 150.
            f.offset = offset;
            offset += f.size;
            entry.files.push_back(std::move(f));
        }
        // Bytes after the last line are refused too, so an entry with anything appended counts as
        // unreadable.
        if (!Line(v) || v != "complete" || at_ != text_.size())
            return std::nullopt;
        return entry;
    }

  private:
    // 64 digits are the 32 bytes of a SHA-256. Capitals are refused because hashes are compared as
    // text.
    static bool IsHash(const std::string& v) {
        return v.size() == 64 && std::all_of(v.begin(), v.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
               });
    }
    // At most 19 digits: the largest such number, 9999999999999999999, is still below 2^64, so the
    // sum cannot wrap.
    static bool Number(const std::string& v, std::uint64_t& n) {
        if (v.empty() || v.size() > 19)
            return false;
        n = 0;
        for (const char c : v) {
            if (c < '0' || c > '9')
                return false;
            n = n * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return true;
    }
    // Steps past the line break without returning it. A last line without a break is a failure, as
    // FormatEntry ends each line with one.
    bool Line(std::string& v) {
        const auto end = text_.find('\n', at_);
        if (end == std::string_view::npos)
            return false;
        v.assign(text_.substr(at_, end - at_));
        at_ = end + 1;
        return true;
    }
    bool Value(const char* name, std::string& v) {
        std::string line;
        // The space belongs to the prefix, so the name must match as a whole word: "size 12" gives
        // "12" for "size".
        const std::string prefix = std::string(name) + " ";
        if (!Line(line) || line.compare(0, prefix.size(), prefix) != 0)
            return false;
        v = line.substr(prefix.size());
        return true;
    }
    bool Field(const char* name, std::string& bytes) {
        std::string v;
        std::uint64_t length = 0;
        // The length comes from the file, so it is compared with what is left before it is used;
        // only then can the next subtraction not wrap. One more byte must remain, the line break
        // after the field.
        if (!Value(name, v) || !Number(v, length) || length > text_.size() - at_ ||
            text_.size() - at_ - length < 1 || text_[at_ + length] != '\n') {
            return false;
        }
        bytes.assign(text_.substr(at_, length));
        at_ += length + 1;
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// An empty file gives an empty string and an unreadable one gives nothing, so the caller can tell
// them apart.
std::optional<std::string> ReadWhole(const std::string& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    std::string text;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ReadSome(fd.get(), buffer.data(), buffer.size());
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return text;
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

// The run is what callers of Journal get to see; the entry, with its offsets and old hashes, and
// the folder are what undoing and pruning need besides.
struct StoredRun {
    JournalRun run;
    Entry entry;
    std::string folder;
};

// Gives the runs from the lowest number to the highest; callers go backwards through them to start
// at the newest. Folders whose entry is missing or does not parse are left out without an error.
std::vector<StoredRun> ReadRuns(const std::string& folder) {
    // The map sorts by value. Should "run-1" and "run-00000001" both exist, only the first one met
    // is kept.
    std::map<std::uint64_t, std::string> numbered;
    for (const std::string& name : FolderNames(folder)) {
        if (const auto number = RunNumber(name))
            numbered.emplace(*number, name);
    }
    std::vector<StoredRun> runs;
    for (const auto& [number, name] : numbered) {
        const std::string path = folder + "/" + name;
        const auto text = ReadWhole(path + "/entry");
        if (!text)
            continue;
        auto entry = EntryReader(*text).Read();
        if (!entry)
            continue;
        StoredRun stored;
        stored.folder = path;
        stored.run.number = number;
        stored.run.time = entry->time;
        stored.run.key = entry->key;
        for (const EntryFile& f : entry->files)
            stored.run.files.push_back(f.file);
        struct stat info;
        // Only the presence of the mark counts; its contents are not read.
        stored.run.undone = ::stat((path + "/undone").c_str(), &info) == 0;
        stored.run.bytes = TreeBytes(path);
        stored.entry = std::move(*entry);
        runs.push_back(std::move(stored));
    }
    return runs;
}

// The SHA-256 of a file's bytes; nothing when it cannot be read.
std::optional<std::string> HashOfFile(const std::string& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return std::nullopt;
    ContentHasher hash;
    std::vector<char> buffer(kChunk);
    for (;;) {
        const ssize_t got = ReadSome(fd.get(), buffer.data(), buffer.size());
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return ToHex(hash.Finish());
        hash.Update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
}

// Device and inode show whether the name still leads to the same file, as another file renamed
// over it has a different inode. Size and modification time, down to nanoseconds, show writes made
// in place.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Replaces `target` by `size` bytes of `source` from `offset` with the run's own replacement: a
// temporary file beside the target, flushed, given the permissions and owner of the file it
// replaces, renamed over it once the target is still the file described by `current`. The bytes
// must hash to `hash`. Returns 0, or the error number (with `why` set when the system has no text
// for it).
int ReplaceFromJournal(const std::string& target, const struct stat& current, int source,
                       std::uint64_t offset, std::uint64_t size, const std::string& hash,
                       std::string& why) {
    TemporaryFile out(SystemFileOps());
    if (const int error = out.Create(target, true); error != 0)
        return error;
    ContentHasher check;
    std::vector<char> buffer(kChunk);
    std::uint64_t done = 0;
    while (done < size) {
        // Capped at what is left of this file, since the next file's bytes follow directly in
        // "old". A size of 1,500,000 is read as 1,048,576 and then 451,424.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - done));
        // pread takes its own position and does not move the descriptor's, so the files of a run
        // can share one descriptor and be restored in any order.
        const ssize_t got = ::pread(source, buffer.data(), want, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            why = "the journal's copy is cut short";
            return got < 0 ? errno : EIO;
        }
        const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
        check.Update(bytes);
        if (const int error = out.Write(bytes); error != 0)
            return error;
        done += static_cast<std::uint64_t>(got);
    }
    // Checked before the target is replaced, so a damaged copy leaves the file as it stands.
    if (ToHex(check.Finish()) != hash) {
        why = "the journal's copy is damaged";
        return EIO;
    }
    if (const int error = out.TakeOwnerAndMode(current); error != 0)
        return error;
    if (const int error = out.Sync(); error != 0)
        return error;
    // Looked up again as late as possible: hashing and copying may have taken long, and a change
    // made since the first stat must not be overwritten.
    struct stat now;
    if (::stat(target.c_str(), &now) != 0)
        return errno;
    if (!SameFile(now, current)) {
        why = "changed by another program meanwhile";
        return ESTALE;
    }
    if (const int error = out.ReplaceTarget(); error != 0)
        return error;
    SyncFolder(out.Folder());
    return 0;
}

// Decides by content. A file with the run's new hash is replaced, one with the old hash is
// reported as already as before, and any other is left alone as changed since. One file's failure
// becomes its result and does not stop the others.
RestoreResult Restore(const EntryFile& f, int old) {
    RestoreResult result;
    result.path = f.file.chosen;
    struct stat current;
    // Describes the file before it is hashed. The same record later goes to ReplaceFromJournal, so
    // a change during the hashing is noticed there.
    if (::stat(f.file.target.c_str(), &current) != 0) {
        const int error = errno;
        result.outcome = error == ENOENT ? RestoreOutcome::Missing : RestoreOutcome::Failed;
        result.reason = ErrorText(error);
        return result;
    }
    if (!S_ISREG(current.st_mode)) {
        result.outcome = RestoreOutcome::ChangedSince;
        return result;
    }
    const auto hash = HashOfFile(f.file.target);
    if (!hash) {
        result.outcome = RestoreOutcome::Failed;
        result.reason = ErrorText(errno);
        return result;
    }
    if (*hash != f.file.newHash) {
        // The old hash turns up when an earlier undo already restored this file, or when the run
        // was recorded but never replaced it.
        result.outcome =
            *hash == f.oldHash ? RestoreOutcome::AlreadyAsBefore : RestoreOutcome::ChangedSince;
        return result;
    }
    std::string why;
    if (const int error =
            ReplaceFromJournal(f.file.target, current, old, f.offset, f.size, f.oldHash, why);
        error != 0) {
        result.outcome = RestoreOutcome::Failed;
        result.reason = why.empty() ? ErrorText(error) : why;
        return result;
    }
    result.outcome = RestoreOutcome::Restored;
    return result;
}

std::string FormatNumber(double value) {
    return FormatGeneral(value, '.');
}

}  // namespace

// An empty result means no folder could be determined: Record then throws, while Runs and
// UndoLatest behave as with an empty journal.
std::string JournalFolder() {
#ifdef _WIN32
    if (const char* local = std::getenv("LOCALAPPDATA"); local != nullptr && *local != '\0')
        return std::string(local) + "\\tabtransform";
    return {};
#else
    // A relative path is ignored and HOME is tried instead; otherwise the journal would depend on
    // the current folder.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        return std::string(state) + "/tabtransform";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.local/state/tabtransform";
    return {};
#endif
}

bool UndoReport::Complete() const {
    // False when there was nothing to undo, and also when a file was missing, changed since or
    // failed.
    return found && std::all_of(files.begin(), files.end(), [](const RestoreResult& r) {
               return r.outcome == RestoreOutcome::Restored ||
                      r.outcome == RestoreOutcome::AlreadyAsBefore;
           });
}

// Touches no disk; the folder is created by the first Record with files.
Journal::Journal(std::string folder, JournalLimits limits)
    : folder_(std::move(folder)), limits_(limits) {}

// Must run while the targets still hold their old bytes, since it reads them from disk. Returns
// the new run's number, or 0 when there are no files. A failure up to the final rename throws
// JournalError and leaves no new run behind.
std::uint64_t Journal::Record(std::string_view key, const std::vector<JournalFile>& files,
                              std::int64_t time) {
    if (files.empty())
        return 0;
    if (folder_.empty())
        throw JournalError("Cannot write the undo journal: no state folder (HOME is not set)");
    if (const int error = MakeFolders(folder_); error != 0)
        Fail(folder_, error);
    JournalLock lock(folder_);

    // Entries left by writers that were killed: nobody else holds the lock, so none is in work.
    for (const std::string& name : FolderNames(folder_)) {
        if (name.rfind(kIncompletePrefix, 0) == 0)
            RemoveTree(folder_ + "/" + name);
    }

    // The work folder lies inside the journal folder, so the final rename stays within one file
    // system. mkdtemp writes the chosen name back into the pattern.
    std::string pattern = folder_ + "/" + kIncompletePrefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        Fail(folder_, errno);
    const std::string work = pattern;
    struct Cleanup {
        std::string path;
        // Removes the unfinished folder when Fail throws; the path is emptied after the rename,
        // when the folder has become a run.
        ~Cleanup() {
            if (!path.empty())
                RemoveTree(path);
        }
    } cleanup{work};

    Entry entry;
    entry.time = time;
    entry.key = std::string(key);
    std::map<std::string, std::size_t> seen;
    for (const JournalFile& file : files) {
        // A target listed twice is copied once and keeps the last new hash. With hashes h1 and
        // then h2 the file ends up as h2, and undo must recognise that state.
        if (const auto it = seen.find(file.target); it != seen.end()) {
            entry.files[it->second].file.newHash = file.newHash;
            continue;
        }
        seen.emplace(file.target, entry.files.size());
        EntryFile f;
        f.file = file;
        entry.files.push_back(std::move(f));
    }

    Descriptor old(::open((work + "/old").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (old.get() < 0)
        Fail(work + "/old", errno);
    std::vector<char> buffer(kChunk);
    std::uint64_t offset = 0;
    for (EntryFile& f : entry.files) {
        Descriptor in(::open(f.file.target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (in.get() < 0)
            Fail(f.file.target, errno);
        ContentHasher hash;
        f.offset = offset;
        for (;;) {
            const ssize_t got = ReadSome(in.get(), buffer.data(), buffer.size());
            if (got < 0)
                Fail(f.file.target, errno);
            if (got == 0)
                break;
            const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
            hash.Update(bytes);
            if (!WriteAll(old.get(), bytes))
                Fail(work + "/old", errno);
            // The size is counted from the bytes actually read, so it matches what lies in "old"
            // even if the file grew or shrank meanwhile.
            f.size += bytes.size();
        }
        offset += f.size;
        f.oldHash = ToHex(hash.Finish());
    }
    // Flushed before the folder gets its final name, so that a crash does not leave a named run
    // whose contents were never stored.
    if (::fsync(old.get()) != 0)
        Fail(work + "/old", errno);
    if (!old.Close())
        Fail(work + "/old", errno);

    Descriptor text(
        ::open((work + "/entry").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (text.get() < 0 || !WriteAll(text.get(), FormatEntry(entry)) || ::fsync(text.get()) != 0)
        Fail(work + "/entry", errno);
    if (!text.Close())
        Fail(work + "/entry", errno);
    SyncFolder(work);

    // One above the highest number present, so 1 and 5 give 6. Folders with unreadable entries
    // count too, as their names are taken. Starting at 1 keeps 0 free for "nothing recorded".
    std::uint64_t number = 1;
    for (const std::string& name : FolderNames(folder_)) {
        if (const auto n = RunNumber(name))
            number = std::max(number, *n + 1);
    }
    // This is the step that publishes the run; before it, readers do not see the folder as one.
    if (::rename(work.c_str(), (folder_ + "/" + RunFolderName(number)).c_str()) != 0)
        Fail(folder_, errno);
    cleanup.path.clear();
    SyncFolder(folder_);

    // Pruning: the newest first, kept while within both limits; the newest always.
    const std::vector<StoredRun> runs = ReadRuns(folder_);
    std::size_t kept = 0;
    std::uint64_t bytes = 0;
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        // Removed runs stay in the sum, so once the byte limit is passed all older runs go as
        // well. With a limit of 100 and sizes 60, 50 and 10 from the newest, the sums are 60, 110
        // and 120, and only the first is kept.
        bytes += it->run.bytes;
        if (kept == 0 || (kept < limits_.runs && bytes <= limits_.bytes)) {
            ++kept;
            continue;
        }
        RemoveTree(it->folder);
    }
    return number;
}

// Oldest first, undone runs included. Takes no lock, so a run may be added or pruned while the
// list is being read.
std::vector<JournalRun> Journal::Runs() const {
    std::vector<JournalRun> runs;
    if (folder_.empty())
        return runs;
    for (StoredRun& stored : ReadRuns(folder_))
        runs.push_back(std::move(stored.run));
    return runs;
}

// Each call takes the newest run not yet marked, so repeated calls step further back, one run at a
// time.
UndoReport Journal::UndoLatest() {
    UndoReport report;
    if (folder_.empty())
        return report;
    // Looked at before locking, because JournalLock creates its file in the folder and throws when
    // the folder does not exist.
    struct stat info;
    if (::stat(folder_.c_str(), &info) != 0)
        return report;
    JournalLock lock(folder_);
    std::vector<StoredRun> runs = ReadRuns(folder_);
    auto latest =
        std::find_if(runs.rbegin(), runs.rend(), [](const StoredRun& s) { return !s.run.undone; });
    if (latest == runs.rend())
        return report;
    report.found = true;
    report.run = latest->run;

    Descriptor old(::open((latest->folder + "/old").c_str(), O_RDONLY | O_CLOEXEC));
    if (old.get() < 0) {
        throw JournalError("Cannot read the undo journal: " + latest->folder +
                           "/old: " + ErrorText(errno));
    }
    bool failed = false;
    for (const EntryFile& f : latest->entry.files) {
        report.files.push_back(Restore(f, old.get()));
        // Only Failed keeps the run unmarked, so a later call tries it again and finds the files
        // already restored as before. Missing or changed files do not hold it back, or they would
        // block the way to earlier runs.
        failed = failed || report.files.back().outcome == RestoreOutcome::Failed;
    }
    if (!failed) {
        Descriptor mark(
            ::open((latest->folder + "/undone").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        if (mark.get() >= 0) {
            const std::string when = std::to_string(std::time(nullptr)) + "\n";
            (void)WriteAll(mark.get(), when);
            (void)::fsync(mark.get());
        }
        SyncFolder(latest->folder);
        report.run.undone = true;
    }
    return report;
}

std::string DescribeKey(const TransformParameters& p, std::string_view rounding,
                        const KeyWords& words) {
    // A reduced coordinate of 0 counts as not given and the conditional one is shown: from 100,200
    // to 0,250 reads as 100,200 -> 100,250.
    auto reduced = [](double given, double conditional) {
        return FormatNumber(given != 0 ? given : conditional);
    };
    const MapPoint& from = p.conditional.station;
    const MapPoint& to = p.reduced.station;
    std::string text = words.station + " " + FormatNumber(from.x) + "," + FormatNumber(from.y) +
                       " -> " + reduced(to.x, from.x) + "," + reduced(to.y, from.y);
    // Height and rotation appear only when they are not zero, which keeps the text short for a
    // plain shift.
    if (to.z != 0)
        text += "; " + words.z + " " + FormatNumber(from.z) + " -> " + FormatNumber(to.z);
    if (p.rotation != 0)
        text += "; " + words.rotation + " " + FormatNumber(p.rotation);
    text += "; " + words.digits + " ";
    text.append(rounding);
    return text;
}

std::string DescribeKey(const AffineKey& k, std::string_view rounding, const KeyWords& words) {
    // Narrowed to double for the text only; the key itself keeps its precision.
    const auto n = [](Extended v) { return FormatNumber(static_cast<double>(v)); };
    std::string text = words.fitted + " " + n(k.a) + "," + n(k.b) + "," + n(k.c) + "; " + n(k.d) +
                       "," + n(k.e) + "," + n(k.f) + "; " + words.digits + " ";
    text.append(rounding);
    return text;
}

std::string DescribeKey(const Key& key, std::string_view rounding, const KeyWords& words) {
    // The type held in the key picks the overload above; a new alternative in Key needs an
    // overload of its own to compile.
    return std::visit([&](const auto& k) { return DescribeKey(k, rounding, words); }, key);
}

// The returned function holds the journal by reference, so the journal must outlive it; the key is
// moved in and kept. An exception from Record passes on to whoever calls the function.
BeforeReplacing RecordBeforeReplacing(Journal& journal, std::string key) {
    return [&journal, key = std::move(key)](const std::vector<Replacement>& replacements) {
        std::vector<JournalFile> files;
        files.reserve(replacements.size());
        for (const Replacement& r : replacements)
            files.push_back({r.path, r.target, ToHex(r.newText)});
        journal.Record(key, files, static_cast<std::int64_t>(std::time(nullptr)));
    };
}

// Shown in the time zone of the machine: 0 reads as 1970-01-01 00:00:00 where local time is UTC.
std::string LocalTimeText(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace tabtransform

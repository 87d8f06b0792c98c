/*
 * Saves the old contents of files about to be replaced in numbered folders, and later puts the
 * newest such run back. Record writes the old bytes end to end into "old", describes them in
 * "entry", makes the run visible with a rename and then prunes older runs. UndoLatest reads the
 * entries back, and Restore or RestoreInPlace compares each target with the recorded hashes before
 * touching it. Record and UndoLatest hold the journal's lock while they work on its runs.
 * RecordBeforeReplacing wraps Record as a callback, which has to run while the targets still hold
 * their old bytes.
 */
#include "journal/journal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "files/content_hash.h"
#include "files/safe_replace.h"
#include "files/system_files.h"
#include "files/whole_file.h"
#include "core/numeric_text.h"

namespace tabtransform {

namespace {

// The reader compares this line whole, so changing it makes ReadRuns pass over the entries already
// on disk.
constexpr const char* kHeader = "tabtransform undo journal 1";
constexpr const char* kRunPrefix = "run-";
// Does not begin with "run-", so RunNumber rejects a folder still being filled and ReadRuns does
// not take it for a run.
constexpr const char* kIncompletePrefix = ".incomplete-";
// Both the size of the read buffers and the amount at which Record writes out the small texts it
// has collected.
constexpr std::size_t kChunk = 1 << 20;

[[noreturn]] void Fail(const std::string& what, SystemError error) {
    throw JournalError("Cannot write the undo journal: " + what + ": " + ErrorText(error));
}

// Adds up the names directly in the folder without descending, which is enough for a run, whose
// files lie side by side. A name whose stamp cannot be taken counts as zero.
std::uint64_t TreeBytes(const std::string& path) {
    std::uint64_t bytes = 0;
    for (const std::string& name : FolderNames(path)) {
        FileStamp stamp;
        if (StampOf(JoinPath(path, name), stamp) == 0)
            bytes += stamp.size;
    }
    return bytes;
}

// The number of a folder "run-N", or nothing.
std::optional<std::uint64_t> RunNumber(const std::string& name) {
    const std::string prefix = kRunPrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    std::uint64_t number = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        // Stops before the multiplication can overflow: the largest number let through is
        // UINT64_MAX / 10 - 1, and ten times that plus 9 is still 6 below UINT64_MAX. Record can
        // therefore add 1 to whatever is returned here.
        if (name[i] < '0' || name[i] > '9' || number > UINT64_MAX / 10 - 1)
            return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    return number;
}

// Pads to eight digits: 12 gives "run-00000012". A longer number keeps all its digits, and readers
// order runs by the parsed number, not by the name.
std::string RunFolderName(std::uint64_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 8)
        digits.insert(0, 8 - digits.size(), '0');
    return kRunPrefix + digits;
}

// The whole journal is worked on by one process at a time: a lock on the file "lock", released
// when the process ends, however it ends.
class JournalLock {
  public:
    // The folder must exist before this is built, since the lock file lies in it. A failure
    // throws, so the caller does not go on without the lock.
    explicit JournalLock(const std::string& folder) : lock_(JoinPath(folder, "lock")) {
        if (lock_.Error() != 0)
            Fail(JoinPath(folder, "lock"), lock_.Error());
    }

  private:
    FileLock lock_;
};

// The fields of an entry, as written and as read back.
struct EntryFile {
    JournalFile file;
    std::uint64_t offset = 0;  // in "old"
    std::uint64_t size = 0;
    // Hash of this file's bytes in "old": checked before they are put back, and used to recognise
    // a target that already has its old content.
    std::string oldHash;
};

struct Entry {
    std::int64_t time = 0;
    std::string key;
    std::vector<EntryFile> files;
};

// The offsets are left out, as they follow from the sizes. The closing "complete" line lets the
// reader tell a whole entry from one cut short.
std::string FormatEntry(const Entry& entry) {
    std::size_t size = 256 + entry.key.size();
    for (const EntryFile& f : entry.files)
        size += 256 + f.file.chosen.size() + f.file.target.size();
    std::string text;
    text.reserve(size);
    text += kHeader;
    text += '\n';
    // Writes the length first, then the raw bytes, so that a path or key may itself contain
    // newlines: the key "a\nb" becomes "key 3", its three bytes and a newline.
    auto field = [&](const char* name, std::string_view bytes) {
        text += name;
        text += ' ';
        text += std::to_string(bytes.size());
        text += '\n';
        text.append(bytes);
        text += '\n';
    };
    // Puts no length in front, so it suits values without newlines, here numbers and hashes.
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
        if (f.file.inPlace)
            text += "in-place\n";
        value("size", std::to_string(f.size));
        value("old-sha256", f.oldHash);
        value("new-sha256", f.file.newHash);
    }
    text += "complete\n";
    return text;
}

// Reads an entry back; nothing when it is not exactly as FormatEntry writes it.
class EntryReader {
  public:
    // Keeps a view of the text, which must outlive the reader.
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
        // Number takes digits alone, so the sign is removed first and put back below: "-5" is read
        // as 5 and stored as -5.
        if (!v.empty() && v[0] == '-') {
            negative = true;
            v.erase(0, 1);
        }
        if (!Number(v, time) || !Field("key", entry.key) || !Value("files", v) ||
            !Number(v, count)) {
            return std::nullopt;
        }
        entry.time = negative ? -static_cast<std::int64_t>(time) : static_cast<std::int64_t>(time);
        std::uint64_t offset = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            EntryFile f;
            if (!Field("chosen", f.file.chosen) || !Field("target", f.file.target))
                return std::nullopt;
            // The line is optional. When it is absent Peek leaves the position where it was, and
            // "size" is read from that same line.
            f.file.inPlace = Peek("in-place");
            if (!Value("size", v) || !Number(v, f.size) || !Value("old-sha256", f.oldHash) ||
                !Value("new-sha256", f.file.newHash) || !IsHash(f.oldHash) ||
                !IsHash(f.file.newHash)) {
                return std::nullopt;
            }
            // Offsets are rebuilt by summing: sizes 10, 4 and 7 give 0, 10 and 14. This holds
            // because Record appends the files to "old" in the order in which the entry lists
            // them.
            f.offset = offset;
            offset += f.size;
            entry.files.push_back(std::move(f));
        }
        if (!Line(v) || v != "complete" || at_ != text_.size())
            return std::nullopt;
        return entry;
    }

  private:
    // Hashes are later compared as strings, so a single spelling is accepted: 64 digits, with the
    // letters in lower case.
    static bool IsHash(const std::string& v) {
        return v.size() == 64 && std::all_of(v.begin(), v.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
               });
    }
    static bool Number(const std::string& v, std::uint64_t& n) {
        // With at most nineteen digits the loop needs no overflow check: nineteen nines are just
        // under 1e19, while 64 bits reach about 1.8e19.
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
    bool Line(std::string& v) {
        // Text without a closing newline is no line, so an entry cut off in the middle of one is
        // refused.
        const auto end = text_.find('\n', at_);
        if (end == std::string_view::npos)
            return false;
        v.assign(text_.substr(at_, end - at_));
        at_ = end + 1;
        return true;
    }
    // Takes the next line when it is `line`.
    bool Peek(std::string_view line) {
        const auto end = text_.find('\n', at_);
        if (end == std::string_view::npos || text_.substr(at_, end - at_) != line)
            return false;
        at_ = end + 1;
        return true;
    }
    bool Value(const char* name, std::string& v) {
        std::string line;
        const std::string prefix = std::string(name) + " ";
        if (!Line(line) || line.compare(0, prefix.size(), prefix) != 0)
            return false;
        v = line.substr(prefix.size());
        return true;
    }
    bool Field(const char* name, std::string& bytes) {
        std::string v;
        std::uint64_t length = 0;
        // The first length check keeps the subtraction after it from wrapping, and that one makes
        // sure a byte is left for the closing newline before it is looked at. With 4 bytes left,
        // length 3 leaves one byte, which must be the newline; length 4 is refused.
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

// `run` is the part handed to callers; `entry` keeps the offsets and old hashes that undoing
// needs, and `folder` is where "old" and "undone" lie.
struct StoredRun {
    JournalRun run;
    Entry entry;
    std::string folder;
};

// Returns the runs oldest first, which UndoLatest relies on when it searches from the back. A run
// whose entry cannot be read or parsed is left out and does not stop the others.
std::vector<StoredRun> ReadRuns(const std::string& folder) {
    std::map<std::uint64_t, std::string> numbered;
    for (const std::string& name : FolderNames(folder)) {
        if (const auto number = RunNumber(name))
            numbered.emplace(*number, name);
    }
    std::vector<StoredRun> runs;
    for (const auto& [number, name] : numbered) {
        const std::string path = JoinPath(folder, name);
        std::string text;
        if (ReadWholeFile(JoinPath(path, "entry"), text) != 0)
            continue;
        auto entry = EntryReader(text).Read();
        if (!entry)
            continue;
        StoredRun stored;
        stored.folder = path;
        stored.run.number = number;
        stored.run.time = entry->time;
        stored.run.key = entry->key;
        for (const EntryFile& f : entry->files)
            stored.run.files.push_back(f.file);
        // The presence of the mark decides; its content is not read.
        stored.run.undone = PathExists(JoinPath(path, "undone"));
        stored.run.bytes = TreeBytes(path);
        stored.entry = std::move(*entry);
        runs.push_back(std::move(stored));
    }
    return runs;
}

// The SHA-256 of a file's bytes, or the error that stopped its reading.
SystemError HashOfFile(const std::string& path, std::string& hex, const FileOps& ops) {
    // Reads chunk by chunk, so memory use does not grow with the file. On an error `hex` is left
    // as it was.
    InputFile in(ops);
    if (const SystemError error = in.Open(path); error != 0)
        return error;
    ContentHasher hash;
    std::vector<char> buffer(kChunk);
    for (;;) {
        std::size_t got = 0;
        if (const SystemError error = in.Read(buffer.data(), buffer.size(), got); error != 0)
            return error;
        if (got == 0) {
            hex = ToHex(hash.Finish());
            return 0;
        }
        hash.Update(std::string_view(buffer.data(), got));
    }
}

// Replaces `target` by `size` bytes of `source` from `offset` with the run's own replacement: a
// temporary file beside the target, flushed, given the permissions and owner of the file it
// replaces, put in its place once the target is still the file described by `current`. The bytes
// must hash to `hash`. Returns nothing, or why the target was left as it is.
std::optional<std::string> ReplaceFromJournal(const std::string& target, const FileStamp& current,
                                              InputFile& source, std::uint64_t offset,
                                              std::uint64_t size, const std::string& hash,
                                              const FileOps& ops) {
    // The copy is built and checked in a separate file, so a return before ReplaceTarget leaves
    // the target's bytes alone.
    TemporaryFile out(ops);
    if (const SystemError error = out.Create(target, true); error != 0)
        return ErrorText(error);
    ContentHasher check;
    std::vector<char> buffer(kChunk);
    std::uint64_t done = 0;
    while (done < size) {
        // The request is capped at what remains, because the next file's bytes may follow directly
        // in "old". For 2.5 MiB, full reads take 1, 1 and 0.5 MiB; a shorter read just moves
        // `done` on by what arrived.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - done));
        std::size_t got = 0;
        if (const SystemError error = source.ReadAt(buffer.data(), want, offset + done, got);
            error != 0)
            return ErrorText(error);
        if (got == 0)
            return "the journal's copy is cut short";
        const std::string_view bytes(buffer.data(), got);
        check.Update(bytes);
        if (const SystemError error = out.Write(bytes); error != 0)
            return ErrorText(error);
        done += got;
    }
    if (ToHex(check.Finish()) != hash)
        return "the journal's copy is damaged";
    if (const SystemError error = out.TakeOwnerAndMode(current); error != 0)
        return ErrorText(error);
    // Flushed before it takes the target's place, so that a crash does not leave the target's name
    // on bytes that never reached the disk.
    if (const SystemError error = out.Sync(); error != 0)
        return ErrorText(error);
    // The file was looked at before its copy was made, which takes a while: one written,
    // replaced or removed since is left to whoever changed it, as a run leaves it.
    FileStamp now;
    if (const SystemError error = StampOf(target, now, ops); error != 0)
        return ErrorText(error);
    if (!now.Unchanged(current))
        return "changed by another program meanwhile";
    if (const SystemError error = out.ReplaceTarget(); error != 0)
        return ErrorText(error);
    SyncFolder(out.Folder(), ops);
    return std::nullopt;
}

// Puts a GeoTIFF's old georeferencing back through `access`, when it holds the run's new one.
RestoreResult RestoreInPlace(const EntryFile& f, InputFile& old, GeoTiffAccess& access,
                             const FileOps& ops) {
    RestoreResult result;
    result.path = f.file.chosen;
    // Starts as Failed, so that the later error returns need to fill in only the reason.
    result.outcome = RestoreOutcome::Failed;
    FileStamp current;
    if (const SystemError error = StampOf(f.file.target, current, ops); error != 0) {
        result.outcome = IsNotFound(error) ? RestoreOutcome::Missing : RestoreOutcome::Failed;
        result.reason = ErrorText(error);
        return result;
    }
    // Something other than a regular file now stands at the path, which counts as a change made
    // since the run.
    if (!current.regular) {
        result.outcome = RestoreOutcome::ChangedSince;
        return result;
    }
    std::string now;
    try {
        now = access.Read(f.file.target);
    } catch (const ConversionError& e) {
        result.reason = e.what();
        return result;
    }
    ContentHasher nowHash;
    // The hash covers the georeferencing text, not the file, so an edit to the pixels alone does
    // not count as a change. The recorded hashes must be of text in the same form as Read returns
    // it.
    nowHash.Update(now);
    const std::string hash = ToHex(nowHash.Finish());
    if (hash != f.file.newHash) {
        result.outcome =
            hash == f.oldHash ? RestoreOutcome::AlreadyAsBefore : RestoreOutcome::ChangedSince;
        return result;
    }
    std::string text(static_cast<std::size_t>(f.size), '\0');
    std::size_t done = 0;
    // A read may deliver less than was asked for, so each round continues after the bytes already
    // received.
    while (done < text.size()) {
        std::size_t got = 0;
        if (const SystemError error = old.ReadAt(text.data() + done, text.size() - done,
                                                 f.offset + done, got);
            error != 0) {
            result.reason = ErrorText(error);
            return result;
        }
        if (got == 0) {
            result.reason = "the journal's copy is cut short";
            return result;
        }
        done += got;
    }
    ContentHasher check;
    check.Update(text);
    if (ToHex(check.Finish()) != f.oldHash) {
        result.reason = "the journal's copy is damaged";
        return result;
    }
    FileStamp again;
    // Compared with the stamp taken before the georeferencing was read, so a change made to the
    // file while the texts were being checked stops the write.
    if (const SystemError error = StampOf(f.file.target, again, ops); error != 0) {
        result.reason = ErrorText(error);
        return result;
    }
    if (!again.Unchanged(current)) {
        result.reason = "changed by another program meanwhile";
        return result;
    }
    try {
        access.Write(f.file.target, text);
    } catch (const ConversionError& e) {
        result.reason = e.what();
        return result;
    }
    result.outcome = RestoreOutcome::Restored;
    return result;
}

// Makes the same checks as RestoreInPlace, but the hash covers the whole file, and the file is
// replaced instead of being written into. Work is done on the target, while the report names the
// path as chosen.
RestoreResult Restore(const EntryFile& f, InputFile& old, const FileOps& ops) {
    RestoreResult result;
    result.path = f.file.chosen;
    FileStamp current;
    if (const SystemError error = StampOf(f.file.target, current, ops); error != 0) {
        result.outcome = IsNotFound(error) ? RestoreOutcome::Missing : RestoreOutcome::Failed;
        result.reason = ErrorText(error);
        return result;
    }
    if (!current.regular) {
        result.outcome = RestoreOutcome::ChangedSince;
        return result;
    }
    std::string hash;
    if (const SystemError error = HashOfFile(f.file.target, hash, ops); error != 0) {
        result.outcome = RestoreOutcome::Failed;
        result.reason = ErrorText(error);
        return result;
    }
    // With old hash A and new hash B recorded, a file hashing to B is put back, one hashing to A
    // is reported as AlreadyAsBefore, and anything else is ChangedSince and left alone.
    if (hash != f.file.newHash) {
        result.outcome =
            hash == f.oldHash ? RestoreOutcome::AlreadyAsBefore : RestoreOutcome::ChangedSince;
        return result;
    }
    if (const auto why =
            ReplaceFromJournal(f.file.target, current, old, f.offset, f.size, f.oldHash, ops)) {
        result.outcome = RestoreOutcome::Failed;
        result.reason = *why;
        return result;
    }
    result.outcome = RestoreOutcome::Restored;
    return result;
}

std::string FormatNumber(double value) {
    return FormatGeneral(value, '.');
}

}  // namespace

// An empty result may be given to Journal: Record then throws if it has files to save, while Runs
// and UndoLatest find nothing.
std::string JournalFolder() {
    const std::string state = UserStateFolder();
    return state.empty() ? std::string() : JoinPath(state, "tabtransform");
}

// std::all_of is true for an empty list, so `found` has to be tested as well. Missing and
// ChangedSince make the report incomplete, although they do not keep UndoLatest from marking the
// run undone.
bool UndoReport::Complete() const {
    return found && std::all_of(files.begin(), files.end(), [](const RestoreResult& r) {
               return r.outcome == RestoreOutcome::Restored ||
                      r.outcome == RestoreOutcome::AlreadyAsBefore;
           });
}

// Keeps the address of `ops`, so that object has to outlive the journal.
Journal::Journal(std::string folder, JournalLimits limits, const FileOps& ops)
    : folder_(std::move(folder)), limits_(limits), ops_(&ops) {}

// Returns the new run's number, or 0 when there is nothing to record; numbers given out here start
// at 1. Errors in copying the old bytes or writing the entry are thrown, so a caller that records
// first can stop before replacing anything.
std::uint64_t Journal::Record(std::string_view key, std::vector<JournalFile> files,
                              std::int64_t time) {
    if (files.empty())
        return 0;
    if (folder_.empty())
        throw JournalError(std::string("Cannot write the undo journal: no state folder (") +
                           UserStateVariable() + " is not set)");
    if (const SystemError error = MakeFolders(folder_); error != 0)
        Fail(folder_, error);
    JournalLock lock(folder_);

    // Entries left by writers that were killed: nobody else holds the lock, so none is in work.
    for (const std::string& name : FolderNames(folder_)) {
        if (name.rfind(kIncompletePrefix, 0) == 0)
            RemoveTree(JoinPath(folder_, name));
    }

    std::string work;
    // Made inside the journal's own folder, so that the final rename stays within one folder.
    if (const SystemError error = MakeUniqueFolder(JoinPath(folder_, kIncompletePrefix), work);
        error != 0)
        Fail(folder_, error);
    // Removes the unfinished folder when a step below throws. It is declared after the lock and so
    // destroyed before it, while the lock is still held.
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            if (!path.empty())
                RemoveTree(path);
        }
    } cleanup{work};

    Entry entry;
    entry.time = time;
    entry.key = std::string(key);
    entry.files.reserve(files.size());
    // A target listed twice gets one entry: the first mention supplies the old content, the last
    // one the new hash. If T is listed with new hashes A and then B, undo must expect B, since
    // that is what the run leaves behind.
    std::unordered_map<std::string, std::size_t> seen;
    for (JournalFile& file : files) {
        const auto [it, fresh] = seen.emplace(file.target, entry.files.size());
        if (!fresh) {
            entry.files[it->second].file.newHash = std::move(file.newHash);
            continue;
        }
        EntryFile f;
        f.file = std::move(file);
        entry.files.push_back(std::move(f));
    }

    const std::string oldPath = JoinPath(work, "old");
    OutputFile old;
    if (const SystemError error = old.Create(oldPath, true, true); error != 0)
        Fail(oldPath, error);
    // The old texts go out in large writes: many small files make one write of many texts.
    std::string pending;
    // Keeps the bytes in order. With 600 KiB pending, a text of 500 KiB would pass 1 MiB, so the
    // 600 are written first and the 500 held. A piece of 1 MiB or more goes out directly, after
    // whatever was pending has been flushed by the first test.
    auto put = [&](std::string_view bytes) {
        if (pending.size() + bytes.size() > kChunk && !pending.empty()) {
            if (const SystemError error = old.Write(pending); error != 0)
                Fail(oldPath, error);
            pending.clear();
        }
        if (bytes.size() >= kChunk) {
            if (const SystemError error = old.Write(bytes); error != 0)
                Fail(oldPath, error);
        } else {
            pending.append(bytes);
        }
    };
    std::vector<char> buffer;
    std::uint64_t offset = 0;
    for (EntryFile& f : entry.files) {
        ContentHasher hash;
        f.offset = offset;
        // Old text supplied by the caller is stored as it is; otherwise the target is read now.
        // Either way the hash is taken over the very bytes that go into "old".
        if (f.file.oldText) {
            hash.Update(*f.file.oldText);
            put(*f.file.oldText);
            f.size = f.file.oldText->size();
        } else {
            InputFile in;
            if (const SystemError error = in.Open(f.file.target); error != 0)
                Fail(f.file.target, error);
            buffer.resize(kChunk);
            for (;;) {
                std::size_t got = 0;
                if (const SystemError error = in.Read(buffer.data(), buffer.size(), got);
                    error != 0)
                    Fail(f.file.target, error);
                if (got == 0)
                    break;
                const std::string_view bytes(buffer.data(), got);
                hash.Update(bytes);
                put(bytes);
                f.size += bytes.size();
            }
        }
        offset += f.size;
        f.oldHash = ToHex(hash.Finish());
    }
    if (!pending.empty()) {
        if (const SystemError error = old.Write(pending); error != 0)
            Fail(oldPath, error);
    }
    // "old" is flushed and closed before the entry is written, so that a complete entry does not
    // describe bytes still waiting to reach the disk.
    if (const SystemError error = old.Sync(); error != 0)
        Fail(oldPath, error);
    if (const SystemError error = old.Close(); error != 0)
        Fail(oldPath, error);

    const std::string entryPath = JoinPath(work, "entry");
    OutputFile text;
    SystemError error = text.Create(entryPath, true, true);
    if (error == 0)
        error = text.Write(FormatEntry(entry));
    if (error == 0)
        error = text.Sync();
    if (error == 0)
        error = text.Close();
    if (error != 0)
        Fail(entryPath, error);
    SyncFolder(work);

    // One more than the highest number in use, counting runs with damaged entries too: folders 1,
    // 2 and 7 give 8, and an empty journal gives 1.
    std::uint64_t number = 1;
    for (const std::string& name : FolderNames(folder_)) {
        if (const auto n = RunNumber(name))
            number = std::max(number, *n + 1);
    }
    // From this rename on the run counts: before it, ReadRuns does not see the folder, and the
    // next Record would clear it away as a leftover.
    if (const SystemError renamed = RenameFresh(work, JoinPath(folder_, RunFolderName(number)));
        renamed != 0)
        Fail(folder_, renamed);
    // The folder now belongs to the journal under its new name, so there is nothing left for the
    // cleanup to remove.
    cleanup.path.clear();

    // Pruning: the newest first, kept while within both limits; the newest always. Only the
    // folders' numbers and sizes are looked at, so that a long journal costs a run nothing to
    // read, and a damaged entry takes its turn like any other.
    std::map<std::uint64_t, std::string> numbered;
    for (const std::string& name : FolderNames(folder_)) {
        if (const auto n = RunNumber(name))
            numbered.emplace(*n, JoinPath(folder_, name));
    }
    // Removed runs still add to `bytes`, so once the byte limit is passed every older run goes
    // too. With a limit of 100 and sizes 60, 50 and 10 from the newest, the first is kept; the
    // totals 110 and 120 remove the other two, though the last would have fitted.
    std::size_t kept = 0;
    std::uint64_t bytes = 0;
    for (auto it = numbered.rbegin(); it != numbered.rend(); ++it) {
        bytes += TreeBytes(it->second);
        if (kept == 0 || (kept < limits_.runs && bytes <= limits_.bytes)) {
            ++kept;
            continue;
        }
        RemoveTree(it->second);
    }
    return number;
}

// Gives the runs oldest first, undone ones included.
std::vector<JournalRun> Journal::Runs() const {
    std::vector<JournalRun> runs;
    if (folder_.empty())
        return runs;
    for (StoredRun& stored : ReadRuns(folder_))
        runs.push_back(std::move(stored.run));
    return runs;
}

UndoReport Journal::UndoLatest() {
    UndoReport report;
    if (folder_.empty())
        return report;
    // Looked at before the lock is taken, as the lock file lies in this folder. A journal that
    // does not exist yet is an ordinary "nothing found", not an error.
    if (!PathExists(folder_))
        return report;
    JournalLock lock(folder_);
    std::vector<StoredRun> runs = ReadRuns(folder_);
    // Searches from the newest back and passes over undone runs, so repeated calls step backwards:
    // with runs 1, 2 and 3 and 3 already undone, 2 is taken.
    auto latest =
        std::find_if(runs.rbegin(), runs.rend(), [](const StoredRun& s) { return !s.run.undone; });
    if (latest == runs.rend())
        return report;
    report.found = true;
    report.run = latest->run;

    const std::string oldPath = JoinPath(latest->folder, "old");
    InputFile old;
    if (const SystemError error = old.Open(oldPath); error != 0)
        throw JournalError("Cannot read the undo journal: " + oldPath + ": " + ErrorText(error));
    // One file's failure does not stop the others, but it keeps the run from being marked, so the
    // next call takes the same run again. Files already put back then report AlreadyAsBefore.
    bool failed = false;
    for (const EntryFile& f : latest->entry.files) {
        if (!f.file.inPlace) {
            report.files.push_back(Restore(f, old, *ops_));
        } else if (!geoTiffs_) {
            report.files.push_back({f.file.chosen, RestoreOutcome::Failed,
                                    "GeoTIFF files cannot be put back by this program: it was "
                                    "built without GDAL"});
        } else {
            // RestoreInPlace handles the errors of reading and writing itself; this also catches a
            // ConversionError thrown while geoTiffs_ provides the access.
            try {
                report.files.push_back(RestoreInPlace(f, old, geoTiffs_(), *ops_));
            } catch (const ConversionError& e) {
                report.files.push_back({f.file.chosen, RestoreOutcome::Failed, e.what()});
            }
        }
        failed = failed || report.files.back().outcome == RestoreOutcome::Failed;
    }
    if (!failed) {
        OutputFile mark;
        if (mark.Create(JoinPath(latest->folder, "undone"), false, true) == 0) {
            const std::string when = std::to_string(std::time(nullptr)) + "\n";
            (void)mark.Write(when);
            (void)mark.Sync();
        }
        SyncFolder(latest->folder);
        report.run.undone = true;
    }
    return report;
}

std::string DescribeKey(const TransformParameters& p, std::string_view rounding,
                        const KeyWords& words) {
    // A reduced coordinate of 0 is taken as not given and shown as the conditional one: from
    // 100,200 to 5100,0 reads "100,200 -> 5100,200".
    auto reduced = [](double given, double conditional) {
        return FormatNumber(given != 0 ? given : conditional);
    };
    const MapPoint& from = p.conditional.station;
    const MapPoint& to = p.reduced.station;
    std::string text = words.station + " " + FormatNumber(from.x) + "," + FormatNumber(from.y) +
                       " -> " + reduced(to.x, from.x) + "," + reduced(to.y, from.y);
    // Heights and rotation are mentioned only when they are not zero, which keeps the description
    // of a plain shift short.
    if (to.z != 0)
        text += "; " + words.z + " " + FormatNumber(from.z) + " -> " + FormatNumber(to.z);
    if (p.rotation != 0)
        text += "; " + words.rotation + " " + FormatNumber(p.rotation);
    text += "; " + words.digits + " ";
    text.append(rounding);
    return text;
}

std::string DescribeKey(const AffineKey& k, std::string_view rounding, const KeyWords& words) {
    // The coefficients are narrowed to double for display, so the text may show fewer digits than
    // the key holds.
    const auto n = [](Extended v) { return FormatNumber(static_cast<double>(v)); };
    std::string text = words.fitted + " " + n(k.a) + "," + n(k.b) + "," + n(k.c) + "; " + n(k.d) +
                       "," + n(k.e) + "," + n(k.f) + "; " + words.digits + " ";
    text.append(rounding);
    return text;
}

// The overload is picked by the type the key holds, so each alternative of Key needs an overload
// of its own.
std::string DescribeKey(const Key& key, std::string_view rounding, const KeyWords& words) {
    return std::visit([&](const auto& k) { return DescribeKey(k, rounding, words); }, key);
}

// The callback holds `journal` by reference, so the journal must outlive it. The time is taken
// when the callback runs, not when it is made.
BeforeReplacing RecordBeforeReplacing(Journal& journal, std::string key) {
    return [&journal, key = std::move(key)](const std::vector<Replacement>& replacements) {
        std::vector<JournalFile> files;
        files.reserve(replacements.size());
        for (const Replacement& r : replacements)
            files.push_back({r.path, r.target, ToHex(r.newText), r.oldText, r.inPlace});
        journal.Record(key, std::move(files), static_cast<std::int64_t>(std::time(nullptr)));
    };
}

BeforeReplacing RecordInUserJournal(const Key& key, std::string_view rounding) {
    // The inner callback has just a reference to the journal, so the outer one holds a shared
    // pointer to keep it alive. Copies of the callback share the same journal.
    auto journal = std::make_shared<Journal>();
    BeforeReplacing record = RecordBeforeReplacing(*journal, DescribeKey(key, rounding));
    return [journal, record = std::move(record)](const std::vector<Replacement>& files) {
        record(files);
    };
}

std::string LocalTimeText(std::int64_t time) {
    const std::tm local = LocalTime(time);
    // A four-digit year makes nineteen characters and a terminating null, which fit in the buffer
    // with room to spare.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace tabtransform

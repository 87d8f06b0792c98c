#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_ops.h"
#include "run/conversion_run.h"
#include "core/errors.h"
#include "core/key.h"
#include "core/transform.h"

namespace tabtransform {

// The undo journal: before a run replaces its first file, it records what every file held, so
// that the run can be taken back later, even when it was killed half way.
//
// Where: JournalFolder(). Layout, one folder per run:
//   lock                   held (fcntl write lock; LockFileEx on Windows) while an entry is
//                          written, pruned or undone
//   run-00000007/entry     the run's record (format below)
//   run-00000007/old       the old texts of all its files, one after the other
//   run-00000007/undone    present once the run has been undone
//   .incomplete-XXXXXX/    an entry being written; renamed to run-N only when complete and on disk
// A run killed while its entry is written leaves at most an .incomplete folder, which no reader
// sees and the next writer removes. The entry is a text of lines "NAME VALUE" and byte fields
// "NAME LENGTH" followed by that many bytes and a line break, ending in the line "complete":
//   tabtransform undo journal 1
//   time 1765860000
//   key 31
//   station 0,0 -> 1000,2000; digits 1
//   files 1
//   chosen 10
//   data/A.TAB
//   target 15
//   /home/u/data/A.TAB
//   size 420
//   in-place             (only for a GeoTIFF changed in place, JournalFile::inPlace)
//   old-sha256 5d41...   (64 hex digits)
//   new-sha256 9b1c...
//   complete
// An entry that does not read exactly so is ignored.

// A failure to write the journal; a run that cannot record itself changes no file.
class JournalError : public ConversionError {
  public:
    using ConversionError::ConversionError;
};

// The user's state folder for the journal: $XDG_STATE_HOME/tabtransform when that is an absolute
// path, else $HOME/.local/state/tabtransform; on Windows %LOCALAPPDATA%\tabtransform. Empty when
// none of these variables is set.
//   XDG_STATE_HOME=/s            -> "/s/tabtransform"
//   XDG_STATE_HOME unset, HOME=/h -> "/h/.local/state/tabtransform"
std::string JournalFolder();

// One file that a run is about to replace.
struct JournalFile {
    std::string chosen;   // the path as chosen, for messages
    std::string target;   // the file the replacement renames over (absolute, links resolved)
    std::string newHash;  // SHA-256 of its new text, 64 lower-case hex digits
    // Its old text as the caller already holds it; null to have Record read it from the target.
    const std::string* oldText = nullptr;
    // A GeoTIFF changed in place (Replacement::inPlace): its old text is its old georeferencing
    // and newHash that of its new one, as GeoTiffAccess reads them; undo writes it back through
    // GeoTiffAccess. Its entry holds the line "in-place" after its target.
    bool inPlace = false;
};

// What the journal keeps: the newest `runs` entries, and no more than `bytes` in all, the oldest
// going first. The newest entry is kept whatever its size, so the last run can always be undone.
// A damaged entry, which no reader sees, still counts until it is pruned in its turn.
struct JournalLimits {
    std::size_t runs = 20;
    std::uint64_t bytes = 200ull * 1000 * 1000;
};

struct JournalRun {
    std::uint64_t number = 0;  // 1, 2, ... in the order of the runs
    std::int64_t time = 0;     // seconds since 1970-01-01 UTC
    std::string key;
    std::vector<JournalFile> files;
    bool undone = false;
    std::uint64_t bytes = 0;  // room taken in the journal
};

enum class RestoreOutcome {
    Restored,         // the old text is back
    AlreadyAsBefore,  // the file held its old text already (a run killed before replacing it)
    ChangedSince,     // the file holds neither the run's new text nor its old one: left as it is
    Missing,          // the file is gone: not made again
    Failed,           // the old text could not be put back (the reason says why): left as it is
};

struct RestoreResult {
    std::string path;  // the path as chosen
    RestoreOutcome outcome = RestoreOutcome::Failed;
    std::string reason;  // the system's text, for Failed
};

struct UndoReport {
    bool found = false;  // whether there was a run not yet undone
    JournalRun run;
    std::vector<RestoreResult> files;
    // Every file holds its old text again.
    bool Complete() const;
};

class Journal {
  public:
    // `ops` are the calls UndoLatest makes on the files it puts back (files/file_ops.h), so that
    // tests can make them fail or change a file while it is being put back.
    explicit Journal(std::string folder = JournalFolder(), JournalLimits limits = {},
                     const FileOps& ops = SystemFileOps());

    const std::string& Folder() const { return folder_; }

    // Writes the entry of a run about to replace `files`, with each old text as given, or read
    // from its target as it is now where none is given; returns once the entry is complete and on
    // disk (file and folders flushed), after pruning older entries. A target named twice is
    // recorded once, with its first old text and its last new hash. Throws JournalError when the
    // entry cannot be written; nothing of it is left then. Returns the run's number; a run with no
    // file writes nothing and gets 0.
    std::uint64_t Record(std::string_view key, std::vector<JournalFile> files, std::int64_t time);

    // The complete entries, oldest first.
    std::vector<JournalRun> Runs() const;

    // Takes back the newest run not yet undone: each file that still holds that run's new text
    // gets its old text back, byte for byte, by the same atomic replacement a run uses (a new
    // file beside it, flushed, given the permissions and owner of the file it replaces, renamed
    // over it). Files changed since are left and reported. A file changed while its old text is
    // copied and flushed is looked at again just before the rename and left as well: Failed,
    // "changed by another program meanwhile". The run is marked undone unless a restore failed,
    // so that a second call retries those files and counts the restored ones as
    // AlreadyAsBefore. Throws JournalError when the journal cannot be read or locked.
    // A GeoTIFF (JournalFile::inPlace) is put back through the GeoTiffAccess that `geoTiffs`
    // gives, asked for at the first such file: when its georeferencing, as read now, is the run's
    // new one, the old one is written back; when it is the old one, AlreadyAsBefore; else
    // ChangedSince. Without `geoTiffs` (SetGeoTiffs never called) such a file is Failed.
    UndoReport UndoLatest();
    void SetGeoTiffs(std::function<GeoTiffAccess&()> geoTiffs) { geoTiffs_ = std::move(geoTiffs); }

  private:
    std::string folder_;
    JournalLimits limits_;
    const FileOps* ops_;
    std::function<GeoTiffAccess&()> geoTiffs_;
};

// The hook that makes a run undoable: it records the run's files in `journal` under `key`, with
// the time of the call, before the run replaces the first of them. A JournalError it throws
// stops the run with every file as it was.
//   RunOptions options;
//   options.beforeReplacing = RecordBeforeReplacing(journal, DescribeKey(params, rounding));
BeforeReplacing RecordBeforeReplacing(Journal& journal, std::string key);

// The hook that records a run with `key` and `rounding` in the user's journal of runs
// (JournalFolder(), see journal.h) before its first replacement, so that it can be taken back;
// a journal that cannot be written stops the run with every file as it was.
//   options.beforeReplacing = RecordInUserJournal(key, rounding);
BeforeReplacing RecordInUserJournal(const Key& key, std::string_view rounding);

// The words of a key; each front end gives its own.
struct KeyWords {
    std::string station = "station";
    std::string z = "z";
    std::string rotation = "rotation";
    std::string digits = "digits";
    std::string fitted = "fitted key";
};

// The key of a run in words, for the journal and for the question before an undo: the station
// point in both frames (a reduced coordinate of 0 is not given: the conditional one stays), the
// Z shift and the rotation when there are any, and the rounding text.
//   station 100,200 -> 1100,2200; rotation 30; digits 1
//   station 100,200 -> 100,2200; z 5 -> 7.5; digits 0      (EX1 = 0, EZ1 = 7.5)
std::string DescribeKey(const TransformParameters& params, std::string_view rounding,
                        const KeyWords& words = {});
// A fitted key: its six coefficients a,b,c; d,e,f (X' = a·X + b·Y + c, Y' = d·X + e·Y + f).
//   fitted key 0,-1,1000; 1,0,2000; digits 2
// and either kind, as the key a run takes.
std::string DescribeKey(const AffineKey& key, std::string_view rounding,
                        const KeyWords& words = {});
std::string DescribeKey(const Key& key, std::string_view rounding, const KeyWords& words = {});

// A time of the journal as the user's local time: "2026-12-16 04:43:54".
std::string LocalTimeText(std::int64_t time);

}  // namespace tabtransform

#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "files/content_hash.h"
#include "files/file_ops.h"
#include "run/run_report.h"
#include "files/safe_replace.h"
#include "formats/geotiff_access.h"
#include "formats/system_move.h"
#include "formats/text_rewrite.h"

namespace tabtransform {

// Follows a run; every call comes on the thread that runs it.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // Before the first path: how many there are.
    virtual void Started(std::size_t /*count*/) {}
    // Work on path number `index` (from 0) begins: every path in order, skipped ones included,
    // while the new texts are written. When a failure stops the run, the failing path's is the
    // last of these calls.
    virtual void FileStarting(std::size_t /*index*/, const std::string& /*path*/) {}
    // One call for each entry of the report, in order, once the run's end is known: after every
    // replacement is on disk, or after a failure that stopped the run.
    virtual void FileFinished(const FileResult& /*result*/) {}
};

// One file a run is about to replace, for a journal that makes the run undoable.
struct Replacement {
    std::string path;     // as chosen
    std::string target;   // the file that is replaced: symbolic links resolved
    ContentHash newText;  // SHA-256 of the text that replaces it
    // The old text as the run read it, where the run kept it (texts of up to 1 MiB, 8 MiB in
    // all, the first files first); null otherwise. The target holds these bytes until the run
    // replaces it: a target that changes meanwhile is not replaced.
    const std::string* oldText = nullptr;
    // A GeoTIFF, changed in place through GeoTiffAccess rather than replaced: `oldText` is its old
    // georeferencing and `newText` the hash of its new one, both as GeoTiffAccess reads them
    // (never null then). The GeoTIFF holds its old georeferencing until the run writes it.
    bool inPlace = false;
};

// Called once every new text is written and on disk, before the first file is replaced; each
// file that will be replaced is named once, in the order chosen, and still holds its old text.
// Throwing stops the run: no file is replaced, and the report's failure carries the exception's
// message.
//   options.beforeReplacing = [&](const std::vector<Replacement>& files) {
//       Journal entry = journal.Begin(key);
//       for (const Replacement& f : files)  // the old text, kept or still in place
//           entry.Add(f.path, f.oldText ? *f.oldText : ReadWhole(f.target), f.newText);
//       entry.Flush();  // throws when the journal cannot be written
//   };
using BeforeReplacing = std::function<void(const std::vector<Replacement>&)>;

struct RunOptions {
    RunObserver* observer = nullptr;
    BeforeReplacing beforeReplacing;
    // A dry run when set: the new text of every file rewritten goes here, in the order chosen,
    // and no file is created, changed or flushed. Each path is read as it is on disk, so a file
    // chosen twice shows the same text twice; a file with nothing to move shows its text too,
    // though a real run leaves it as it is.
    TextSink dryRun;
    const FileOps* ops = nullptr;  // the real calls when null
    // The user's decimal separator: a failing coordinate or rounding text is quoted with it.
    char separator = '.';
    // Calls the run off when stop is requested before its first replacement: the run then ends
    // with `cancelled` set and every file as it was. Once replacing has begun, the run finishes.
    //   std::jthread worker([&](std::stop_token stop) { options.stop = stop; RunConversion(...); });
    //   worker.request_stop();   // from the window's "Отмена"
    std::stop_token stop;
    // A move between coordinate systems after the key, when set: each file is rewritten by
    // MovedRewriterFor its kind (formats/system_rewrite.h), which asks the move for that file's
    // operation; a refusal of the move (MoveRefused) stops the run in step 2 like any failure to
    // read a file, every file as it was. The move is asked from the run's thread alone.
    SystemMove* systemMove = nullptr;
    // The run's way into GeoTIFFs (formats/geotiff_access.h), asked from the run's thread alone;
    // without it a run skips every GeoTIFF (SkipReason::NoGeoTiffs).
    GeoTiffAccess* geoTiffs = nullptr;
};

// Converts the chosen paths, all or nothing:
// 1. Every path is looked at without reading it. Missing, not a regular file, a leftover
//    temporary file, of no kind a run rewrites (KindOfPath: raster tables, world files,
//    auxiliary files, GeoTIFFs): skipped, by the rule of path_rule.h. No write permission (on Windows the read-only attribute): not writable. Both
//    are reported and do not stop the others.
// 2. Every other file is rewritten, in order and with one work record, into a temporary file
//    beside it (TemporaryFile), its new text hashed on the way. A file that is no longer a
//    regular one when it is opened is skipped. A file chosen again (by another name or link too)
//    is rewritten from the new text it got before. A file in which nothing is moved
//    (FileResult::Moved(): a table without control points, an empty list of GCPs) goes no
//    further: it keeps its bytes and inode, and no journal hears of it.
// 3. The file systems of all temporary files are brought to disk at once (syncfs; where that
//    fails, file by file to find the one that fails; on Windows file by file, FlushFileBuffers).
// 4. `beforeReplacing` is called.
// 5. Each file is checked to be still the one that was read (device, inode, size, modification
//    time; on Windows volume, file index, size, last write; on POSIX systems through the file
//    held open, whose storage two closing threads free once it is replaced) and replaced by one
//    rename (on Windows through the temporary file's handle, FILE_RENAME_INFO with
//    ReplaceIfExists, then flushed); a file changed meanwhile, or whose rename fails, is left as
//    it is and reported; the others go on. An exception on a closing thread stops the replacing:
//    each file not yet replaced is left as it is and reported with the exception's message.
//    Then each folder concerned is flushed once, and only then is any file reported rewritten.
// 6. Then the GeoTIFFs (options.geoTiffs), which cannot be staged beside themselves without
//    copying their pixels: each was read in step 2 (its georeferencing, through GeoTiffAccess,
//    moved as an auxiliary file's text is, and the text it will hold once written, AsWritten),
//    and `beforeReplacing` was told of it with its old georeferencing (Replacement::inPlace).
//    Now each is written in place, in order, after every other file is in place: one changed
//    since it was read is left and reported, as a table is; one that GDAL fails to write is
//    reported with GDAL's reason, and stops the run: every GeoTIFF after it is left as it was
//    and reported "not changed: the run stopped at PATH". Those reported rewritten were changed.
//    A GeoTIFF needs no new file beside it, so its folder's permissions do not matter; one on a
//    file system mounted read-only is not writable in step 1 (InPlaceWriteDenied), as a table
//    there is, and never reaches the journal; one that holds no georeferencing is skipped
//    (SkipReason::NoGeoreferencing).
// A stop requested (options.stop) before step 4 ends the run there, every file as it was.
// A failure in steps 2 to 4 (a coordinate or rounding text that cannot be read, a file that
// cannot be read, a line too long for memory, a temporary file that cannot be created or
// written, a failed flush, a throwing hook) stops the run with every file as it was; the
// report's `failure` names the file and line.
// Descriptors: an unnamed temporary file needs one until its rename, so the soft limit of open
// files is raised to the hard one for the run (OpenFilesLimit) and put back when it ends; files
// beyond it get named temporary files.
// The same steps run on every system; `ops` holds each system's own calls (file_ops.h).
// For benchmarks only: where the environment variable TABTRANSFORM_RUN_WITHOUT, read once per
// run, names "closers", the run closes the replaced old files on its own thread. The files and
// the report are the same either way; bench/run.sh measures what the closing threads gain.
//   TABTRANSFORM_RUN_WITHOUT=closers tabtransform-cli --to-station 1,1 *.TAB
RunReport RunConversion(const std::vector<std::string>& paths, std::string_view rounding,
                        const Key& key, const RunOptions& options);
RunReport RunConversion(const std::vector<std::string>& paths, std::string_view rounding,
                        const Key& key, RunObserver* observer = nullptr,
                        const FileOps& ops = SystemFileOps());

// A run of one path, for a single file: its result, or its failure thrown as RunFailure.
FileResult ConvertFile(const std::string& path, std::string_view rounding, const Key& key,
                          const FileOps& ops = SystemFileOps());

}  // namespace tabtransform

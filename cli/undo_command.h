#pragma once

#include <ostream>

#include "journal/journal.h"

namespace tabtransform {

// --undo: takes back the newest run of `journal` not yet undone. `err` gets a line naming the
// run, then one line per file:
//   undoing run 3 of 2026-12-16 04:43:54 (station 0,0 -> 1000,2000; digits 0), 2 files
//   restored: /data/A.TAB
//   changed since the run, left as it is: /data/B.TAB
// Returns 0 when every file holds its old text again, else 1 (nothing to undo included).
int UndoCommand(Journal& journal, std::ostream& err);

// --runs: one row per run on `out`, oldest first, tab-separated under a heading:
//   run  time                 files  state   key
//   3    2026-12-16 04:43:54  2      undone  station 0,0 -> 1000,2000; digits 0
// Returns 0.
int RunsCommand(const Journal& journal, std::ostream& out);

}  // namespace tabtransform

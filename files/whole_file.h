#pragma once

// Whole files read and written in one call, for the small files the program keeps beside the
// run (points files, pictures): read through the system's own calls, so that a path in any
// script works on every system, and written through the same safe replace a run uses, so that a
// failure or a crash leaves the old file whole.

#include <string>
#include <string_view>

#include "files/system_files.h"

namespace tabtransform {

// The whole file into `text` (emptied first). 0 or the system's error; `text` then holds what
// was read before it.
//   std::string text;
//   if (const SystemError e = ReadWholeFile("/d/points.txt", text); e != 0) report(ErrorText(e));
SystemError ReadWholeFile(const std::string& path, std::string& text,
                          const FileOps& ops = SystemFileOps());

// Puts `text` in place of the file `path` names (symbolic links resolved, so that a link stays a
// link), or makes it new. The text is written beside it into a temporary file, brought to disk
// and renamed over it, so that at every moment the file holds either its old text or the new
// one. An existing file keeps its permission bits (on Windows its attributes); a new one is the
// user's alone. 0 or the system's error, the old file then unchanged.
SystemError ReplaceWholeFile(const std::string& path, std::string_view text,
                             const FileOps& ops = SystemFileOps());

}  // namespace tabtransform

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabtransform {

// What the FILE arguments of a run stand for, beyond the paths they name. Paths are UTF-8 on
// every system.

// --recursive: each folder among the paths as every georeferencing file under it (KindOfPath
// names a kind a run takes; leftover temporary files left out), in name order; every other path
// stays as it is, in its place. Links to folders are not followed; links to files are taken.
//   {"a.tfw", "maps"} with maps/x.tab, maps/sub/y.TAB, maps/notes.txt, maps/linked -> /elsewhere
//     -> {"a.tfw", "maps/sub/y.TAB", "maps/x.tab"}
std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths);

// Whether a name matches a pattern of '*' (any run of characters, none too) and '?' (any one
// byte); letters A to Z compared case-blind, as Windows compares names.
//   "*.tab" matches "a.TAB" and ".tab", not "a.tab.bak"; "sheet-??.tab" matches "sheet-07.tab"
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// The wildcards of the command line on Windows, whose shell leaves them to the program: a path
// whose last part holds '*' or '?' stands for every name in its folder that matches it
// (MatchesWildcard; folders left out), in name order; a path that matches nothing, and every
// other path, stays as it is (the run then names it). '*' and '?' in the folder part are not
// expanded.
//   {"maps/*.tab", "b.tfw"} with maps/x.tab, maps/Y.TAB, maps/z.tfw -> {"maps/Y.TAB",
//     "maps/x.tab", "b.tfw"}
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& paths);

}  // namespace tabtransform

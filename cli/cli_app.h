#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tabtransform {

// The whole command-line program: arguments after the program name in, exit status out.
// `out` takes the angle rows and the --dry-run bytes, `err` one line per file and all messages;
// `progress` draws a bar on `err` (for a terminal).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool progress);

}  // namespace tabtransform

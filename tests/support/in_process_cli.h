#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"

// What the command line returns and prints, run in this process: the same entry as the program's
// main, without a terminal.
//   const CliOutcome o = RunTool({"--to-station", "1,1", path});
//   EXPECT_EQ(o.status, 0) << o.err;
struct CliOutcome {
    int status;
    std::string out, err;
};

inline CliOutcome RunTool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = tabtransform::RunCli(args, out, err, false);
    return {status, out.str(), err.str()};
}

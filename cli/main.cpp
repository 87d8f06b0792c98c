#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/system_moves.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status =
        tabtransform::RunCli(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0);
    // Once PROJ and GDAL are loaded, their teardown at exit (GDAL closing PROJ's database, above
    // all) would take a run over one GeoTIFF a tenth of its time, and nothing of it reaches a
    // file: every file and the journal are written and flushed by now, and the writer of
    // GeoTIFFs, idle, ends as soon as it finds the program gone. So the program ends here, its
    // output flushed. The sanitizers' builds end the usual way, for their checks at exit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    if (tabtransform::SystemMovesLoaded()) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        ::_exit(status);
    }
#endif
    return status;
}

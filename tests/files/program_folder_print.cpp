// Prints ProgramFolder() and a line break: the program a test copies, links to and starts from
// elsewhere, to see which folder it names.

#include <cstdio>

#include "files/program_folder.h"

int main() {
    std::printf("%s\n", tabtransform::ProgramFolder().c_str());
    return 0;
}

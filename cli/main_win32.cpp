// The command-line program's entry on Windows: arguments arrive as UTF-16 and go on as UTF-8,
// the program's own texts go out as UTF-8, and standard output is binary, so that the bytes of
// --dry-run reach it unchanged (CR LF stays CR LF).

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "files/win32_text.h"

namespace {

// Whether standard error is a console that draws the progress bar's escape sequences.
bool ProgressConsole() {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (err == INVALID_HANDLE_VALUE || !GetConsoleMode(err, &mode))
        return false;
    return SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(tabtransform::Utf8(argv[i]));
    return tabtransform::RunCli(args, std::cout, std::cerr, ProgressConsole());
}

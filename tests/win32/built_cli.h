#pragma once

// The command line of the same build (build-windows/cli/tabtransform-cli.exe beside the tests'
// folder), run by the Windows tests on their files.

#include <windows.h>

#include <string>

namespace built_cli {

// The program's path: the tests' folder's sibling cli\.
inline std::wstring Path() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    path.resize(path.find_last_of(L'\\'));
    path.resize(path.find_last_of(L'\\') + 1);
    return path + L"cli\\tabtransform-cli.exe";
}

// Runs it on `args` without a console of its own and waits for it; its exit code, or -1 where it
// could not be started. Wine, busy with a process just ended, now and then refuses a start; a
// refused start is tried again, as it tests nothing of the program.
inline int Run(const std::wstring& args) {
    std::wstring command = L"\"" + Path() + L"\" " + args;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                                 DETACHED_PROCESS, nullptr, nullptr, &startup, &process);
        if (!started)
            Sleep(200);
    }
    if (!started)
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace built_cli

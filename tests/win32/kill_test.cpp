// A run of the Windows command line killed (TerminateProcess) at moments spread over its length:
// after every kill each file holds its old text or its new one, the folder holds nothing else but
// at most one temporary file (one the kill caught just after its making or just before its
// rename), and --undo brings every file back to its old text.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/win32_text.h"
#include "win32/built_cli.h"
#include "win32/win_files.h"

using namespace tabtransform;
using win_files::ReadAll;
using win_files::RemoveAll;
using win_files::WriteAll;

namespace {

std::vector<std::wstring> Names(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

// Runs the command line in `folder` and kills it after `ms` milliseconds unless it ended.
void RunAndKill(const std::wstring& folder, const std::wstring& args, DWORD ms) {
    std::wstring command = L"\"" + built_cli::Path() + L"\" " + args;
    // Detached, with its output thrown away: no console of its own that could outlive it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nul =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = startup.hStdInput = nul;
    PROCESS_INFORMATION process{};
    // Wine, busy with the process just killed, now and then refuses a start; a refused start is
    // tried again, as it tests nothing of the program.
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                 nullptr, folder.c_str(), &startup, &process);
        if (!started) {
            error = GetLastError();
            Sleep(200);
        }
    }
    CloseHandle(nul);
    ASSERT_TRUE(started) << "CreateProcessW failed, error " << error;
    if (WaitForSingleObject(process.hProcess, ms) == WAIT_TIMEOUT)
        TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace

TEST(WindowsKill, EveryFileOldOrNew) {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring folder =
        std::wstring(temp) + L"Убить " + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    // A journal of runs of the test's own, for the programs it starts.
    const std::wstring state = folder + L" состояние";
    SetEnvironmentVariableW(L"LOCALAPPDATA", state.c_str());

    // Twenty small files and one of 8 MB, so that kills fall into writing, flushing and renaming.
    const std::string line = "  (1000.25,2000.75) (10,20) Label \"P\"\n";
    std::string big;
    while (big.size() < (8u << 20))
        big += line;
    std::vector<std::wstring> names;
    std::wstring args = L"--to-station 5,7 --digits 1";
    for (int i = 0; i < 21; ++i) {
        names.push_back(L"План " + std::to_wstring(i) + L".TAB");
        args += L" \"" + names.back() + L"\"";
    }
    const auto old = [&](std::size_t i) { return i == 10 ? big : line + line; };
    // The new texts, from one run that is not killed.
    std::vector<std::string> rewritten;
    for (std::size_t i = 0; i < names.size(); ++i)
        WriteAll(folder + L"\\" + names[i], old(i));
    RunAndKill(folder, args, INFINITE);
    for (const std::wstring& name : names)
        rewritten.push_back(ReadAll(folder + L"\\" + name));
    ASSERT_NE(rewritten[0], old(0));

    int killedEarly = 0;
    int withNewTexts = 0;  // runs that replaced files before their end or kill
    // Should a busy machine make every run outlast these, later kills, each twice as late, until
    // one comes after a replacement.
    std::vector<DWORD> delays = {50, 150, 300, 450, 600, 800, 1000, 1300, 1600, 2000};
    for (std::size_t k = 0; k < delays.size(); ++k) {
        const DWORD ms = delays[k];
        for (std::size_t i = 0; i < names.size(); ++i)
            WriteAll(folder + L"\\" + names[i], old(i));
        RunAndKill(folder, args, ms);
        int changed = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string now = ReadAll(folder + L"\\" + names[i]);
            EXPECT_TRUE(now == old(i) || now == rewritten[i])
                << Utf8(names[i]) << " after " << ms << " ms: " << now.size() << " bytes";
            changed += now == rewritten[i];
        }
        killedEarly += changed < static_cast<int>(names.size());
        withNewTexts += changed > 0;
        // The temporary files of the files not yet replaced went with the killed program.
        int leftovers = 0;
        for (const std::wstring& name : Names(folder)) {
            const bool table = std::find(names.begin(), names.end(), name) != names.end();
            const bool leftover =
                name.rfind(L".", 0) == 0 && name.find(L".tabtransform-") != std::wstring::npos;
            EXPECT_TRUE(table || leftover) << Utf8(name);
            if (leftover) {
                ++leftovers;
                DeleteFileW((folder + L"\\" + name).c_str());
            }
        }
        EXPECT_LE(leftovers, 1) << "temporary files left by a run killed at " << ms << " ms, "
                                << changed << " files replaced";
        // The killed run is taken back whole, however far it came.
        RunAndKill(folder, L"--undo", INFINITE);
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_TRUE(ReadAll(folder + L"\\" + names[i]) == old(i))
                << Utf8(names[i]) << " after an undo of a run killed at " << ms << " ms";
        if (k + 1 == delays.size() && withNewTexts == 0 && ms < 60000)
            delays.push_back(2 * ms);
    }
    for (const std::wstring& name : Names(folder))
        DeleteFileW((folder + L"\\" + name).c_str());
    RemoveDirectoryW(folder.c_str());
    RemoveAll(state);
    // Some kills came before the run's end.
    EXPECT_GT(killedEarly, 0);
    // And some had replaced files, which the undo took back.
    EXPECT_GT(withNewTexts, 0);
}

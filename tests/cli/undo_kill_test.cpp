// The command line killed once its journal entry is on disk: whatever it had replaced by then,
// --undo brings every file back byte for byte.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_app.h"
#include "fault/process.h"
#include "temp_dir.h"

namespace {

std::string Table(std::size_t i) {
    std::string text = "!table\r\n  File \"" + std::to_string(i) + ".tif\"\r\n";
    for (int p = 0; p < 4; ++p) {
        text += "  (" + std::to_string(400000 + 1000 * i + p) + "," + std::to_string(1200000 + p) +
                ") (" + std::to_string(p) + ",0) Label \"P\",\r\n";
    }
    return text;
}

// Whether the journal holds a complete entry: a folder run-N appears only then.
bool EntryWritten(const std::filesystem::path& journal) {
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(journal, error)) {
        if (e.path().filename().string().rfind("run-", 0) == 0)
            return true;
    }
    return false;
}

}  // namespace

TEST(UndoAfterKill, EveryFileComesBack) {
    constexpr std::size_t kFiles = 300;
    std::size_t mixed = 0;  // trials killed with some files replaced and some not
    // Killed as soon as the entry is there, as soon as the first file is replaced, and a moment
    // later.
    for (const int delayUs : {-1, 0, 0, 500, 2000}) {
        TempDir data;
        TempDir state;
        std::vector<std::string> paths;
        std::vector<std::string> old;
        for (std::size_t i = 0; i < kFiles; ++i) {
            old.push_back(Table(i));
            paths.push_back(data.Write("t" + std::to_string(i) + ".TAB", old.back()));
        }
        std::vector<std::string> argv = {CLI_BINARY, "--to-station", "7400000,5200000"};
        argv.insert(argv.end(), paths.begin(), paths.end());
        const std::string stateHome = state.Path().string();
        struct stat firstBefore;
        ASSERT_EQ(::stat(paths[0].c_str(), &firstBefore), 0);
        const pid_t pid =
            StartProgram(argv, "", [&] { ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1); });
        const auto journal = state.Path() / "tabtransform";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!EntryWritten(journal) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (delayUs >= 0) {
            // A replaced file is a new file: its inode changes.
            struct stat now = firstBefore;
            while (now.st_ino == firstBefore.st_ino && std::chrono::steady_clock::now() < deadline)
                ::stat(paths[0].c_str(), &now);
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        }
        ::kill(pid, SIGKILL);
        const Ended ended = WaitFor(pid, 60);
        ASSERT_TRUE(EntryWritten(journal)) << "no entry before the deadline";

        std::size_t replaced = 0;
        for (std::size_t i = 0; i < kFiles; ++i)
            replaced += TempDir::Read(paths[i]) != old[i];
        mixed += replaced > 0 && replaced < kFiles;

        ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
        std::ostringstream out, err;
        const int status = tabtransform::RunCli({"--undo"}, out, err, false);
        ::unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(status, 0) << err.str();
        for (std::size_t i = 0; i < kFiles; ++i)
            ASSERT_EQ(TempDir::Read(paths[i]), old[i]) << paths[i];
        std::cout << "killed "
                  << (delayUs < 0 ? std::string("once the entry was written")
                                  : std::to_string(delayUs) + " us after the first replacement")
                  << " (" << (ended.signal == SIGKILL ? "by the kill" : "after the end")
                  << "): " << replaced << " of " << kFiles << " files replaced\n";
    }
    std::cout << mixed << " of 5 trials were killed between two replacements\n";
}

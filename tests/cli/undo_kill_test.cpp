// The command line killed at moments spread over a run of hundreds of files and a little past its
// end, moments that wait for nothing the run writes: every killed run either changed no file or
// is taken back whole by --undo, byte for byte. A run that replaced a file before its journal
// entry was on disk would leave a kill that finds files changed and nothing to undo.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "in_process_cli.h"
#include "running_program.h"
#include "scratch.h"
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

}  // namespace

TEST(UndoAfterKill, EveryKilledRunChangedNothingOrIsUndoneWhole) {
    constexpr std::size_t kFiles = 300;
    constexpr int kKills = 200;
    // In memory where there is a memory file system: a kill does not care about the disk, and
    // flushing hundreds of files to one takes seconds for each undo.
    TempDir data(ScratchBase());
    std::vector<std::string> paths, old, rewritten;
    for (std::size_t i = 0; i < kFiles; ++i) {
        old.push_back(Table(i));
        paths.push_back(data.Write("t" + std::to_string(i) + ".TAB", old.back()));
    }
    const auto putBack = [&] {
        for (std::size_t i = 0; i < kFiles; ++i)
            std::ofstream(paths[i], std::ios::binary | std::ios::trunc) << old[i];
    };
    std::vector<std::string> argv = {CLI_BINARY, "--to-station", "7400000,5200000"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    // Each run records itself in a journal of its own.
    const auto start = [&](const TempDir& state) {
        const std::string home = state.Path().string();
        return StartProgram(argv, "", [home] { ::setenv("XDG_STATE_HOME", home.c_str(), 1); });
    };

    // Whole runs: the new texts, and how long a run takes, measured again now and then since the
    // machine may be busy with other work; the kills go by the median of the last three runs.
    std::vector<double> spans;
    double span = 0;
    const auto measure = [&](int runs) {
        for (int run = 0; run < runs; ++run) {
            TempDir state(ScratchBase());
            const auto begun = std::chrono::steady_clock::now();
            ASSERT_TRUE(WaitFor(start(state), 120).Exited(0));
            spans.push_back(Seconds(std::chrono::steady_clock::now() - begun));
            rewritten.clear();
            for (std::size_t i = 0; i < kFiles; ++i) {
                rewritten.push_back(TempDir::Read(paths[i]));
                ASSERT_NE(rewritten[i], old[i]) << paths[i];
            }
            putBack();
        }
        span = TypicalSpan(spans);
    };
    measure(3);
    ASSERT_FALSE(HasFailure());

    std::mt19937 random(20251216);
    int trials = 0, untouched = 0, partway = 0, finished = 0;
    const auto killAfter = [&](double delay) {
        const std::string when = "trial " + std::to_string(trials++) + ", killed after " +
                                 std::to_string(delay) + " s of " + std::to_string(span) + " s";
        TempDir state(ScratchBase());
        const auto begun = std::chrono::steady_clock::now();
        const pid_t pid = start(state);
        std::this_thread::sleep_until(begun + std::chrono::duration<double>(delay));
        ::kill(pid, SIGKILL);
        ASSERT_FALSE(WaitFor(pid, 120).timedOut) << when;

        std::size_t replaced = 0;
        for (std::size_t i = 0; i < kFiles; ++i) {
            const std::string now = TempDir::Read(paths[i]);
            replaced += now == rewritten[i];
            EXPECT_TRUE(now == old[i] || now == rewritten[i])
                << when << ": " << paths[i] << " is neither its old nor its new text";
        }
        (replaced == 0 ? untouched : replaced == kFiles ? finished : partway) += 1;

        ::setenv("XDG_STATE_HOME", state.Path().string().c_str(), 1);
        const CliOutcome undo = RunTool({"--undo"});
        ::unsetenv("XDG_STATE_HOME");
        // A run killed before its entry was complete has nothing to undo, and changed nothing.
        if (replaced > 0) {
            EXPECT_EQ(undo.status, 0) << when << ": " << replaced << " files replaced; " << undo.err;
        }
        std::size_t back = 0;
        for (std::size_t i = 0; i < kFiles; ++i)
            back += TempDir::Read(paths[i]) == old[i];
        EXPECT_EQ(back, kFiles) << when << ": " << replaced << " files replaced; " << undo.err;
        putBack();
    };

    // One kill at random in each of kKills equal slices of the run and a little past its end.
    for (int kill = 0; kill < kKills && !HasFailure(); ++kill) {
        if (kill > 0 && kill % 20 == 0)
            measure(1);
        killAfter(1.2 * span * (kill + std::uniform_real_distribution<double>(0, 1)(random)) /
                  kKills);
    }
    // Runs slower than the measured ones may have outlived every kill: later kills, each twice as
    // late, until one comes after the end.
    for (double late = 1.5 * span; finished == 0 && late < 64 * span && !HasFailure(); late *= 2)
        killAfter(late);
    std::cout << trials << " kills over runs of " << span << " s: " << untouched
              << " before the first replacement, " << partway << " between two, " << finished
              << " after the last\n";
    // Kills that all missed the run's replacements would prove nothing.
    EXPECT_GT(untouched, 0);
    EXPECT_GT(finished, 0);
}

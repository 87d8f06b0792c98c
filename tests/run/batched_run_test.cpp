// A run over many files writes every new text first, brings them to disk with one flush of the
// file system, and only then replaces the files. It must leave the same files and the same
// reports as converting the files one by one, and after a failure anywhere no changed file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "run/conversion_run.h"
#include "run_recorder.h"
#include "shift_fixture.h"
#include "temp_dir.h"

using namespace tabtransform;
namespace fs = std::filesystem;

namespace {

std::string Table(int n) {
    return "!table\r\nDefinition Table\r\n  (" + std::to_string(100 + n) + ".25," +
           std::to_string(200 + n) + ".75) (0,0) Label \"Pt 1\",\r\n  (5,6) (1,1)\r\n";
}

// The calls of a run over `paths`: every path begun in order, then every result in order.
std::vector<std::string> Expected(const std::vector<std::string>& paths,
                                  const std::vector<FileOutcome>& outcomes) {
    std::vector<std::string> calls = {"start " + std::to_string(paths.size())};
    for (std::size_t i = 0; i < paths.size(); ++i)
        calls.push_back("file " + std::to_string(i));
    for (std::size_t i = 0; i < paths.size(); ++i)
        calls.push_back("done " + std::to_string(i) + " " +
                        std::to_string(static_cast<int>(outcomes[i])));
    return calls;
}

std::size_t TemporaryFiles(const TempDir& dir) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        count += entry.path().filename().string().find(".tabtransform-") != std::string::npos;
    return count;
}

}  // namespace

TEST(BatchedRun, ManyFilesAsOneByOne) {
    // More files than two batches hold, with skipped paths and empty files in between.
    TempDir dir, reference;
    std::vector<std::string> paths;
    std::vector<FileOutcome> outcomes;
    for (int n = 0; n < 700; ++n) {
        const std::string name = std::to_string(n) + (n % 97 == 5 ? ".txt" : ".TAB");
        const std::string text = n % 50 == 7 ? "" : Table(n);
        paths.push_back(dir.Write(name, text));
        reference.Write(name, text);
        outcomes.push_back(n % 97 == 5 ? FileOutcome::Skipped : FileOutcome::Rewritten);
    }
    paths.push_back((dir.Path() / "missing.TAB").string());
    outcomes.push_back(FileOutcome::Skipped);

    RunRecorder recorder;
    const RunReport report = RunConversion(paths, "1", Shift(), &recorder);
    EXPECT_EQ(recorder.calls, Expected(paths, outcomes));
    ASSERT_EQ(report.files.size(), paths.size());
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
        EXPECT_EQ(report.files[i].path, paths[i]);
        ASSERT_EQ(report.files[i].outcome, outcomes[i]) << paths[i];
        const std::string twin = (reference.Path() / fs::path(paths[i]).filename()).string();
        if (outcomes[i] == FileOutcome::Rewritten) {
            const FileResult alone = ConvertFile(twin, "1", Shift());
            EXPECT_EQ(report.files[i].lines, alone.lines);
            EXPECT_EQ(report.files[i].controlPoints, alone.controlPoints);
        }
        EXPECT_EQ(TempDir::Read(paths[i]), TempDir::Read(twin)) << paths[i];
    }
    EXPECT_EQ(TemporaryFiles(dir), 0u);
}

TEST(BatchedRun, AFileNamedTwiceIsConvertedTwice) {
    // By the same name and through a link: the second conversion reads what the first wrote.
    TempDir dir;
    const std::string file = dir.Write("a.TAB", Table(0));
    const std::string link = (dir.Path() / "link.TAB").string();
    fs::create_symlink(file, link);
    std::vector<std::string> paths = {file};
    for (int n = 1; n < 40; ++n)
        paths.push_back(dir.Write(std::to_string(n) + ".TAB", Table(n)));
    paths.push_back(file);
    paths.push_back(link);

    RunConversion(paths, "2", Shift());
    EXPECT_EQ(TempDir::Read(file),
              "!table\r\nDefinition Table\r\n  (3100.25,6200.75) (0,0) Label \"Pt 1\",\r\n"
              "  (3005,6006) (1,1)\r\n");
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST(BatchedRun, AFailureInTheLastFilesChangesNoFile) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int n = 0; n < 300; ++n) {
        paths.push_back(dir.Write(std::to_string(1000 + n) + ".TAB",
                                  n == 280 ? "  (1,2.3.4) (0,0)\r\n" : Table(n)));
    }
    RunRecorder recorder;
    const RunReport report = RunConversion(paths, "0", Shift(), &recorder);
    ASSERT_TRUE(report.NothingChanged());
    EXPECT_EQ(report.failure->Path(), paths[280]);
    EXPECT_EQ(recorder.calls.size(), 1u + 281u);
    EXPECT_EQ(recorder.calls.back(), "file 280");
    for (int n = 0; n < 300; ++n)
        EXPECT_EQ(TempDir::Read(paths[n]), n == 280 ? "  (1,2.3.4) (0,0)\r\n" : Table(n)) << n;
    EXPECT_EQ(TemporaryFiles(dir), 0u);
}

TEST(BatchedRun, AFailedFlushChangesNoFileAndNamesTheFile) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int n = 0; n < 300; ++n)
        paths.push_back(dir.Write(std::to_string(n) + ".TAB", Table(n)));
    static int s_syncs;
    s_syncs = 0;
    FileOps ops = SystemFileOps();
    ops.syncfs = [](int) { return errno = EIO, -1; };
    // The file system cannot be flushed as a whole; of the files, the 8th cannot.
    ops.fsync = [](int fd) { return ++s_syncs == 8 ? (errno = EIO, -1) : ::fsync(fd); };
    const RunReport report = RunConversion(paths, "0", Shift(), nullptr, ops);
    ASSERT_TRUE(report.NothingChanged());
    EXPECT_EQ(report.failure->Path(), paths[7]);
    EXPECT_EQ(report.failure->Message(),
              "Cannot write file \"" + paths[7] + "\". " + std::strerror(EIO));
    for (int n = 0; n < 300; ++n)
        EXPECT_EQ(TempDir::Read(paths[n]), Table(n));
    EXPECT_EQ(TemporaryFiles(dir), 0u);

    // Where the file system can be flushed, no file is flushed on its own: the one fsync is
    // that of the folder, after the renames.
    s_syncs = 0;
    ops.syncfs = SystemFileOps().syncfs;
    EXPECT_TRUE(RunConversion(paths, "0", Shift(), nullptr, ops).Complete());
    EXPECT_EQ(s_syncs, 1);
    EXPECT_NE(TempDir::Read(paths[0]), Table(0));
}

TEST(BatchedRun, AFileThatIsNoLongerRegularWhenOpenedIsSkippedAndTheOthersConverted) {
    // The first look finds a regular file; when the run opens it for its rewrite it is something
    // else (the seam's fstat says a pipe), as when it was swapped for a pipe in between. It is
    // skipped and the others are converted, though it is the run's first and no new text is
    // written yet when it is set aside.
    TempDir dir;
    std::vector<std::string> paths;
    for (int n = 0; n < 3; ++n)
        paths.push_back(dir.Write(std::to_string(n) + ".TAB", Table(n)));
    struct stat first;
    ASSERT_EQ(::stat(paths[0].c_str(), &first), 0);
    static ino_t s_turned;
    s_turned = first.st_ino;
    FileOps ops = SystemFileOps();
    ops.fstat = [](int fd, struct stat* info) {
        const int result = ::fstat(fd, info);
        if (result == 0 && info->st_ino == s_turned)
            info->st_mode = S_IFIFO | (info->st_mode & 07777);
        return result;
    };
    const RunReport report = RunConversion(paths, "0", Shift(), nullptr, ops);
    ASSERT_FALSE(report.failure.has_value()) << report.failure->what();
    ASSERT_EQ(report.files.size(), paths.size());
    EXPECT_EQ(report.files[0].outcome, FileOutcome::Skipped);
    EXPECT_EQ(report.files[0].reason, "not a regular file");
    EXPECT_EQ(report.Rewritten(), 2u);
    EXPECT_EQ(TempDir::Read(paths[0]), Table(0));
    EXPECT_NE(TempDir::Read(paths[1]), Table(1));
    EXPECT_EQ(TemporaryFiles(dir), 0u);
}

TEST(BatchedRun, AFileWithNothingToMoveKeepsItsBytesAndStaysOutOfTheJournal) {
    // A table without control points, whose LF line ends a rewrite would make CR LF, and an
    // auxiliary file with an empty list of GCPs, between two tables with control points.
    const struct {
        const char* name;
        std::string text;
        bool moved;
    } files[] = {
        {"a.TAB", Table(1), true},
        {"empty.TAB", "!table\nDefinition Table\n  File \"x.tif\"\n", false},
        {"b.png.aux.xml", "<PAMDataset><GCPList/></PAMDataset>\n", false},
        {"c.TAB", Table(2), true},
    };
    TempDir dir;
    std::vector<std::string> paths;
    std::vector<ino_t> inodes;
    for (const auto& f : files) {
        paths.push_back(dir.Write(f.name, f.text));
        struct stat info;
        ASSERT_EQ(::stat(paths.back().c_str(), &info), 0);
        inodes.push_back(info.st_ino);
    }
    std::vector<std::string> journalled;
    RunOptions options;
    options.beforeReplacing = [&](const std::vector<Replacement>& replacements) {
        for (const Replacement& r : replacements)
            journalled.push_back(r.path);
    };
    const RunReport report = RunConversion(paths, "0", Shift(), options);
    ASSERT_FALSE(report.failure.has_value());
    ASSERT_EQ(report.files.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(report.files[i].outcome, FileOutcome::Rewritten) << paths[i];
        EXPECT_EQ(report.files[i].Moved(), files[i].moved) << paths[i];
        EXPECT_EQ(TempDir::Read(paths[i]) == files[i].text, !files[i].moved) << paths[i];
        struct stat info;
        ASSERT_EQ(::stat(paths[i].c_str(), &info), 0);
        EXPECT_EQ(info.st_ino == inodes[i], !files[i].moved) << paths[i];
    }
    EXPECT_EQ(journalled, (std::vector<std::string>{paths[0], paths[3]}));
    EXPECT_EQ(report.Converted(), 2u);
    EXPECT_FALSE(report.Complete());
    EXPECT_EQ(TemporaryFiles(dir), 0u);
}

TEST(BatchedRun, TheSoftLimitOfOpenFilesIsRaisedForTheRunAlone) {
    // More files than the soft limit leaves descriptors for: the limit is raised to the hard one
    // while the run keeps its temporary files open, and is as it was once the run has ended,
    // whether it converted every file or stopped at the last one.
    struct rlimit given;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &given), 0);
    constexpr rlim_t kLow = 128;
    if (given.rlim_max != RLIM_INFINITY && given.rlim_max < 4 * kLow)
        GTEST_SKIP() << "the hard limit of open files is " << given.rlim_max;
    static rlim_t s_during;
    FileOps ops = SystemFileOps();
    // Called on the run's own thread for every new text.
    ops.fchmod = [](int fd, mode_t mode) {
        struct rlimit now;
        if (::getrlimit(RLIMIT_NOFILE, &now) == 0)
            s_during = std::max(s_during, now.rlim_cur);
        return ::fchmod(fd, mode);
    };
    for (const bool fails : {false, true}) {
        TempDir dir;
        std::vector<std::string> paths;
        for (int n = 0; n < 300; ++n) {
            paths.push_back(dir.Write(std::to_string(n) + ".TAB",
                                      fails && n == 299 ? "  (1,2.3.4) (0,0)\r\n" : Table(n)));
        }
        struct rlimit low = given;
        low.rlim_cur = kLow;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        s_during = 0;
        const RunReport report = RunConversion(paths, "0", Shift(), nullptr, ops);
        struct rlimit after;
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &given), 0);
        EXPECT_EQ(report.Complete(), !fails);
        EXPECT_EQ(s_during, given.rlim_max) << fails;
        EXPECT_EQ(after.rlim_cur, kLow) << fails;
        EXPECT_EQ(TemporaryFiles(dir), 0u);
    }
}

TEST(BatchedRun, WhatAClosingThreadThrowsStopsTheReplacingWithItsMessage) {
    // The old files are closed on threads of their own once replaced. A close there that throws
    // must not end the process: the replacing stops, the files replaced stay replaced, and each
    // file not yet replaced is left as it was and reported with the exception's message.
    TempDir dir;
    std::vector<std::string> paths;
    for (int n = 0; n < 50; ++n)
        paths.push_back(dir.Write(std::to_string(n) + ".TAB", Table(n)));
    static std::thread::id s_run;
    static std::atomic<bool> s_thrown;
    static std::atomic<int> s_renames;
    s_run = std::this_thread::get_id();
    s_thrown = false;
    s_renames = 0;
    FileOps ops = SystemFileOps();
    ops.close = [](int fd) {
        const int closed = ::close(fd);
        if (std::this_thread::get_id() != s_run && !s_thrown.exchange(true))
            throw std::runtime_error("the old file cannot be let go");
        return closed;
    };
    // The second replacement waits for the throw, and gives the closing thread time to hand it
    // over; the later ones are slow enough for the run to see it before the last.
    ops.rename = [](const char* from, const char* to) {
        if (++s_renames >= 2) {
            for (int i = 0; i < 30000 && !s_thrown; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(s_renames == 2 ? 200 : 2));
        }
        return ::rename(from, to);
    };
    const RunReport report = RunConversion(paths, "0", Shift(), nullptr, ops);
    ASSERT_TRUE(s_thrown);
    EXPECT_FALSE(report.NothingChanged());
    ASSERT_EQ(report.files.size(), paths.size());
    std::size_t left = 0;
    for (std::size_t n = 0; n < paths.size(); ++n) {
        const FileResult& result = report.files[n];
        if (result.outcome == FileOutcome::WriteFailed) {
            ++left;
            EXPECT_EQ(result.reason, "the old file cannot be let go") << n;
            EXPECT_EQ(TempDir::Read(paths[n]), Table(static_cast<int>(n))) << n;
        } else {
            EXPECT_EQ(result.outcome, FileOutcome::Rewritten) << n;
            EXPECT_EQ(left, 0u) << n << ": replaced after the replacing stopped";
            EXPECT_NE(TempDir::Read(paths[n]), Table(static_cast<int>(n))) << n;
        }
    }
    EXPECT_GE(left, 1u);
    EXPECT_LE(left, paths.size() - 2);
    EXPECT_EQ(TemporaryFiles(dir), 0u);
}

TEST(BatchedRun, AStopBeforeTheFirstReplacementChangesNothingAfterItTheRunFinishes) {
    // Where the stop is requested: before the run, while file 150 of 300 is begun, while the new
    // texts are brought to disk, in the hook (the journal's moment: replacing has begun, so the
    // run finishes).
    enum class When { Before, Midway, WhileFlushing, InTheHook };
    static std::stop_source* s_flushStop;
    for (const When when : {When::Before, When::Midway, When::WhileFlushing, When::InTheHook}) {
        TempDir dir;
        std::vector<std::string> paths;
        for (int n = 0; n < 300; ++n)
            paths.push_back(dir.Write(std::to_string(n) + ".TAB", Table(n)));
        paths.push_back(dir.Path().string() + "/missing.TAB");
        std::stop_source stop;
        struct Stopper : RunObserver {
            std::stop_source* stop = nullptr;
            void FileStarting(std::size_t index, const std::string&) override {
                if (index == 150)
                    stop->request_stop();
            }
        } stopper;
        stopper.stop = &stop;
        RunOptions options;
        options.stop = stop.get_token();
        if (when == When::Before)
            stop.request_stop();
        if (when == When::Midway)
            options.observer = &stopper;
        FileOps ops = SystemFileOps();
        s_flushStop = &stop;
        ops.syncfs = [](int fd) {
            s_flushStop->request_stop();
            return ::syncfs(fd);
        };
        if (when == When::WhileFlushing)
            options.ops = &ops;
        bool hooked = false;
        options.beforeReplacing = [&](const std::vector<Replacement>&) {
            hooked = true;
            if (when == When::InTheHook)
                stop.request_stop();
        };
        const RunReport report = RunConversion(paths, "0", Shift(), options);
        const bool finishes = when == When::InTheHook;
        EXPECT_EQ(report.cancelled, !finishes) << static_cast<int>(when);
        EXPECT_FALSE(report.failure.has_value());
        EXPECT_EQ(report.NothingChanged(), !finishes);
        EXPECT_EQ(hooked, finishes) << "the journal must not hold a run that was called off";
        // A cancelled run reports the paths it set aside, as a stopped run does.
        ASSERT_EQ(report.files.size(), finishes ? paths.size() : 1u);
        EXPECT_EQ(report.files.back().skip, SkipReason::Missing);
        for (int n = 0; n < 300; n += 37)
            EXPECT_EQ(TempDir::Read(paths[n]) == Table(n), !finishes) << n;
        EXPECT_EQ(TemporaryFiles(dir), 0u);
    }
}

TEST(BatchedRun, FewDescriptorsGiveNamedTemporaryFiles) {
    // With as many descriptors as files, the unnamed temporary files cannot all stay open: the
    // run goes on with named ones, and converts every file all the same.
    TempDir dir, reference;
    std::vector<std::string> paths;
    for (int n = 0; n < 200; ++n) {
        paths.push_back(dir.Write(std::to_string(n) + ".TAB", Table(n)));
        reference.Write(std::to_string(n) + ".TAB", Table(n));
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const struct rlimit limit = {200, 200};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::_exit(RunConversion(paths, "1", Shift()).Complete() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int n = 0; n < 200; ++n) {
        const std::string twin = (reference.Path() / (std::to_string(n) + ".TAB")).string();
        ConvertFile(twin, "1", Shift());
        EXPECT_EQ(TempDir::Read(paths[n]), TempDir::Read(twin)) << n;
    }
    EXPECT_EQ(TemporaryFiles(dir), 0u);
}

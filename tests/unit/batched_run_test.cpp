// A run brings its files to disk in batches, each flushed on threads while the next one is
// rewritten. Whatever the batches, a run must leave the same files, the same reports in the same
// order, and after a failure the same converted prefix, as converting the files one by one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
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

// What converting the paths one by one with ConvertTabFile gives: the calls of a run that stops
// at its first failure.
std::vector<std::string> OneByOne(const std::vector<std::string>& paths,
                                  const std::vector<FileOutcome>& outcomes, std::size_t failing) {
    std::vector<std::string> calls = {"start " + std::to_string(paths.size())};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        calls.push_back("file " + std::to_string(i));
        if (i == failing)
            break;
        calls.push_back("done " + std::to_string(i) + " " +
                        std::to_string(static_cast<int>(outcomes[i])));
    }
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
    EXPECT_EQ(recorder.calls, OneByOne(paths, outcomes, paths.size()));
    ASSERT_EQ(report.files.size(), paths.size());
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
        EXPECT_EQ(report.files[i].path, paths[i]);
        ASSERT_EQ(report.files[i].outcome, outcomes[i]) << paths[i];
        const std::string twin = (reference.Path() / fs::path(paths[i]).filename()).string();
        if (outcomes[i] == FileOutcome::Rewritten) {
            TMapPoint point;
            const FileResult alone = ConvertTabFile(twin, "1", point, Shift());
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

TEST(BatchedRun, AFailureInsideABatchKeepsTheFilesBeforeIt) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int n = 0; n < 300; ++n) {
        paths.push_back(dir.Write(std::to_string(1000 + n) + ".TAB",
                                  n == 280 ? "  (1,2.3.4) (0,0)\r\n" : Table(n)));
    }
    RunRecorder recorder;
    EXPECT_THROW(RunConversion(paths, "0", Shift(), &recorder), RunFailure);
    EXPECT_EQ(recorder.calls,
              OneByOne(paths, std::vector<FileOutcome>(paths.size(), FileOutcome::Rewritten), 280));
    for (int n = 0; n < 300; ++n) {
        if (n < 280) {
            EXPECT_NE(TempDir::Read(paths[n]), Table(n)) << n;
        } else if (n > 280) {
            EXPECT_EQ(TempDir::Read(paths[n]), Table(n)) << n;
        }
    }
    EXPECT_EQ(TemporaryFiles(dir), 0u);
}

TEST(BatchedRun, FailedFlushesLeaveEveryFileAsItWas) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int n = 0; n < 300; ++n)
        paths.push_back(dir.Write(std::to_string(n) + ".TAB", Table(n)));
    FileOps ops = SystemFileOps();
    ops.fsync = [](int) { return errno = EIO, -1; };
    const RunReport report = RunConversion(paths, "0", Shift(), nullptr, ops);
    ASSERT_EQ(report.files.size(), paths.size());
    for (int n = 0; n < 300; ++n) {
        EXPECT_EQ(report.files[n].outcome, FileOutcome::WriteFailed);
        EXPECT_EQ(report.files[n].reason, std::strerror(EIO));
        EXPECT_EQ(TempDir::Read(paths[n]), Table(n));
    }
    EXPECT_EQ(TemporaryFiles(dir), 0u);
}

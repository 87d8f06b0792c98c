// Files and paths that no raster table should hold: the run must not crash, hang or lose a file,
// and must say clearly what it refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "process.h"
#include "sample.h"
#include "temp_dir.h"

using namespace tabtransform;
namespace fs = std::filesystem;

namespace {

constexpr double kHang = 60;  // seconds after which a child counts as hung

FileResult ConvertQuietly(const std::string& path, const TransformParameters& params,
                          const char* digits) {
    TMapPoint point;
    return ConvertTabFile(path, digits, point, params);
}

}  // namespace

TEST(HostileInput, ALongRunOfSeparatorsInACoordinate) {
    // Read one separator at a time, four million of them took hours.
    TempDir dir;
    const std::string path =
        dir.Write("dots.tab", "  (1" + std::string(4'000'000, '.') + "5,2) (0,0) L\n");
    const Ended ended = RunIsolated(
        [&] {
            return ConvertQuietly(path, TransformParameters{}, "1").outcome ==
                   FileOutcome::Rewritten;
        },
        kHang);
    ASSERT_TRUE(ended.Exited(0)) << "timed out " << ended.timedOut << ", signal " << ended.signal;
    EXPECT_EQ(TempDir::Read(path), "  (1.5,2) (0,0) L\r\n");
}

TEST(HostileInput, ALineTooLongForMemoryEndsTheRunWithAMessage) {
    if (FAULT_SANITIZED)
        GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
    TempDir dir;
    const std::string line = "  (1,2) (0,0) " + std::string(32 << 20, 'L') + "\n";
    const std::string huge = dir.Write("huge.tab", line);
    const std::string next = dir.Write("next.tab", sample::kTab);
    const std::string output = (dir.Path() / "output").string();
    const Ended ended =
        RunProgram({CLI_BINARY, "--to-station", "1,1", huge, next}, output, kHang, [] {
            const struct rlimit limit = {32 << 20, 32 << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    EXPECT_TRUE(ended.Exited(1)) << "signal " << ended.signal;
    EXPECT_EQ(TempDir::Read(output),
              "tabtransform-cli: Text exceeds memo capacity (" + huge + ")\n");
    EXPECT_TRUE(TempDir::Read(huge) == line) << "the file was changed";
    EXPECT_EQ(TempDir::Read(next), sample::kTab);
    EXPECT_EQ(dir.CountEntries(), 3u);
}

TEST(HostileInput, PathsThatAreNoFilesAreRefusedWithoutWaiting) {
    // A pipe without a writer blocks whoever opens it for reading; a device may never end.
    TempDir dir;
    const fs::path d = dir.Path();
    fs::create_directory(d / "folder.tab");
    ASSERT_EQ(::mkfifo((d / "pipe.tab").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", d / "zero.tab");
    fs::create_symlink("pipe.tab", d / "to-pipe.tab");
    fs::create_symlink("nowhere.tab", d / "gone.tab");
    fs::create_symlink("loop.tab", d / "loop.tab");
    const std::string good = dir.Write("good.tab", sample::kTab);
    const struct {
        const char* name;
        const char* reason;
    } refused[] = {
        {"folder.tab", "not a regular file"},    {"pipe.tab", "not a regular file"},
        {"zero.tab", "not a regular file"},      {"to-pipe.tab", "not a regular file"},
        {"gone.tab", "not an existing file"},    {"loop.tab", "not an existing file"},
        {"missing.tab", "not an existing file"},
    };
    std::vector<std::string> args = {CLI_BINARY, "--to-station", "1,1"};
    std::string expected;
    for (const auto& r : refused) {
        args.push_back((d / r.name).string());
        expected += "skipped: " + args.back() + " (" + r.reason + ")\n";
    }
    args.push_back(good);
    expected += "rewritten: " + good + " (2 control points, 7 lines)\n";
    const std::string output = (d / "output").string();
    Ended ended = RunProgram(args, output, kHang);
    EXPECT_TRUE(ended.Exited(1)) << "timed out " << ended.timedOut;
    EXPECT_EQ(TempDir::Read(output), expected);

    // The same paths in a dry run, and straight to the file rewrite, as when a path turns into a
    // pipe after the run looked at it.
    args.insert(args.begin() + 1, "--dry-run");
    ended = RunProgram(args, output, kHang);
    EXPECT_TRUE(ended.Exited(1)) << "timed out " << ended.timedOut;
    for (const char* name : {"pipe.tab", "zero.tab", "to-pipe.tab"}) {
        const std::string path = (d / name).string();
        ended = RunIsolated(
            [&] {
                const FileResult r = ConvertQuietly(path, sample::Parameters(), "0");
                return r.outcome == FileOutcome::Skipped && r.reason == "not a regular file";
            },
            kHang);
        EXPECT_TRUE(ended.Exited(0)) << name << ": timed out " << ended.timedOut;
    }
    EXPECT_TRUE(fs::is_fifo(d / "pipe.tab"));
    EXPECT_EQ(dir.CountEntries(), 8u);
}

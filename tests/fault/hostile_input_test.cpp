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

/*
 * Checks the conversion of table files on real files in a temporary folder: the bytes written, the
 * file left untouched after a failure, its mode and links, and the order of a run over several
 * paths. The single-file tests go through Convert, which fixes the shift and lets a test swap in
 * file operations built by Failing. Two kinds of failure are kept apart: trouble in replacing the
 * file comes back as an outcome with a reason, while bad content or an unreadable file throws
 * RunFailure. Counting the folder's entries afterwards shows whether a temporary file was left
 * behind.
 */
#include "conversion/safe_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "shift_fixture.h"
#include "temp_dir.h"

using namespace tabtransform;
namespace fs = std::filesystem;

namespace {

// The two double spaces serve different checks: the one inside the quoted file name must survive a
// rewrite, while the one between the coordinate pairs of "Pt 2" shrinks to a single space. Two of
// the six lines are control points.
const std::string kTab =
    "!table\r\n"
    "Definition Table\r\n"
    "  File \"plan  (2).tif\"\r\n"
    "  (100,200) (0,0) Label \"Pt 1\",\r\n"
    "  (150.25,250.75)  (4000,0) Label \"Pt 2\"\r\n"
    "  Units \"m\"\r\n";

FileResult Convert(const std::string& path, const char* rounding = "1",
                   const FileOps& ops = SystemFileOps()) {
    TMapPoint point;
    return ConvertTabFile(path, rounding, point, Shift(), ops);
}

// Fault injection: each failing call sets errno and returns -1.
FileOps Failing(const char* which, int error) {
    // Static so that the lambdas below can use it without a capture. All FileOps made here share
    // this one value, so a later call of Failing also changes the error that earlier ones report.
    static int s_error;
    s_error = error;
    FileOps ops = SystemFileOps();
    const std::string name = which;
    // The comma expression sets errno first and then yields -1. The return type is spelled out
    // because -1 alone would make it int. A name that matches none of these tests leaves the
    // system's operations in place.
    if (name == "write")
        ops.write = [](int, const void*, std::size_t) -> ssize_t { return errno = s_error, -1; };
    if (name == "fsync")
        ops.fsync = [](int) { return errno = s_error, -1; };
    if (name == "rename")
        ops.rename = [](const char*, const char*) { return errno = s_error, -1; };
    if (name == "fchmod")
        ops.fchmod = [](int, mode_t) { return errno = s_error, -1; };
    if (name == "mkstemp")
        ops.mkstemp = [](char*) { return errno = s_error, -1; };
    if (name == "open")
        ops.open = [](const char*, int, mode_t) { return errno = s_error, -1; };
    if (name == "stat") {
        // The file seen again before the rename is another one.
        ops.stat = [](const char* path, struct stat* info) {
            const int result = ::stat(path, info);
            // The call still succeeds; only the inode number differs, which is why the table of
            // faults pairs "stat" with error 0.
            ++info->st_ino;
            return result;
        };
    }
    return ops;
}

}  // namespace

TEST(ConvertTabFile, RewritesLineBreaksAndControlPoints) {
    const struct {
        std::string in, out;
        std::size_t controlPoints;
    } cases[] = {
        {"", "", 0},
        {"\n", "\r\n", 0},
        {"A\r\n\r\n", "A\r\n\r\n", 0},
        {"A\n\rB", "A\r\n\r\nB\r\n", 0},
        {"a\nb\rc", "a\r\nb\r\nc\r\n", 0},
        {"  (150.25,250.75) (0,0) P1", "  (1150.2,2250.8) (0,0) P1\r\n", 1},
        {std::string("x\0y\n", 4) + "\xFF\xCF", std::string("x\0y\r\n", 5) + "\xFF\xCF\r\n", 0},
        {kTab,
         "!table\r\nDefinition Table\r\n  File \"plan  (2).tif\"\r\n"
         "  (1100,2200) (0,0) Label \"Pt 1\",\r\n  (1150.2,2250.8) (4000,0) Label \"Pt 2\"\r\n"
         "  Units \"m\"\r\n",
         2},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir.Write("a.TAB", c.in);
        const FileResult result = Convert(path);
        EXPECT_EQ(result.outcome, FileOutcome::Rewritten);
        EXPECT_EQ(result.controlPoints, c.controlPoints);
        EXPECT_EQ(TempDir::Read(path), c.out) << c.in;
        EXPECT_EQ(dir.CountEntries(), 1u);
    }
}

TEST(ConvertTabFile, ALongLineComesBackWhole) {
    TempDir dir;
    // 10485760 bytes in one line, so a conversion that reads or writes in pieces has to join them
    // without losing or repeating any.
    const std::string label(10 * 1024 * 1024, 'L');
    const auto path = dir.Write("big.tab", "  (1,2) (3,4) " + label + "\n");
    EXPECT_EQ(Convert(path).outcome, FileOutcome::Rewritten);
    EXPECT_EQ(TempDir::Read(path), "  (1001,2002) (3,4) " + label + "\r\n");
}

TEST(ConvertTabFile, ARewriteFailureLeavesTheFileAsItWas) {
    TempDir dir;
    // The bad number stands in the third line, after two that convert, so the failure comes when
    // part of the work is already done.
    const std::string text = "  (1,2) (0,0)\n  (3,4) (0,0)\n  (1.2.3,4) (0,0)\n  (5,6) (0,0)\n";
    const auto path = dir.Write("bad.TAB", text);
    try {
        Convert(path);
        FAIL() << "accepted a bad coordinate";
    } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.Message(), "'1.2.3' is not a valid floating point value");
        EXPECT_EQ(failure.Path(), path);
        EXPECT_EQ(failure.Line(), 3u);
        // what() adds the path and the line, counted from 1, to the text that Message() gives
        // alone.
        EXPECT_EQ(std::string(failure.what()),
                  "'1.2.3' is not a valid floating point value (" + path + ", line 3)");
    }
    EXPECT_EQ(TempDir::Read(path), text);
    EXPECT_EQ(dir.CountEntries(), 1u);

    EXPECT_THROW(Convert(path, "abc"), RunFailure);
    EXPECT_EQ(TempDir::Read(path), text);
    EXPECT_EQ(dir.CountEntries(), 1u);
}

TEST(ConvertTabFile, WriteFaultsLeaveTheFileAsItWas) {
    const struct {
        const char* call;
        int error;
    } faults[] = {{"write", ENOSPC}, {"fsync", EIO},      {"rename", EXDEV},
                  {"fchmod", EPERM}, {"mkstemp", EACCES}, {"stat", 0}};
    for (const auto& fault : faults) {
        TempDir dir;
        const auto path = dir.Write("a.tab", kTab);
        // No exception is expected here: each fault must come back as a result, so that the checks
        // below can run.
        const FileResult result = Convert(path, "1", Failing(fault.call, fault.error));
        EXPECT_EQ(result.outcome, FileOutcome::WriteFailed) << fault.call;
        EXPECT_FALSE(result.reason.empty()) << fault.call;
        EXPECT_EQ(TempDir::Read(path), kTab) << fault.call;
        EXPECT_EQ(dir.CountEntries(), 1u) << fault.call << " left a temporary file";
    }
}

// Unlike the write faults, a failed open throws. The message ends with the system's text for
// EACCES.
TEST(ConvertTabFile, AFileThatCannotBeReadEndsTheRun) {
    TempDir dir;
    const auto path = dir.Write("a.tab", kTab);
    try {
        Convert(path, "1", Failing("open", EACCES));
        FAIL();
    } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.Message(), "Cannot open file \"" + path + "\". Permission denied");
    }
}

TEST(ConvertTabFile, ANameOfFullLengthIsRewritten) {
    // The temporary file beside it cannot take the whole name and a suffix as well.
    TempDir dir;
    // 251 bytes and the four of ".TAB" make 255, the longest name that common Linux file systems
    // take.
    const auto path = dir.Write(std::string(251, 'n') + ".TAB", kTab);
    const FileResult result = Convert(path);
    EXPECT_EQ(result.outcome, FileOutcome::Rewritten) << result.reason;
    EXPECT_NE(TempDir::Read(path), kTab);
    EXPECT_EQ(dir.CountEntries(), 1u);
}

// The kernel lets root write whatever the mode says, and a rename needs write permission on the
// folder, not on the file. The refusal therefore has to come from looking at the mode bits
// themselves.
TEST(ConvertTabFile, ReadOnlyFilesAreLeftAloneEvenForRoot) {
    TempDir dir;
    const auto path = dir.Write("ro.TAB", kTab);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    const FileResult result = Convert(path);
    EXPECT_EQ(result.outcome, FileOutcome::NotWritable);
    EXPECT_EQ(TempDir::Read(path), kTab);
    EXPECT_EQ(dir.CountEntries(), 1u);
}

// mkstemp creates files with mode 0600, so the group's read bit survives only if the mode is
// carried over. A rename onto the link's own name would put a plain file in its place, so the link
// has to be followed first.
TEST(ConvertTabFile, KeepsPermissionsAndSymbolicLinks) {
    TempDir dir;
    const auto target = dir.Write("real.tab", kTab);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto link = (dir.Path() / "link.TAB").string();
    fs::create_symlink("real.tab", link);

    EXPECT_EQ(Convert(link).outcome, FileOutcome::Rewritten);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real.tab");
    EXPECT_NE(TempDir::Read(target), kTab);
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dir.CountEntries(), 2u);
}

namespace {

// A "done" entry holds only the outcome's number; its place after a "file" entry tells which path
// it belongs to.
struct Recorder : RunObserver {
    std::vector<std::string> events;
    void Started(std::size_t count) override { events.push_back("start " + std::to_string(count)); }
    void FileStarting(std::size_t index, const std::string&) override {
        events.push_back("file " + std::to_string(index));
    }
    void FileFinished(const FileResult& r) override {
        events.push_back("done " + std::to_string(static_cast<int>(r.outcome)));
    }
};

}  // namespace

TEST(RunConversion, ReportsEveryPath) {
    TempDir dir;
    const std::vector<std::string> paths = {
        dir.Write("a.tab", kTab),
        dir.Write("plan.txt", kTab),
        (dir.Path() / "missing.TAB").string(),
        dir.Write("b.Tab", "no points\n"),
        dir.Path().string() + "/folder.TAB",
    };
    // The last path has the right extension but is a folder, so the name alone must not be enough
    // for a rewrite.
    fs::create_directory(paths[4]);
    Recorder recorder;
    const RunReport report = RunConversion(paths, "0", Shift(), &recorder);
    ASSERT_EQ(report.files.size(), 5u);
    const FileOutcome expected[] = {FileOutcome::Rewritten, FileOutcome::Skipped,
                                    FileOutcome::Skipped, FileOutcome::Rewritten,
                                    FileOutcome::Skipped};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(report.files[i].outcome, expected[i]) << paths[i];
        EXPECT_EQ(report.files[i].path, paths[i]);
    }
    EXPECT_EQ(report.files[0].controlPoints, 2u);
    EXPECT_EQ(report.files[3].controlPoints, 0u);
    EXPECT_EQ(report.Rewritten(), 2u);
    EXPECT_FALSE(report.Complete());
    EXPECT_EQ(TempDir::Read(paths[1]), kTab);
    EXPECT_EQ(recorder.events.front(), "start 5");
    EXPECT_EQ(recorder.events[1], "file 0");
    // One start and two events for each of the five paths: 1 + 5 * 2 = 11. Skipped paths are thus
    // announced and finished like the others.
    EXPECT_EQ(recorder.events.size(), 11u);
}

// Files are replaced one at a time and nothing is rolled back: the first stays converted, the
// second fails on "2.3.4" and keeps its text, and the third is not reached.
TEST(RunConversion, AFailureEndsTheRunAndKeepsWhatWasDone) {
    TempDir dir;
    const std::vector<std::string> paths = {dir.Write("1.tab", kTab),
                                            dir.Write("2.tab", "  (1,2.3.4) (0,0)\n"),
                                            dir.Write("3.tab", kTab)};
    EXPECT_THROW(RunConversion(paths, "0", Shift()), RunFailure);
    EXPECT_NE(TempDir::Read(paths[0]), kTab);
    EXPECT_EQ(TempDir::Read(paths[1]), "  (1,2.3.4) (0,0)\n");
    EXPECT_EQ(TempDir::Read(paths[2]), kTab);
}

// ".tab" counts anywhere in the path, even in a folder's name, but the dot is required. A
// temporary folder with ".tab" in its name would thus make plan.txt in the test above count as a
// table.
TEST(RunConversion, TheExtensionTestIgnoresCaseAndPlace) {
    for (const char* path : {"a.tab", "A.TAB", "a.Tab", "x.tab.bak", "/d.TaB/x"}) {
        EXPECT_TRUE(HasTabExtension(path)) << path;
    }
    for (const char* path : {"a.ta", "tab", "a.tsb", "a_tab", ""}) {
        EXPECT_FALSE(HasTabExtension(path)) << path;
    }
}

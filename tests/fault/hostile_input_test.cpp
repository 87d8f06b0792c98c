// Files and paths that no raster table should hold: the run must not crash, hang or lose a file,
// and must say clearly what it refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run/conversion_run.h"
#include "running_program.h"
#include "same_bytes.h"
#include "sample.h"
#include "scratch.h"
#include "temp_dir.h"

using namespace tabtransform;
namespace fs = std::filesystem;

namespace {

constexpr double kHang = 60;  // seconds after which a child counts as hung

// The order of the last two arguments is swapped on the way to ConvertFile, which takes the digits
// before the parameters. A RunFailure thrown there passes straight through, and the content test
// below relies on catching it.
FileResult ConvertQuietly(const std::string& path, const TransformParameters& params,
                          const char* digits) {
    return ConvertFile(path, digits, params);
}

// Reserving the full size first means the text is never copied again as it grows: Times("\r\n",
// 1'000'000) takes its 2,000,000 bytes at once. With n of zero the result is empty.
std::string Times(std::string_view text, std::size_t n) {
    std::string all;
    all.reserve(text.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        all += text;
    return all;
}

}  // namespace

TEST(HostileInput, ALongRunOfSeparatorsInACoordinate) {
    // Read one separator at a time, four million of them took hours.
    TempDir dir;
    // The four million dots stand between 1 and 5, so the whole run has to count as one decimal
    // separator for the coordinate to come out as 1.5.
    const std::string path =
        dir.Write("dots.tab", "  (1" + std::string(4'000'000, '.') + "5,2) (0,0) L\n");
    // The conversion gets a process of its own, so a hang ends as a timeout there and does not
    // hold up the tests after it. The lambda's true is what Exited(0) checks below.
    const Ended ended = RunIsolated(
        [&] {
            return ConvertQuietly(path, TransformParameters{}, "1").outcome ==
                   FileOutcome::Rewritten;
        },
        kHang);
    ASSERT_TRUE(ended.Exited(0)) << "timed out " << ended.timedOut << ", signal " << ended.signal;
    // Default parameters move nothing, so only the form changes: the dots shrink to one and LF
    // becomes CR LF. One digit is a limit and not a padding, since 2 stays "2".
    EXPECT_EQ(TempDir::Read(path), "  (1.5,2) (0,0) L\r\n");
}

TEST(HostileInput, ALineTooLongForMemoryEndsTheRunWithAMessage) {
    if (FAULT_SANITIZED)
        GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
    TempDir dir;
    // 32 << 20 is 33,554,432 letters, and the 14 characters before them and the line feed make the
    // line longer still. It alone exceeds the address space limit set below, whatever else the
    // program needs.
    const std::string line = "  (1,2) (0,0) " + std::string(32 << 20, 'L') + "\n";
    const std::string huge = dir.Write("huge.tab", line);
    // An ordinary table after the huge one shows that the failure stops the whole run: it must
    // keep its text although it could be converted.
    const std::string next = dir.Write("next.tab", sample::kTab);
    const std::string output = (dir.Path() / "output").string();
    const Ended ended =
        RunProgram({CLI_BINARY, "--to-station", "1,1", huge, next}, output, kHang, [] {
            const struct rlimit limit = {32 << 20, 32 << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    // Exit code 1 means the program itself noticed the lack of memory and ended in order; a crash
    // would show as a signal.
    EXPECT_TRUE(ended.Exited(1)) << "signal " << ended.signal;
    EXPECT_EQ(TempDir::Read(output), "tabtransform-cli: Text exceeds memo capacity (" + huge +
                                         "). No file was changed.\n");
    EXPECT_TRUE(SameBytes(TempDir::Read(huge), line)) << "the file was changed";
    EXPECT_EQ(TempDir::Read(next), sample::kTab);
    // The two tables and the captured output make three; a fourth entry would be a temporary file
    // left behind.
    EXPECT_EQ(dir.CountEntries(), 3u);
}

TEST(HostileInput, PathsThatAreNoFilesAreRefusedWithoutWaiting) {
    // A pipe without a writer blocks whoever opens it for reading; a device may never end.
    TempDir dir;
    const fs::path d = dir.Path();
    fs::create_directory(d / "folder.tab");
    // An assertion, because without the pipe the cases that could block would not be tested at
    // all.
    ASSERT_EQ(::mkfifo((d / "pipe.tab").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", d / "zero.tab");
    fs::create_symlink("pipe.tab", d / "to-pipe.tab");
    fs::create_symlink("nowhere.tab", d / "gone.tab");
    // A link to itself can never be resolved, so it is expected to be reported like the dangling
    // link and the missing path.
    fs::create_symlink("loop.tab", d / "loop.tab");
    const std::string good = dir.Write("good.tab", sample::kTab);
    // Links are judged by what they lead to: to-pipe.tab gets the pipe's reason and zero.tab the
    // device's. Nothing is created for missing.tab.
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
    // Arguments and expected lines grow in the same loop, so the comparison also checks that the
    // report keeps the order of the command line.
    for (const auto& r : refused) {
        args.push_back((d / r.name).string());
        expected += "skipped: " + args.back() + " (" + r.reason + ")\n";
    }
    // The good table comes last, so it is rewritten only if none of the seven refusals ended the
    // run. The exit code is 1 all the same.
    args.push_back(good);
    expected += "rewritten: " + good + " (2 control points, 7 lines)\n";
    const std::string output = (d / "output").string();
    Ended ended = RunProgram(args, output, kHang);
    EXPECT_TRUE(ended.Exited(1)) << "timed out " << ended.timedOut;
    EXPECT_EQ(TempDir::Read(output), expected);

    // The same paths in a dry run, and each in a run of its own, which sets it aside at its first
    // look. (A path that turns into a pipe after that look is set aside when it is opened:
    // BatchedRun.AFileThatIsNoLongerRegularWhenOpenedIsSkippedAndTheOthersConverted.)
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
    // Had the pipe been replaced by a rewritten file, its path would now lead to a regular file.
    EXPECT_TRUE(fs::is_fifo(d / "pipe.tab"));
    // Folder, pipe, four links, good.tab and the output make eight.
    EXPECT_EQ(dir.CountEntries(), 8u);
}

TEST(HostileInput, ContentComesBackRewrittenOrTheFileStaysAsItWas) {
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += std::string("x") + static_cast<char>(b) + "y\n";
    // A hex escape swallows every hex digit after it, so the literal is broken after \x00 and \xFF
    // to keep the digits that follow as text. It is an array so that sizeof can give its length,
    // as a C string would end at the first zero byte.
    const char kOddBytes[] =
        "  (40\x00"
        "01,12\xFF"
        "00) (0,0) Label \"\x00\x80\xFF\"\n";
    // In the case across the read size, 65535 letters put the CR at offset 65535 and the LF at
    // 65536, so a 64 KB block ends between them. Among the huge exponents, the expected message
    // names only 2E-999999, so 2E-999 on the line before must be accepted.
    const struct {
        const char* name;
        std::string text;
        const char* digits;
        std::string failure;  // empty when the file is rewritten
    } cases[] = {
        {"every byte value", everyByte, "2", ""},
        {"odd bytes in a control point", std::string(kOddBytes, sizeof kOddBytes - 1), "2", ""},
        {"nothing but zero bytes", std::string(100000, '\0'), "2", ""},
        {"CR alone", Times("a\r  (400001,1200002) (0,0)\r", 5000), "2", ""},
        {"LF CR", Times("a\n\r  (400001,1200002) (0,0)\n\r", 5000), "2", ""},
        {"CR LF across the read size", std::string(65535, 'x') + "\r\n  (1,2) (0,0)\r\r\n", "2",
         ""},
        {"nothing but the opener", Times("  (\n", 1000) + "  (  (  (\n  (", "2", ""},
        {"the opener over and over", Times("  (", 100000), "2", ""},
        {"quotes left open", "  File \"a  (1,2) (0,0)\n\"\"  (1,2) (0,0)\n\"", "2", ""},
        {"400 digits", "!table\n  (" + std::string(400, '9') + ",1) (0,0)\n", "2",
         "Floating point overflow"},
        {"400 decimals",
         "  (400000." + std::string(400, '1') + ",1200000." + std::string(400, '9') + ") (0,0)\n",
         "2", ""},
        {"huge exponents", "  (1,2E-999) (0,0)\n  (1,2E-999999) (0,0)\n", "2",
         "'2E-999999' is not a valid floating point value"},
        {"exponents beyond a double", "  (1e400,2) (0,0)\n", "2", "Floating point overflow"},
        {"exponents that are no exponents", "  (1e 5,2e5x) (0,0)\n  (e5,-e-5) (0,0)\n", "2", ""},
        {"a huge exponent as the rounding", "  (1,2) (0,0)\n", "1e999999",
         "'1e999999' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case lets the count at the end of the loop show that neither a
        // rewrite nor a refusal leaves a second file.
        TempDir dir;
        const std::string path = dir.Write("hostile.tab", c.text);
        if (c.failure.empty()) {
            const FileResult result = ConvertQuietly(path, sample::Parameters(), c.digits);
            EXPECT_EQ(result.outcome, FileOutcome::Rewritten) << c.name;
            // A text without control points has nothing to move and stays as it was.
            EXPECT_TRUE(SameBytes(TempDir::Read(path),
                                  result.controlPoints > 0
                                      ? sample::Rewritten(c.text, sample::Parameters(), c.digits)
                                      : c.text))
                << c.name;
        } else {
            // Reaching ADD_FAILURE means nothing was thrown. An exception of another type is not
            // caught here and fails the test as well.
            try {
                ConvertQuietly(path, sample::Parameters(), c.digits);
                ADD_FAILURE() << c.name << " was accepted";
            } catch (const RunFailure& failure) {
                EXPECT_EQ(failure.Message(), c.failure) << c.name;
                EXPECT_EQ(failure.Path(), path);
            }
            EXPECT_TRUE(SameBytes(TempDir::Read(path), c.text))
                << c.name << ": the file was changed";
        }
        EXPECT_EQ(dir.CountEntries(), 1u) << c.name;
    }
}

TEST(HostileInput, MemoryStaysBoundedByTheLongestLine) {
    // A line is held whole while it is rewritten, and nothing more than a line: a hundred
    // megabytes in one line cost a small multiple of that, a million empty lines no more than one.
    TempDir dir(ScratchBase());
    const std::string longLine = std::string(100'000'000, 'L');
    // The tiny table must stay first: its extraKb of 0 marks it as the measure of the program's
    // own needs, to which the later allowances are added. The long line is about 97,700 KB, so
    // 400,000 KB allows roughly four times its size.
    const struct {
        const char* name;
        std::string text;
        std::string rewritten;
        long extraKb;  // what the rewrite may take beyond the program's own needs
    } cases[] = {
        {"tiny.tab", "  (1,2) (0,0)\n", "  (1001,2002) (0,0)\r\n", 0},
        {"one-line.tab", "  (1,2) (0,0) " + longLine + "\n",
         "  (1001,2002) (0,0) " + longLine + "\r\n", 4 * 100'000},
        // A million empty lines before the one control point: a table with none would be left
        // as it was, unread past its staging.
        {"empty-lines.tab", std::string(1'000'000, '\n') + "  (1,2) (0,0)\n",
         Times("\r\n", 1'000'000) + "  (1001,2002) (0,0)\r\n", 8 * 1024},
    };
    long ownKb = 0;
    for (const auto& c : cases) {
        const std::string path = dir.Write(c.name, c.text);
        // The program runs as its own process, so its peak memory does not include the large texts
        // this test holds.
        const Ended ended = RunProgram({CLI_BINARY, "--to-station", "1000,2000", path}, "", kHang);
        EXPECT_FALSE(ended.timedOut || ended.signal) << c.name;
        EXPECT_TRUE(FileHolds(path, c.rewritten)) << c.name;
        if (c.extraKb == 0) {
            ownKb = ended.maxRssKb;
        } else if (!FAULT_SANITIZED) {
            // Sanitizers add memory of their own, so under them only the content is checked.
            EXPECT_LE(ended.maxRssKb, ownKb + c.extraKb) << c.name;
        }
        fs::remove(path);
    }
}

TEST(HostileInput, PathsWithAnyBytesAreRewritten) {
    // Passed without a shell, as a file manager or a script would pass them.
    TempDir dir;
    const fs::path odd = dir.Path() / "folder with\nnew line \xCF\xEB\xE0\xED";
    fs::create_directory(odd);
    const std::string names[] = {
        "blanks  in  it .tab",  "quote\" and 'apostrophe'.tab", "new\nline.tab",
        "tab\tand\rreturn.tab",
        "\xCF\xEB\xE0\xED.TAB",  // Windows-1251, not UTF-8
        "\xFF\xFE\x80.tab",     "-starts-like-an-option.tab",   "$(touch pwned) `x` *.tab",
        "back\\slash.tab",
    };
    std::vector<std::string> args = {CLI_BINARY, "--to-station", "1,1", "--"};
    std::string expected;
    for (const std::string& name : names) {
        // Each of the nine names is used in both folders, which makes 18 files and tests odd bytes
        // in the folder part of a path too.
        for (const fs::path& folder : {dir.Path(), odd}) {
            args.push_back((folder / name).string());
            // The unnamed stream is destroyed at the end of the statement, which closes the file,
            // so the text is complete before the program starts.
            std::ofstream(args.back(), std::ios::binary) << sample::kTab;
            // The path is expected byte for byte, so a name with a line feed spreads its report
            // over two lines.
            expected += "rewritten: " + args.back() + " (2 control points, 7 lines)\n";
        }
    }
    const std::string output = (dir.Path() / "output").string();
    const Ended ended = RunProgram(args, output, kHang);
    EXPECT_TRUE(ended.Exited(0));
    EXPECT_EQ(TempDir::Read(output), expected);
    // The same shift as "--to-station 1,1" on the command line; the two must change together.
    const TransformParameters shift = [] {
        TransformParameters p;
        p.reduced.station.x = p.reduced.station.y = 1;
        return p;
    }();
    // The first four arguments are the program, the option, its value and "--"; the paths start at
    // index 4.
    for (std::size_t i = 4; i < args.size(); ++i) {
        EXPECT_EQ(TempDir::Read(args[i]), sample::Rewritten(sample::kTab, shift, "0")) << args[i];
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "pwned"));
    // Besides the nine tables, this folder holds the odd folder and the output, 11 entries in all.
    EXPECT_EQ(dir.CountEntries(), std::size(names) + 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(odd), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(std::size(names)));
}

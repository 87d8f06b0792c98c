/*
 * Runs the conversion of table files on real files in temporary folders, first one file at a time
 * through ConvertFile, then lists of paths through RunConversion. Control points are moved and
 * rounded, and the new text then replaces the old file. A bad line makes ConvertFile throw
 * RunFailure, whereas a run stores it in the report's failure field. The tests on lists also pin
 * down an order: all files are converted before the hook is called, and the hook is called before
 * the first file changes. Many tests count the folder's entries at the end, so that a leftover
 * temporary file shows.
 */
#include "files/safe_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "hex_digest.h"
#include "run/conversion_run.h"
#include "run_recorder.h"
#include "same_bytes.h"
#include "shift_fixture.h"
#include "temp_dir.h"

using namespace tabtransform;
namespace fs = std::filesystem;

namespace {

// Holds two control points. The double blank in the quoted file name has to survive a conversion,
// while the one between the second point's brackets comes out single. Both points move, so a file
// that no longer equals this text has been replaced.
const std::string kTab =
    "!table\r\n"
    "Definition Table\r\n"
    "  File \"plan  (2).tif\"\r\n"
    "  (100,200) (0,0) Label \"Pt 1\",\r\n"
    "  (150.25,250.75)  (4000,0) Label \"Pt 2\"\r\n"
    "  Units \"m\"\r\n";

// Shift() adds 1000 to x and 2000 to y, as the expected texts show, and the rounding "1" leaves
// one decimal: (150.25,250.75) moves to (1150.25,2250.75) and is written as (1150.2,2250.8). Both
// are exact ties that go to the even digit.
FileResult Convert(const std::string& path, const char* rounding = "1") {
    return ConvertFile(path, rounding, Shift());
}

}  // namespace

// Once a file has a control point, all its line breaks come out as CR LF, and the last line gets
// one too. CR LF is one break but LF CR is two, so "A\n\rB" becomes A, an empty line and B. A file
// without control points still reports Rewritten, with a count of 0.
TEST(ConvertFile, RewritesLineBreaksAndControlPoints) {
    const struct {
        // Texts with a NUL inside are built with an explicit length, since a plain literal would
        // end at the NUL.
        std::string in, out;
        std::size_t controlPoints;
    } cases[] = {
        // Nothing to move: the file is left as it was, line ends included.
        {"", "", 0},
        {"\n", "\n", 0},
        {"A\n\rB", "A\n\rB", 0},
        {"A\r\n\r\n  (1,2) (0,0)", "A\r\n\r\n  (1001,2002) (0,0)\r\n", 1},
        {"A\n\rB\n  (1,2) (0,0)", "A\r\n\r\nB\r\n  (1001,2002) (0,0)\r\n", 1},
        {"a\nb\rc\r  (1,2) (0,0)", "a\r\nb\r\nc\r\n  (1001,2002) (0,0)\r\n", 1},
        {"  (150.25,250.75) (0,0) P1", "  (1150.2,2250.8) (0,0) P1\r\n", 1},
        {std::string("x\0y\n", 4) + "\xFF\xCF\n  (1,2) (0,0)",
         std::string("x\0y\r\n", 5) + "\xFF\xCF\r\n  (1001,2002) (0,0)\r\n", 1},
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

TEST(ConvertFile, ALongLineComesBackWhole) {
    TempDir dir;
    const std::string label(10 * 1024 * 1024, 'L');
    const auto path = dir.Write("big.tab", "  (1,2) (3,4) " + label + "\n");
    EXPECT_EQ(Convert(path).outcome, FileOutcome::Rewritten);
    EXPECT_TRUE(SameBytes(TempDir::Read(path), "  (1001,2002) (3,4) " + label + "\r\n"));
}

TEST(ConvertFile, ARewriteFailureLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string text = "  (1,2) (0,0)\n  (3,4) (0,0)\n  (1.2.3,4) (0,0)\n  (5,6) (0,0)\n";
    const auto path = dir.Write("bad.TAB", text);
    try {
        Convert(path);
        FAIL() << "accepted a bad coordinate";
    } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.Message(), "'1.2.3' is not a valid floating point value");
        EXPECT_EQ(failure.Path(), path);
        EXPECT_EQ(failure.Line(), 3u);
        EXPECT_EQ(std::string(failure.what()),
                  "'1.2.3' is not a valid floating point value (" + path + ", line 3)");
    }
    EXPECT_EQ(TempDir::Read(path), text);
    EXPECT_EQ(dir.CountEntries(), 1u);

    EXPECT_THROW(Convert(path, "abc"), RunFailure);
    EXPECT_EQ(TempDir::Read(path), text);
    EXPECT_EQ(dir.CountEntries(), 1u);
}

TEST(ConvertFile, ANameOfFullLengthIsRewritten) {
    // The temporary file beside it cannot take the whole name and a suffix as well.
    TempDir dir;
    // 251 bytes and ".TAB" make 255, the longest name that common Linux file systems take.
    const auto path = dir.Write(std::string(251, 'n') + ".TAB", kTab);
    const FileResult result = Convert(path);
    EXPECT_EQ(result.outcome, FileOutcome::Rewritten) << result.reason;
    EXPECT_NE(TempDir::Read(path), kTab);
    EXPECT_EQ(dir.CountEntries(), 1u);
}

TEST(ConvertFile, ReadOnlyFilesAreLeftAloneEvenForRoot) {
    TempDir dir;
    const auto path = dir.Write("ro.TAB", kTab);
    // Root may open a file for writing whatever its mode says, so a trial opening would not find
    // this one read-only; the outcome has to come from the permission bits.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    const FileResult result = Convert(path);
    EXPECT_EQ(result.outcome, FileOutcome::NotWritable);
    EXPECT_EQ(TempDir::Read(path), kTab);
    EXPECT_EQ(dir.CountEntries(), 1u);
}

TEST(ConvertFile, KeepsPermissionsAndSymbolicLinks) {
    TempDir dir;
    const auto target = dir.Write("real.tab", kTab);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto link = (dir.Path() / "link.TAB").string();
    // The link's target is relative and is resolved from the link's own folder. A rename onto the
    // link's path would put a plain file in its place, so the replacement must go to the file
    // behind it.
    fs::create_symlink("real.tab", link);

    EXPECT_EQ(Convert(link).outcome, FileOutcome::Rewritten);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real.tab");
    EXPECT_NE(TempDir::Read(target), kTab);
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dir.CountEntries(), 2u);
}

TEST(LookAtPath, StampsTheFileNamedAndFindsTheFileARenameReplaces) {
    TempDir dir;
    const std::string folder = dir.Path().string();
    const std::string real = dir.Write("real.tab", kTab);
    fs::create_symlink("real.tab", dir.Path() / "link.tab");
    fs::create_symlink("link.tab", dir.Path() / "chain.tab");
    fs::create_symlink("gone.tab", dir.Path() / "dangling.tab");
    struct stat info;
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // A plain full path comes back as given; links, chains of links and relative paths come back
    // as the canonical path of the file behind them. A dangling link gives the same error as a
    // missing file.
    const struct {
        std::string path;
        int error;
        std::string target;
    } cases[] = {
        {real, 0, real},
        {"real.tab", 0, fs::canonical(real).string()},  // a relative path: from the current folder
        {"link.tab", 0, fs::canonical(real).string()},
        {folder + "/chain.tab", 0, fs::canonical(real).string()},
        {folder + "/dangling.tab", ENOENT, ""},
        {folder + "/missing.tab", ENOENT, ""},
    };
    // The current folder belongs to the whole process, so it is put back right after each call
    // that needs it changed, before any check.
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    const std::string currentFolder = CurrentFolder();
    fs::current_path(before);
    EXPECT_EQ(currentFolder, fs::canonical(dir.Path()).string());
    for (const auto& c : cases) {
        FileStamp stamp;
        std::string target;
        fs::current_path(dir.Path());
        const SystemError error = LookAtPath(c.path, currentFolder, stamp, target);
        fs::current_path(before);
        EXPECT_EQ(error, c.error) << c.path;
        if (c.error != 0)
            continue;
        EXPECT_EQ(target, c.target) << c.path;
        EXPECT_TRUE(stamp.regular) << c.path;
        // The earlier stat call followed links too, so equal inode numbers show that the stamp
        // describes the file and not the link.
        EXPECT_EQ(stamp.index, static_cast<std::uint64_t>(info.st_ino)) << c.path;
        EXPECT_EQ(stamp.size, kTab.size()) << c.path;
    }
}

TEST(RunConversion, ReportsEveryPath) {
    TempDir dir;
    const std::vector<std::string> paths = {
        dir.Write("a.tab", kTab),
        dir.Write("plan.txt", kTab),
        (dir.Path() / "missing.TAB").string(),
        dir.Write("b.Tab", "no points\n"),
        dir.Path().string() + "/folder.TAB",
    };
    // The name ends in .TAB, so the extension alone would not get this path skipped.
    fs::create_directory(paths[4]);
    RunRecorder recorder;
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
    EXPECT_EQ(report.Converted(), 1u);  // b.Tab has nothing to move
    EXPECT_FALSE(report.Complete());
    EXPECT_EQ(TempDir::Read(paths[1]), kTab);
    EXPECT_EQ(recorder.calls.front(), "start 5");
    EXPECT_EQ(recorder.calls[1], "file 0");
    EXPECT_EQ(recorder.calls.size(), 11u);
}

// The first two files convert without trouble before the third fails, yet they keep their old
// text: a run may replace nothing until every file has been converted. The failure itself is kept
// in report.failure and not among report.files.
TEST(RunConversion, ABadLineInTheThirdOfFiveFilesChangesNoFile) {
    TempDir dir;
    const std::string bad = "!table\n  (1,2) (0,0)\n  (1,2.3.4) (0,0)\n";
    const std::vector<std::string> paths = {dir.Write("1.tab", kTab), dir.Write("2.tab", kTab),
                                            dir.Write("3.tab", bad),  dir.Write("plan.txt", kTab),
                                            dir.Write("4.tab", kTab), dir.Write("5.tab", kTab)};
    RunRecorder recorder;
    const RunReport report = RunConversion(paths, "0", Shift(), &recorder);
    ASSERT_TRUE(report.NothingChanged());
    EXPECT_FALSE(report.Complete());
    EXPECT_EQ(report.failure->Path(), paths[2]);
    EXPECT_EQ(report.failure->Line(), 3u);
    EXPECT_EQ(report.failure->Message(), "'2.3.4' is not a valid floating point value");
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(TempDir::Read(paths[i]), i == 2 ? bad : kTab) << paths[i];
    EXPECT_EQ(dir.CountEntries(), paths.size());
    // The path set aside without reading is still reported, after the work stopped at the third.
    ASSERT_EQ(report.files.size(), 1u);
    EXPECT_EQ(report.files[0].path, paths[3]);
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"start 6", "file 0", "file 1", "file 2", "done ? 1"}));
}

// Unlike a bad line, a missing write permission is an outcome of that one file, and the run goes
// on to replace the others.
TEST(RunConversion, AFileThatMayNotBeWrittenDoesNotStopTheOthers) {
    TempDir dir;
    const std::vector<std::string> paths = {dir.Write("1.tab", kTab), dir.Write("2.tab", kTab)};
    fs::permissions(paths[0], fs::perms::owner_read);
    const RunReport report = RunConversion(paths, "0", Shift());
    EXPECT_FALSE(report.NothingChanged());
    EXPECT_EQ(report.files[0].outcome, FileOutcome::NotWritable);
    EXPECT_EQ(report.files[1].outcome, FileOutcome::Rewritten);
    EXPECT_EQ(TempDir::Read(paths[0]), kTab);
    EXPECT_NE(TempDir::Read(paths[1]), kTab);
}

TEST(RunConversion, TheHookSeesEveryReplacementBeforeItHappensAndMayStopTheRun) {
    TempDir dir;
    const std::string real = dir.Write("real.tab", kTab);
    const std::string link = (dir.Path() / "link.TAB").string();
    fs::create_symlink("real.tab", link);
    // The second and fourth paths lead to the same file. Its second conversion starts from the
    // result of the first, so its points move twice: (100,200) becomes (1100,2200) and then
    // (2100,4200).
    const std::vector<std::string> paths = {dir.Write("a.tab", kTab), link,
                                            dir.Write("b.txt", kTab), real};
    std::vector<Replacement> seen;
    RunOptions options;
    options.beforeReplacing = [&](const std::vector<Replacement>& files) {
        seen = files;
        for (const Replacement& f : files) {
            EXPECT_EQ(TempDir::Read(f.target), kTab) << "replaced before the hook: " << f.path;
            // The old text the run read, also for the file it read twice (the second time from
            // its own first rewrite).
            ASSERT_NE(f.oldText, nullptr) << f.path;
            EXPECT_EQ(*f.oldText, kTab) << f.path;
        }
    };
    const RunReport report = RunConversion(paths, "1", Shift(), options);
    EXPECT_FALSE(report.NothingChanged());
    // The file chosen twice (through the link, then by name) is replaced once, by its last text.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, paths[0]);
    EXPECT_EQ(seen[0].target, paths[0]);
    EXPECT_EQ(seen[1].path, real);
    EXPECT_EQ(seen[1].target, fs::canonical(real).string());
    // newText holds a digest and not the text itself; its hex form must equal the digest of what
    // is now on disk.
    for (const Replacement& f : seen)
        EXPECT_EQ(HexDigest(TempDir::Read(f.target)), ToHex(f.newText)) << f.path;
    EXPECT_EQ(report.files[1].outcome, FileOutcome::Rewritten);
    EXPECT_EQ(report.files[3].outcome, FileOutcome::Rewritten);

    // A hook that throws: nothing is replaced, and the report says why.
    const std::string before = TempDir::Read(paths[0]);
    // The options are used again with a hook that throws; the exception must not leave
    // RunConversion but appear as the report's failure.
    options.beforeReplacing = [](const std::vector<Replacement>&) {
        throw std::runtime_error("the journal cannot be written");
    };
    const RunReport stopped = RunConversion(paths, "1", Shift(), options);
    ASSERT_TRUE(stopped.NothingChanged());
    EXPECT_EQ(std::string(stopped.failure->what()), "the journal cannot be written");
    EXPECT_EQ(TempDir::Read(paths[0]), before);
    EXPECT_EQ(dir.CountEntries(), 4u);
}

TEST(RunConversion, OldTextsBeyondWhatARunKeepsAreLeftToTheHookToRead) {
    // A run keeps old texts of up to 1 MiB, 8 MiB in all; the others are not held in memory.
    TempDir dir;
    // Grows kTab, 138 bytes, by lines of 13 bytes until the size is reached. For 1 MiB less 100
    // bytes this gives 1048484 bytes, 92 below the limit, so eight such texts leave 736 bytes of
    // the 8 MiB: too little for a ninth, enough for kTab.
    auto text = [](std::size_t size) {
        std::string t = kTab;
        while (t.size() < size)
            t += "  Units \"m\"\r\n";
        return t;
    };
    const std::string large = text((1u << 20) + 100);
    const std::string almost = text((1u << 20) - 100);  // eight of these fit, a ninth does not
    std::vector<std::string> paths = {dir.Write("large.tab", large)};
    for (int i = 0; i < 9; ++i)
        paths.push_back(dir.Write("almost" + std::to_string(i) + ".tab", almost));
    paths.push_back(dir.Write("small.tab", kTab));  // fits into what is left
    // Without this flag the test would also pass if the hook, which holds the checks, were not
    // called.
    bool called = false;
    RunOptions options;
    options.beforeReplacing = [&](const std::vector<Replacement>& files) {
        called = true;
        ASSERT_EQ(files.size(), paths.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            // Index 0 is over the limit for one text, 1 to 8 fill the total, 9 no longer fits, and
            // 10 is the small file. A text that does not fit thus does not keep later ones out.
            const bool kept = i >= 1 && i != 9;
            ASSERT_EQ(files[i].oldText != nullptr, kept) << files[i].path;
            if (kept) {
                EXPECT_TRUE(SameBytes(*files[i].oldText, TempDir::Read(files[i].target)))
                    << files[i].path;
            }
        }
    };
    EXPECT_TRUE(RunConversion(paths, "1", Shift(), options).Complete());
    EXPECT_TRUE(called);
}

// The test looks for ".tab" anywhere in the path, so "x.tab.bak" and even a folder as in
// "/d.TaB/x" count. The dot is required: "tab" and "a_tab" fail.
TEST(RunConversion, TheExtensionTestIgnoresCaseAndPlace) {
    for (const char* path : {"a.tab", "A.TAB", "a.Tab", "x.tab.bak", "/d.TaB/x"}) {
        EXPECT_TRUE(HasTabExtension(path)) << path;
    }
    for (const char* path : {"a.ta", "tab", "a.tsb", "a_tab", ""}) {
        EXPECT_FALSE(HasTabExtension(path)) << path;
    }
}

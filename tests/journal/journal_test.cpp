/*
 * Drives the journal over real files in temporary folders: old texts are recorded, the files
 * replaced as a run does it, and undo is judged by its report, the bytes on disk and what is left
 * beside them. Record has to come before Replace, because the journal reads the old texts from the
 * files unless they are handed to it. Undo tells the state of a file by its content: the run's new
 * text is replaced by the old one, the old text needs nothing, and anything else is left alone.
 * Some tests also damage or add entries in the journal's folder directly, so they depend on its
 * names and layout.
 */
#include "journal/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "files/content_hash.h"
#include "hex_digest.h"
#include "temp_dir.h"

using namespace tabtransform;

namespace {

// Files of a run: their old texts on disk, the new texts the run will put in place.
struct RunFiles {
    // A reference: the folder must outlive the RunFiles made for it.
    const TempDir& dir;
    // Matched by index with newTexts: newTexts[i] is what the run puts at paths[i].
    std::vector<std::string> paths;
    std::vector<std::string> newTexts;

    // Describes the files as a run hands them to the journal, with only the hash of each new text.
    // No old text is given, so Record reads it from disk, and calling it after Replace would
    // record the new text as the old one.
    std::vector<JournalFile> Staged() const {
        std::vector<JournalFile> staged;
        for (std::size_t i = 0; i < paths.size(); ++i)
            staged.push_back({paths[i], paths[i], HexDigest(newTexts[i])});
        return staged;
    }
    // The replacement of file i, as a run makes it.
    void Replace(std::size_t i) const {
        // Written beside the file and renamed over it, so the path goes from the whole old text to
        // the whole new one. The stream is a temporary object, closed at the end of its statement,
        // so all bytes are out before the rename.
        const std::string temporary = paths[i] + ".new";
        std::ofstream(temporary, std::ios::binary) << newTexts[i];
        std::filesystem::rename(temporary, paths[i]);
    }
};

// Writes the old texts and prepares new ones without putting them in place. For prefix "A" and i =
// 1 the file is A1.TAB, its new text "  (1001,2002) (0,0) a\r\n". The number i is in both texts,
// so two files mixed up by undo would show.
RunFiles MakeRun(const TempDir& dir, const std::string& prefix, std::size_t count) {
    RunFiles run{dir, {}, {}};
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i) + ".TAB";
        // Old texts hold every byte value, bare CRs and no final line break.
        std::string old = "!table\r\n  (" + std::to_string(i) + ",2) (0,0) a\rb\n";
        // The counter is an int because a char type of eight bits could not reach 256 and the loop
        // would not end.
        for (int c = 0; c < 256; ++c)
            old += static_cast<char>(c);
        run.paths.push_back(dir.Write(name, old));
        run.newTexts.push_back("  (" + std::to_string(1000 + i) + ",2002) (0,0) a\r\n");
    }
    return run;
}

// The tables and the journal live in separate folders, so entries counted in data_ are tables or
// their leftovers. folder_ is only a name below state_; the journal creates it when it first has
// something to record.
class JournalTest : public ::testing::Test {
  protected:
    TempDir data_;
    TempDir state_;
    std::string folder_ = (state_.Path() / "journal").string();
};

}  // namespace

TEST(JournalFolderTest, FollowsTheStateVariables) {
    const struct {
        const char* state;
        const char* home;
        std::string folder;
    } cases[] = {
        {"/s", "/h", "/s/tabtransform"},
        {nullptr, "/h", "/h/.local/state/tabtransform"},
        {"relative", "/h", "/h/.local/state/tabtransform"},  // only an absolute path counts
        {"", "/h", "/h/.local/state/tabtransform"},
        {nullptr, nullptr, ""},
    };
    // Copied into strings, since the pointers from getenv may no longer hold once setenv changes
    // the variable. The values go back at the end for the other tests of the process, which is
    // also why the loop uses EXPECT: a failing ASSERT would return before that.
    const std::optional<std::string> savedState =
        std::getenv("XDG_STATE_HOME") ? std::optional<std::string>(std::getenv("XDG_STATE_HOME"))
                                      : std::nullopt;
    const std::optional<std::string> savedHome =
        std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    // A null value removes the variable, which keeps the unset case apart from the one set to an
    // empty text.
    auto set = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    for (const auto& c : cases) {
        set("XDG_STATE_HOME", c.state);
        set("HOME", c.home);
        EXPECT_EQ(JournalFolder(), c.folder) << (c.state ? c.state : "(unset)");
    }
    set("XDG_STATE_HOME", savedState ? savedState->c_str() : nullptr);
    set("HOME", savedHome ? savedHome->c_str() : nullptr);
}

TEST_F(JournalTest, UndoPutsEveryOldTextBackByteForByteWithItsPermissions) {
    const RunFiles run = MakeRun(data_, "A", 3);
    std::vector<std::string> old;
    for (const auto& path : run.paths)
        old.push_back(TempDir::Read(path));
    ::chmod(run.paths[1].c_str(), 0640);

    Journal journal(folder_);
    EXPECT_EQ(journal.Record("station 0,0 -> 1000,2000; digits 0", run.Staged(), 1765860000), 1u);
    // Replacing makes new files with default permissions, so the mode under test is the one set
    // just below, after the entry was recorded.
    for (std::size_t i = 0; i < 3; ++i)
        run.Replace(i);
    ::chmod(run.paths[1].c_str(), 0604);  // the run keeps permissions; the undo keeps today's

    const auto runs = journal.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].number, 1u);
    EXPECT_EQ(runs[0].time, 1765860000);
    EXPECT_EQ(runs[0].key, "station 0,0 -> 1000,2000; digits 0");
    EXPECT_EQ(runs[0].files.size(), 3u);
    EXPECT_FALSE(runs[0].undone);

    const UndoReport report = journal.UndoLatest();
    ASSERT_TRUE(report.found);
    EXPECT_TRUE(report.Complete());
    EXPECT_EQ(report.run.number, 1u);
    ASSERT_EQ(report.files.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(report.files[i].outcome, RestoreOutcome::Restored) << i;
        EXPECT_EQ(TempDir::Read(run.paths[i]), old[i]) << i;
    }
    struct stat info;
    ASSERT_EQ(::stat(run.paths[1].c_str(), &info), 0);
    // The mask drops the file type bits. 0640 here would mean that undo had brought back the mode
    // from the time of recording.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(data_.CountEntries(), 3u) << "no temporary file is left beside the tables";

    EXPECT_TRUE(journal.Runs()[0].undone);
    // The entry is still listed after undo, now marked; with no other run left there is nothing to
    // find.
    EXPECT_FALSE(journal.UndoLatest().found) << "an undone run is not undone twice";
}

TEST_F(JournalTest, UndoTakesTheNewestRunNotYetUndone) {
    const RunFiles first = MakeRun(data_, "A", 1);
    const std::string original = TempDir::Read(first.paths[0]);
    Journal journal(folder_);
    journal.Record("first", first.Staged(), 1);
    first.Replace(0);

    // The second run rewrites the same file again.
    RunFiles second{data_, first.paths, {"second text\r\n"}};
    // The second run's old text is the first run's new text. Undoing the second thus restores
    // exactly what the first entry expects to find, and the next undo can go on to the original.
    const std::string afterFirst = TempDir::Read(first.paths[0]);
    journal.Record("second", second.Staged(), 2);
    second.Replace(0);

    UndoReport report = journal.UndoLatest();
    EXPECT_EQ(report.run.key, "second");
    EXPECT_EQ(TempDir::Read(first.paths[0]), afterFirst);
    report = journal.UndoLatest();
    EXPECT_EQ(report.run.key, "first");
    EXPECT_TRUE(report.Complete());
    EXPECT_EQ(TempDir::Read(first.paths[0]), original);
}

TEST_F(JournalTest, FilesChangedSinceTheRunAreLeftAndReported) {
    const RunFiles run = MakeRun(data_, "A", 4);
    const std::string old0 = TempDir::Read(run.paths[0]);
    const std::string old3 = TempDir::Read(run.paths[3]);
    Journal journal(folder_);
    journal.Record("k", run.Staged(), 5);
    for (std::size_t i = 0; i < 4; ++i)
        run.Replace(i);
    // The edited and the removed file stand between two untouched ones, so the last check shows
    // that undo carries on past files it leaves.
    data_.Write("A1.TAB", "edited by hand\r\n");
    std::filesystem::remove(run.paths[2]);

    const UndoReport report = journal.UndoLatest();
    ASSERT_EQ(report.files.size(), 4u);
    EXPECT_EQ(report.files[0].outcome, RestoreOutcome::Restored);
    EXPECT_EQ(report.files[1].outcome, RestoreOutcome::ChangedSince);
    EXPECT_EQ(report.files[2].outcome, RestoreOutcome::Missing);
    EXPECT_EQ(report.files[3].outcome, RestoreOutcome::Restored);
    // Complete() speaks of the files, undone of the run: two files were not put back, yet the run
    // is not offered again.
    EXPECT_FALSE(report.Complete());
    EXPECT_EQ(TempDir::Read(run.paths[0]), old0);
    EXPECT_EQ(TempDir::Read(run.paths[1]), "edited by hand\r\n");
    EXPECT_FALSE(std::filesystem::exists(run.paths[2]));
    EXPECT_EQ(TempDir::Read(run.paths[3]), old3);
    // The user's edit is a decision, not a failure: the run counts as undone.
    EXPECT_TRUE(journal.Runs().back().undone);
}

namespace {

// What another program does to a file while undo copies its old text back beside it and flushes
// the copy: after undo has found the run's new text in it, before the copy is renamed over it.
enum class Edit { RewrittenInPlace, Appended, Replaced, Removed };

const std::string kAppended = "  (1,2) (3,4) added\r\n";
const std::string kReplaced = "another program's text\r\n";

// The flush hook captures nothing and takes its path and edit from this global, so it has to be
// filled in before each undo. done limits the edit to one and lets the test assert that the hook
// was reached at all.
struct Meddling {
    std::string path;
    Edit edit = Edit::RewrittenInPlace;
    bool done = false;
} g_meddling;

// The file operations of undo, with the edit made at the first flush: that of the copy, the last
// step before the rename.
FileOps MeddlingOps() {
    // Starts from the system's operations and swaps only fsync, so the copy and the rename are the
    // real ones.
    FileOps ops = SystemFileOps();
    ops.fsync = [](int fd) {
        if (!g_meddling.done) {
            // Set before the edit, so the flushes that follow, such as that of the second file's
            // copy, go straight through.
            g_meddling.done = true;
            const std::string& path = g_meddling.path;
            switch (g_meddling.edit) {
                case Edit::RewrittenInPlace: {
                    // Same file, same size: only the time of the last write tells.
                    const int out = ::open(path.c_str(), O_WRONLY);
                    (void)!::pwrite(out, "#", 1, 0);
                    ::close(out);
                    break;
                }
                case Edit::Appended:
                    // The file stays the same one but grows.
                    std::ofstream(path, std::ios::binary | std::ios::app) << kAppended;
                    break;
                case Edit::Replaced:
                    // The rename puts a different file at the path, with its own text.
                    std::ofstream(path + ".new", std::ios::binary) << kReplaced;
                    std::filesystem::rename(path + ".new", path);
                    break;
                case Edit::Removed:
                    // With the path gone, renaming the copy onto it would succeed and bring back a
                    // file that someone has deleted.
                    std::filesystem::remove(path);
                    break;
            }
        }
        // The real flush still runs and its result is passed on, so undo sees no error from the
        // hook itself.
        return ::fsync(fd);
    };
    return ops;
}

// Undo looks at a file, copies its old text beside it and flushes the copy before the rename: a
// file written, replaced or removed meanwhile is left as the other program left it and reported,
// and the run stays to undo; the other files of the run are put back.
void UndoWhileAnotherProgramEdits(Edit edit) {
    TempDir data, state;
    const RunFiles run = MakeRun(data, "A", 2);
    const std::string old1 = TempDir::Read(run.paths[1]);
    // Recorded with the system's own operations: a flush during Record through the meddling ones
    // could use up the single edit before undo begins.
    Journal(state.Path().string()).Record("k", run.Staged(), 5);
    run.Replace(0);
    run.Replace(1);
    // Older than any write made now, however coarse the clock of the file system.
    std::filesystem::last_write_time(
        run.paths[0], std::filesystem::last_write_time(run.paths[0]) - std::chrono::hours(1));
    // What the other program leaves behind. The new text of file 0 is "  (1000,2002) (0,0) a\r\n";
    // rewritten in place it becomes "# (1000,2002) (0,0) a\r\n", of the same length.
    const std::string& text = run.newTexts[0];
    const std::string edited = edit == Edit::RewrittenInPlace ? "#" + text.substr(1)
                               : edit == Edit::Appended       ? text + kAppended
                               : edit == Edit::Replaced       ? kReplaced
                                                              : "";

    g_meddling = {run.paths[0], edit, false};
    const FileOps ops = MeddlingOps();
    Journal journal(state.Path().string(), {}, ops);
    const UndoReport report = journal.UndoLatest();
    // Without this the checks below could pass or fail for a run in which no edit took place.
    ASSERT_TRUE(g_meddling.done);
    if (edit == Edit::Removed) {
        EXPECT_FALSE(std::filesystem::exists(run.paths[0])) << "made again";
    } else {
        EXPECT_EQ(TempDir::Read(run.paths[0]), edited);
    }
    ASSERT_EQ(report.files.size(), 2u);
    EXPECT_EQ(report.files[0].path, run.paths[0]);
    // Failed and not ChangedSince, because at undo's first look the file still held the run's new
    // text. A failed file keeps the run open, unlike an edit found at that first look.
    EXPECT_EQ(report.files[0].outcome, RestoreOutcome::Failed);
    EXPECT_EQ(report.files[0].reason, edit == Edit::Removed ? "No such file or directory"
                                                            : "changed by another program meanwhile");
    EXPECT_EQ(report.files[1].outcome, RestoreOutcome::Restored);
    EXPECT_EQ(TempDir::Read(run.paths[1]), old1);
    EXPECT_FALSE(report.Complete());
    EXPECT_FALSE(journal.Runs().back().undone);
    // Two tables remain, or one when the edit removed the other; a higher count would be a copy
    // left behind.
    EXPECT_EQ(data.CountEntries(), edit == Edit::Removed ? 1u : 2u)
        << "no temporary file is left beside the tables";

    // Asked again, undo finds the other program's text and leaves it.
    const UndoReport again = Journal(state.Path().string()).UndoLatest();
    // The first undo restored the second file, so now it already holds its old text, and the edit
    // to the first is seen at once.
    ASSERT_EQ(again.files.size(), 2u);
    EXPECT_EQ(again.files[0].outcome,
              edit == Edit::Removed ? RestoreOutcome::Missing : RestoreOutcome::ChangedSince);
    EXPECT_EQ(again.files[1].outcome, RestoreOutcome::AlreadyAsBefore);
    if (edit != Edit::Removed) {
        EXPECT_EQ(TempDir::Read(run.paths[0]), edited);
    }
}

}  // namespace

TEST_F(JournalTest, AFileChangedWhileUndoCopiesItIsLeftAndReported) {
    for (const Edit edit : {Edit::RewrittenInPlace, Edit::Appended, Edit::Replaced, Edit::Removed}) {
        // The checks sit in a shared function, so the trace is what tells the failing edit. An
        // enum class has no implicit conversion to a number, hence the cast.
        SCOPED_TRACE("edit " + std::to_string(static_cast<int>(edit)));
        UndoWhileAnotherProgramEdits(edit);
    }
}

TEST_F(JournalTest, ARunKilledHalfWayIsUndoneWhole) {
    const RunFiles run = MakeRun(data_, "A", 3);
    std::vector<std::string> old;
    for (const auto& path : run.paths)
        old.push_back(TempDir::Read(path));
    Journal journal(folder_);
    journal.Record("k", run.Staged(), 5);
    // The entry was made for all three files before this first replacement, so it also names the
    // two that still hold their old text. Those count as complete without being written.
    run.Replace(0);  // killed after the first replacement

    const UndoReport report = journal.UndoLatest();
    EXPECT_TRUE(report.Complete());
    EXPECT_EQ(report.files[0].outcome, RestoreOutcome::Restored);
    EXPECT_EQ(report.files[1].outcome, RestoreOutcome::AlreadyAsBefore);
    EXPECT_EQ(report.files[2].outcome, RestoreOutcome::AlreadyAsBefore);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(TempDir::Read(run.paths[i]), old[i]);
}

TEST_F(JournalTest, ADamagedCopyIsNotPutBackAndTheRunStaysToUndo) {
    const RunFiles run = MakeRun(data_, "A", 1);
    Journal journal(folder_);
    journal.Record("k", run.Staged(), 5);
    run.Replace(0);
    const std::string old = folder_ + "/run-00000001/old";
    std::string bytes = TempDir::Read(old);
    // One flipped bit keeps the length, so the damage can only be found by checking the content of
    // the copy.
    bytes[3] ^= 1;
    std::ofstream(old, std::ios::binary) << bytes;

    const UndoReport report = journal.UndoLatest();
    ASSERT_EQ(report.files.size(), 1u);
    EXPECT_EQ(report.files[0].outcome, RestoreOutcome::Failed);
    EXPECT_EQ(report.files[0].reason, "the journal's copy is damaged");
    // The damage is found before the table is touched: it keeps the run's text, and the run
    // remains open to another undo.
    EXPECT_EQ(TempDir::Read(run.paths[0]), run.newTexts[0]);
    EXPECT_FALSE(journal.Runs()[0].undone);
    EXPECT_EQ(data_.CountEntries(), 1u);
}

TEST_F(JournalTest, PruningKeepsTheNewestRunsWithinBothBounds) {
    const RunFiles run = MakeRun(data_, "A", 1);
    // Measured and not written as a number, so the byte limits below follow the entry format. The
    // runs compared have keys and times of equal length and the same old text, so their entries
    // take equal room.
    std::uint64_t entry = 0;  // the room one entry takes
    {
        TempDir state;
        Journal journal((state.Path() / "j").string());
        journal.Record("run 1", run.Staged(), 1);
        entry = journal.Runs().at(0).bytes;
    }
    // Seven runs are recorded under each pair of limits, a number of runs and a number of bytes.
    // With room for two and a half entries, runs 6 and 7 stay; with three times the entry size 5
    // stays too, and one byte less drops it.
    const struct {
        JournalLimits limits;
        std::vector<std::uint64_t> kept;
    } cases[] = {
        {{3, 1000000}, {5, 6, 7}},
        {{20, 2 * entry + entry / 2}, {6, 7}},
        {{20, 3 * entry}, {5, 6, 7}},  // exactly at the limit: kept
        {{20, 3 * entry - 1}, {6, 7}},
        {{20, 10}, {7}},  // the newest stays whatever its size
    };
    for (const auto& c : cases) {
        TempDir state;
        Journal journal((state.Path() / "j").string(), c.limits);
        // Nothing is replaced between the records, so each entry holds the same old text and only
        // the key and the time differ.
        for (int i = 1; i <= 7; ++i)
            journal.Record("run " + std::to_string(i), run.Staged(), i);
        std::vector<std::uint64_t> numbers;
        std::uint64_t bytes = 0;
        for (const JournalRun& r : journal.Runs()) {
            numbers.push_back(r.number);
            bytes += r.bytes;
            EXPECT_EQ(r.key, "run " + std::to_string(r.number));
        }
        EXPECT_EQ(numbers, c.kept) << c.limits.runs << " runs, " << c.limits.bytes << " bytes";
        // A single run left may exceed the byte limit, since the newest is kept at any size; the
        // sum is bounded only when there are more.
        if (numbers.size() > 1) {
            EXPECT_LE(bytes, c.limits.bytes);
        }
    }
}

TEST_F(JournalTest, ADamagedEntryCountsAsARunAndIsPrunedInItsTurn) {
    const RunFiles run = MakeRun(data_, "A", 1);
    Journal journal(folder_, {3, 1000000});
    journal.Record("run 1", run.Staged(), 1);
    journal.Record("run 2", run.Staged(), 2);
    // Made by hand under the next number, so the following record is numbered 4.
    std::filesystem::create_directories(folder_ + "/run-00000003");
    std::ofstream(folder_ + "/run-00000003/entry") << "not an entry";
    journal.Record("run 4", run.Staged(), 4);
    journal.Record("run 5", run.Staged(), 5);
    std::vector<std::uint64_t> numbers;
    for (const JournalRun& r : journal.Runs())
        numbers.push_back(r.number);
    // Folders 3, 4 and 5 fill the limit of three runs, but the entry in 3 cannot be read and is
    // not listed. Run 2 had to go for it.
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{4, 5}))
        << "the damaged one took the third place";
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/run-00000003"));
    // Now 4, 5 and 6 are the newest three, and the damaged folder goes like any older run.
    journal.Record("run 6", run.Staged(), 6);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/run-00000003"));
}

TEST_F(JournalTest, AnOldTextGivenIsRecordedAsGiven) {
    // The run hands over the old texts it has read; the journal does not read them again.
    const std::string path = data_.Write("A.TAB", "old\r\n");
    const std::string given = "old\r\n";
    // The entry carries a pointer to the old text, not a copy, so given has to live until Record
    // returns.
    JournalFile file{path, path, HexDigest("new"), &given};
    std::filesystem::remove(path);  // unreadable now: only the given text can be recorded
    Journal journal(folder_);
    ASSERT_EQ(journal.Record("k", {file}, 5), 1u);
    // Stands in for the replacement: the content matches the recorded hash, so undo takes the file
    // as the run left it.
    data_.Write("A.TAB", "new");
    const UndoReport report = journal.UndoLatest();
    EXPECT_TRUE(report.Complete());
    EXPECT_EQ(TempDir::Read(path), given);
}

TEST_F(JournalTest, AnEntryCutShortByAKillIsIgnored) {
    const RunFiles run = MakeRun(data_, "A", 2);
    Journal journal(folder_);
    journal.Record("kept", run.Staged(), 5);
    const std::string entry = TempDir::Read(folder_ + "/run-00000001/entry");

    // A writer killed before its rename leaves an .incomplete folder; a torn entry under a run
    // name (a damaged disk) reads as nothing at every length short of the whole.
    std::filesystem::create_directory(folder_ + "/.incomplete-x1Y2z3");
    // The entry inside is whole, so it is the name of the folder alone that keeps it from being
    // listed.
    std::ofstream(folder_ + "/.incomplete-x1Y2z3/entry") << entry;
    // Starts with an empty file and stays below the full size, so no pass writes a valid entry.
    for (std::size_t cut = 0; cut < entry.size(); cut += 7) {
        // Number 9 is above the real run's 1: a torn entry taken for a run would be listed here
        // and be the one undo picks below.
        std::filesystem::create_directories(folder_ + "/run-00000009");
        std::ofstream(folder_ + "/run-00000009/entry", std::ios::binary | std::ios::trunc)
            << entry.substr(0, cut);
        const auto runs = journal.Runs();
        ASSERT_EQ(runs.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(runs[0].key, "kept");
    }

    run.Replace(0);
    run.Replace(1);
    // Folder 9 still holds the last torn entry; undo passes over it to the newest run that can be
    // read.
    UndoReport report = journal.UndoLatest();
    EXPECT_EQ(report.run.key, "kept");
    EXPECT_TRUE(report.Complete());

    // The next writer clears the dead folder and numbers after every run folder it sees.
    EXPECT_EQ(journal.Record("next", run.Staged(), 6), 10u);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/.incomplete-x1Y2z3"));
}

TEST_F(JournalTest, KeysAndPathsKeepEveryByte) {
    // Line breaks, quotes and a word on a line of its own could be taken for structure by a format
    // written in lines. The name has to come back from the entry unchanged.
    const std::string name = "odd\nname \"complete\"\r.TAB";
    const std::string path = data_.Write(name, "old\r\n");
    // The last two bytes are not valid UTF-8, so the key must be kept as bytes and not as checked
    // or converted text.
    const std::string key = "line one\ncomplete\n\xc0\xff";
    Journal journal(folder_);
    // The name chosen and the full path of the target differ here, which shows that they are
    // stored separately. The negative time checks that the sign survives.
    journal.Record(key, {{name, path, HexDigest("new")}}, -5);
    const auto runs = journal.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].key, key);
    EXPECT_EQ(runs[0].time, -5);
    EXPECT_EQ(runs[0].files[0].chosen, name);
    EXPECT_EQ(runs[0].files[0].target, path);
}

TEST_F(JournalTest, AFileThatCannotBeReadStopsTheEntryAndLeavesNothing) {
    Journal journal(folder_);
    // A run without files gets number 0, which no recorded run has as numbering starts at 1, and
    // does not even create the folder.
    EXPECT_EQ(journal.Record("a run that replaces nothing", {}, 5), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder_));
    EXPECT_THROW(
        journal.Record("k", {{"gone.TAB", (data_.Path() / "gone.TAB").string(), HexDigest("x")}}, 5),
        JournalError);
    EXPECT_TRUE(journal.Runs().empty());
    // Counts what the failed record left apart from the lock file, so a half-made folder would
    // show even though Runs() does not list it.
    std::size_t names = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder_))
        names += e.path().filename() != "lock";
    EXPECT_EQ(names, 0u);
    // An empty folder name, which JournalFolder() gives when neither variable is set, means a
    // journal with nothing to undo and not an error.
    EXPECT_FALSE(Journal("").UndoLatest().found);
}

TEST(DescribeKeyTest, NamesTheShiftTheRotationAndTheRounding) {
    TransformParameters p;
    p.conditional.station.x = 100;
    p.conditional.station.y = 200;
    p.reduced.station.x = 1100;
    p.reduced.station.y = 2200;
    p.rotation = 30;
    // z was left at its default on both sides and is not named.
    EXPECT_EQ(DescribeKey(p, "1"), "station 100,200 -> 1100,2200; rotation 30; digits 1");
    // Carries on from the values above. A reduced x of 0 is described as no shift on that axis, so
    // x reads 100 -> 100 while y still goes 200 -> 2200. The rotation of 0 drops out of the text,
    // and z appears now that it is given.
    p.reduced.station.x = 0;
    p.rotation = 0;
    p.conditional.station.z = 5;
    p.reduced.station.z = 7.5;
    EXPECT_EQ(DescribeKey(p, "0"), "station 100,200 -> 100,2200; z 5 -> 7.5; digits 0");
}

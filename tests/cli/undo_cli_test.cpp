/*
 * Checks the listing and undoing of recorded runs by exit status, output and the files left on
 * disk. Run plays the part of a real run, recording an entry and then overwriting the files, and
 * RunTool then reads that journal. SetUp has to redirect XDG_STATE_HOME before either of them
 * touches the journal; TearDown puts the old setting back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/content_hash.h"
#include "hex_digest.h"
#include "in_process_cli.h"
#include "journal/journal.h"
#include "temp_dir.h"

using namespace tabtransform;

namespace {

// A journal of its own in a state folder of its own, found as the program finds it.
class UndoCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // Copied into a string because the pointer from getenv may not stay valid after setenv.
        if (const char* old = std::getenv("XDG_STATE_HOME"))
            saved_ = old;
        ::setenv("XDG_STATE_HOME", state_.Path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_.empty())
            ::unsetenv("XDG_STATE_HOME");
        else
            ::setenv("XDG_STATE_HOME", saved_.c_str(), 1);
    }

    // Records a run over `paths` whose new texts are `texts`, and puts them in place.
    void Run(const std::string& key, const std::vector<std::string>& paths,
             const std::vector<std::string>& texts, std::int64_t time) {
        std::vector<JournalFile> files;
        // The digest is of the new text, which lets undo tell a file still as the run left it from
        // one edited since.
        for (std::size_t i = 0; i < paths.size(); ++i)
            files.push_back({paths[i], paths[i], HexDigest(texts[i])});
        // Must come before the files are overwritten: only paths and new digests are passed, so
        // the old bytes can come only from the files themselves.
        Journal().Record(key, files, time);
        for (std::size_t i = 0; i < paths.size(); ++i)
            std::ofstream(paths[i], std::ios::binary | std::ios::trunc) << texts[i];
    }

    TempDir state_;
    TempDir data_;
    std::string saved_;
};

}  // namespace

TEST_F(UndoCli, EmptyJournal) {
    CliOutcome o = RunTool({"--runs"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "run\ttime\tfiles\tstate\tkey\n");
    o = RunTool({"--undo"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              "tabtransform-cli: nothing to undo in " + state_.Path().string() + "/tabtransform\n");
    EXPECT_EQ(RunTool({"--undo", "a.TAB"}).status, 2);
    EXPECT_EQ(RunTool({"--runs", "a.TAB"}).status, 2);
}

TEST_F(UndoCli, UndoRestoresListsAndRefusesEditedFiles) {
    const std::string a = data_.Write("a.TAB", "old a\r\n");
    const std::string b = data_.Write("b.TAB", "old b\n");
    Run("first", {a, b}, {"new a\r\n", "new b\r\n"}, 0);
    Run("second", {a}, {"newer a\r\n"}, 60);

    CliOutcome o = RunTool({"--runs"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "run\ttime\tfiles\tstate\tkey\n1\t" + LocalTimeText(0) + "\t2\t-\tfirst\n2\t" +
                         LocalTimeText(60) + "\t1\t-\tsecond\n");

    o = RunTool({"--undo"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err,
              "undoing run 2 of " + LocalTimeText(60) + " (second), 1 file\nrestored: " + a + "\n");
    // Run 2 started from what run 1 wrote, so undoing it gives back "new a" and not "old a". That
    // text matches run 1's digest again, which the next undo needs to restore this file.
    EXPECT_EQ(TempDir::Read(a), "new a\r\n");

    data_.Write("b.TAB", "edited\n");
    o = RunTool({"--undo"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "undoing run 1 of " + LocalTimeText(0) + " (first), 2 files\nrestored: " + a +
                         "\nchanged since the run, left as it is: " + b + "\n");
    EXPECT_EQ(TempDir::Read(a), "old a\r\n");
    EXPECT_EQ(TempDir::Read(b), "edited\n");

    o = RunTool({"--runs"});
    // Run 1 counts as undone although b.TAB was left alone, so the last --undo finds no run to
    // take back and ends with 1.
    EXPECT_NE(o.out.find("\t2\tundone\tfirst\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\t1\tundone\tsecond\n"), std::string::npos) << o.out;
    EXPECT_EQ(RunTool({"--undo"}).status, 1);
}

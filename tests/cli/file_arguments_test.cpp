/*
 * Checks how file arguments are turned into the list of files to work on. MatchesWildcard decides
 * on single names, ExpandWildcards applies patterns to the entries of a folder, and ExpandFolders
 * walks a folder tree. Both expansions keep the order of the arguments and pass plain names
 * through, whether or not such a file exists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/file_arguments.h"
#include "temp_dir.h"

using namespace tabtransform;

TEST(FileArguments, WildcardsMatchAsWindowsMatchesNames) {
    // '?' takes exactly one character and '*' any number, including none. "*ab?" on "abcabd" needs
    // a second try: stopping at the first "ab" leaves "abd" unmatched, so the star has to grow to
    // "abc".
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.TAB", "*.tab", true},        {".tab", "*.tab", true},
        {"a.tab.bak", "*.tab", false},   {"sheet-07.tab", "sheet-??.tab", true},
        {"sheet-7.tab", "sheet-??.tab", false}, {"abcabd", "*ab?", true},
        {"abc", "a*b*c*", true},         {"abc", "", false},
        {"", "*", true},                 {"x.tfw", "*.t?w", true},
        {"Плита.TAB", "плита.tab", false},  // letters beyond ASCII are compared as they are
        {"Плита.TAB", "Плита.*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST(FileArguments, WildcardsStandForTheMatchingFilesOfTheirFolder) {
    TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    dir.Write("x.tab", "");
    dir.Write("Y.TAB", "");
    dir.Write("z.tfw", "");
    // A folder whose name matches the pattern; it must not appear in the result.
    std::filesystem::create_directory(dir.Path() / "sub.tab");
    const std::vector<std::string> got =
        ExpandWildcards({folder + "*.tab", "b.tfw", folder + "none*.tab", folder + "?.tfw"});
    // The matches of one pattern are sorted by bytes, so "Y.TAB" precedes "x.tab". A pattern
    // without matches stays as typed.
    const std::vector<std::string> expected = {folder + "Y.TAB", folder + "x.tab", "b.tfw",
                                               folder + "none*.tab", folder + "z.tfw"};
    EXPECT_EQ(got, expected);
}

TEST(FileArguments, FoldersStandForTheirGeoreferencingFilesWithoutFollowingLinks) {
    TempDir dir;
    TempDir elsewhere;
    const std::string maps = (dir.Path() / "maps").string();
    std::filesystem::create_directories(dir.Path() / "maps" / "sub");
    dir.Write("maps/x.tab", "");
    dir.Write("maps/sub/y.TAB", "");
    dir.Write("maps/notes.txt", "");
    dir.Write("maps/.x.tab.tabtransform-Ab12Cd", "");
    elsewhere.Write("far.tab", "");
    std::filesystem::create_directory_symlink(elsewhere.Path(), dir.Path() / "maps" / "linked");
    const std::vector<std::string> got = ExpandFolders({"a.tfw", maps});
    // The link's target holds a .tab file that must not be reached through it. The text file and
    // the dot file with a suffix after ".tab" are left out as well.
    const std::vector<std::string> expected = {"a.tfw", maps + "/sub/y.TAB", maps + "/x.tab"};
    EXPECT_EQ(got, expected);
}

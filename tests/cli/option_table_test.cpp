/*
 * Drives the command line reader and the usage printer with one small table. ReadCommandLine
 * applies an argument list to a Toy through the lambdas in ToyTable, and CommandUsage prints the
 * same table as help text. Accepted lists are checked by the fields they leave in the Toy, refused
 * ones by the message of the UsageError.
 */
#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tabtransform;

namespace {

// A command of three options, read the way the run and `fit` are read.
struct Toy {
    // Differs from the empty string, so `--at=`, which stores an empty value, can be told from an
    // option that was never given.
    std::string at = "unset";
    bool quiet = false;
    std::vector<std::string> files;
};

using Rule = OptionRule<Toy>;

const CommandTable<Toy>& ToyTable() {
    static const CommandTable<Toy> table{
        "Usage: toy [OPTIONS] FILE...\n\n",
        12,
        {
            Rule::Value("--at",
                        [](Toy& t, const std::string& value) {
                            // The check comes before the assignment, so a refused value leaves
                            // `at` as it was.
                            if (value == "bad")
                                throw UsageError("--at refuses 'bad'");
                            t.at = value;
                        },
                        {{"--at X,Y", "where"}, {"", "and more of it"}}),
            Rule::Flag(
                "--quiet", [](Toy& t, const std::string&) { t.quiet = true; },
                {{"-q, --quiet", "say less"}}, "-q"),
            Rule::Shown({{"--", "end of the options"}}),
        },
        "\nThe end.\n"};
    return table;
}

}  // namespace

TEST(OptionTable, ReadsEachArgumentByTheTable) {
    const struct {
        std::vector<std::string> args;
        std::string at;
        bool quiet;
        std::vector<std::string> files;
    } cases[] = {
        {{"--at", "1,2", "a"}, "1,2", false, {"a"}},
        {{"--at=1,2"}, "1,2", false, {}},
        {{"--at", "-5.5,3"}, "-5.5,3", false, {}},  // a value may begin with '-'
        {{"--at=-5.5,3"}, "-5.5,3", false, {}},
        {{"--at", "--quiet"}, "--quiet", false, {}},  // the next argument whole
        {{"--at="}, "", false, {}},
        {{"--at", "1", "--at", "2"}, "2", false, {}},  // the last one stands
        {{"-q", "a", "--quiet", "b"}, "unset", true, {"a", "b"}},
        {{"-", "", "a"}, "unset", false, {"-", "", "a"}},
        {{"--", "--quiet", "--at", "-q"}, "unset", false, {"--quiet", "--at", "-q"}},
    };
    for (const auto& c : cases) {
        // A fresh Toy for each case: `quiet` is only ever set to true, so one left from an earlier
        // case would pass for a result.
        Toy toy;
        ReadCommandLine(ToyTable(), c.args, toy);
        EXPECT_EQ(toy.at, c.at) << c.args.front();
        EXPECT_EQ(toy.quiet, c.quiet) << c.args.front();
        EXPECT_EQ(toy.files, c.files) << c.args.front();
    }
}

TEST(OptionTable, RefusesAtTheFirstArgumentThatFails) {
    // Reading stops at the first bad argument: `--at bad --bogus` reports the value, `--bogus --at
    // bad` the name. A long option is named by the part before '=', so `--=x` is the unknown
    // option `--` and not the end of the options.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"-q=1"}, "unknown option -q=1"},  // only a long option carries "=VALUE"
        {{"--=x"}, "unknown option --"},
        {{"a", "--at"}, "--at needs a value"},
        {{"--quiet=1"}, "--quiet takes no value"},
        {{"--at", "bad", "--bogus"}, "--at refuses 'bad'"},
        {{"--bogus", "--at", "bad"}, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        Toy toy;
        try {
            ReadCommandLine(ToyTable(), c.args, toy);
            ADD_FAILURE() << c.message << ": nothing refused";
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Descriptions start 12 characters after the two-space indent: `--at X,Y` has 8 and gets 4 spaces,
// `-q, --quiet` has 11 and gets 1. An empty left side is padded the whole way, which lines up a
// continued description.
TEST(OptionTable, TheUsageTextShowsEveryRowAtItsColumn) {
    EXPECT_EQ(CommandUsage(ToyTable()),
              "Usage: toy [OPTIONS] FILE...\n"
              "\n"
              "  --at X,Y    where\n"
              "              and more of it\n"
              "  -q, --quiet say less\n"
              "  --          end of the options\n"
              "\n"
              "The end.\n");
    EXPECT_EQ(RenderUsage("", 25, {{{"--digits N", "decimal places the coordinates keep"}}}, ""),
              "  --digits N               decimal places the coordinates keep\n");
    EXPECT_EQ(UsageFailure("tabtransform-cli fit", "no POINTS file given"),
              "tabtransform-cli fit: no POINTS file given\nTry 'tabtransform-cli fit --help'.\n");
}

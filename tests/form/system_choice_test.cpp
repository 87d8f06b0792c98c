/*
 * Holds the form that picks a source and a target coordinate system to its answers, with an
 * in-memory FakeSystems behind it. The form passes searches and names to that object, turns its
 * ConversionError into text in State(), and gives a SystemChoice through Choice() only while the
 * choices can be applied. Later tests check the sentence built from such a choice, and that
 * DeferredSystems calls its maker late and keeps what it made. Wording is compared exactly, in
 * Russian and English.
 */
#include "form/system_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/errors.h"

using namespace tabtransform;

namespace {

// Systems known by code alone, the operations between them named after both; "EPSG:9999" is
// one the library cannot read, and a search for "broken" fails.
struct FakeSystems : CoordinateSystems {
    std::map<std::string, std::string> names = {{"EPSG:32637", "WGS 84 / UTM zone 37N"},
                                                {"EPSG:32638", "WGS 84 / UTM zone 38N"}};
    std::vector<std::string> searched;

    std::vector<FoundSystem> Find(const std::string& words, std::size_t limit) override {
        // Recorded before the check for "broken", so a failing search counts as asked too; an
        // empty list therefore proves that the form did not call Find at all.
        searched.push_back(words);
        if (words == "broken")
            throw ConversionError("the database cannot be read");
        std::vector<FoundSystem> found;
        for (const auto& [code, name] : names) {
            if (found.size() < limit && name.find(words) != std::string::npos)
                found.push_back({code, name, "World"});
        }
        return found;
    }
    std::string NameOf(const std::string& given) override {
        const auto at = names.find(given);
        if (at == names.end())
            throw ConversionError("unknown system " + given);
        return at->second;
    }
    // Both codes go through NameOf, so an unknown one on either side throws with its code in the
    // message, which the form shows as its problem.
    std::string OperationBetween(const std::string& from, const std::string& to) override {
        return "from " + NameOf(from) + " to " + NameOf(to) + " (accuracy 0 m)";
    }
    std::shared_ptr<SystemMove> MakeMove(const std::string&, const std::string&, bool,
                                         const std::string&) override {
        return nullptr;
    }
};

}  // namespace

// The header's worked example, and every state between: no target, each file's own source, a
// chosen one, a system the library cannot read as either.
TEST(CrsForm, TheOperationAndWhetherItCanBeAppliedFollowTheChoices) {
    FakeSystems systems;
    CrsForm form(systems, Language::Russian);
    EXPECT_FALSE(form.State().canApply);
    EXPECT_EQ(form.State().problem, "Целевая система не выбрана");
    EXPECT_EQ(form.Choice(), std::nullopt);

    const std::vector<FoundSystem> found = form.Search("37N");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, "EPSG:32637");

    const struct {
        const char* name;
        std::string source, target;
        bool canApply;
        std::string operation, problem, sourceName;
    } cases[] = {
        {"each file's own source", "", "EPSG:32637", true,
         "Операция выбирается по системе каждого файла", "", ""},
        {"a blank source is each file's own", "  ", "EPSG:32637", true,
         "Операция выбирается по системе каждого файла", "", ""},
        {"a chosen source", "EPSG:32638", "EPSG:32637", true,
         "from WGS 84 / UTM zone 38N to WGS 84 / UTM zone 37N (accuracy 0 m)", "",
         "WGS 84 / UTM zone 38N"},
        {"an unreadable target", "", "EPSG:9999", false, "", "unknown system EPSG:9999", ""},
        {"an unreadable source", "EPSG:9999", "EPSG:32637", false, "", "unknown system EPSG:9999",
         ""},
        {"a blank target", "EPSG:32638", " ", false, "", "Целевая система не выбрана",
         "WGS 84 / UTM zone 38N"},
    };
    // One form serves all rows, so every row sets both systems and none depends on what the row
    // before left. With both chosen the operation is the fake's sentence for the pair; a blank
    // source gives the general sentence about each file.
    for (const auto& c : cases) {
        form.SetSource(c.source);
        form.SetTarget(c.target);
        EXPECT_EQ(form.State().canApply, c.canApply) << c.name;
        EXPECT_EQ(form.State().operation, c.operation) << c.name;
        EXPECT_EQ(form.State().problem, c.problem) << c.name;
        EXPECT_EQ(form.State().sourceName, c.sourceName) << c.name;
        // Choice() must hold a value exactly when State() says canApply, or a caller could start a
        // run from choices the form reports as a problem.
        EXPECT_EQ(form.Choice().has_value(), c.canApply) << c.name;
    }

    form.SetSource("EPSG:32638");
    form.SetTarget("EPSG:32637");
    form.SetAfterKey(false);
    const std::optional<SystemChoice> choice = form.Choice();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->from, "EPSG:32638");
    EXPECT_EQ(choice->to, "EPSG:32637");
    EXPECT_EQ(choice->targetName, "WGS 84 / UTM zone 37N");
    EXPECT_FALSE(choice->afterKey);
    // Nothing has set this flag yet: a ballpark operation is off until it is asked for.
    EXPECT_FALSE(choice->allowBallpark);
    form.SetAllowBallpark(true);
    EXPECT_TRUE(form.Choice()->allowBallpark);
}

TEST(CrsForm, ASearchOfNothingAsksNothingAndAFailedOneSaysWhy) {
    FakeSystems systems;
    CrsForm form(systems, Language::English);
    EXPECT_TRUE(form.Search("   ").empty());
    EXPECT_TRUE(systems.searched.empty());
    // A failed search comes back as an empty list, like one without matches; only searchProblem
    // tells the two apart, and the next search that succeeds clears it.
    EXPECT_TRUE(form.Search("broken").empty());
    EXPECT_EQ(form.State().searchProblem, "the database cannot be read");
    EXPECT_EQ(form.Search("zone").size(), 2u);
    EXPECT_EQ(form.State().searchProblem, "");
    EXPECT_EQ(form.State().problem, "No target system chosen");
    form.SetTarget("EPSG:32637");
    EXPECT_EQ(form.State().operation, "The operation follows each file's own system");
    // The choices stay as they are; State() gives the same operation in the new language without a
    // second SetTarget.
    form.SetLanguage(Language::Russian);
    EXPECT_EQ(form.State().operation, "Операция выбирается по системе каждого файла");
}

TEST(SystemMoveText, NamesTheTargetAloneOrAfterTheKey) {
    // The empty first member leaves the source to each file. The key's name is passed to every
    // call below but appears in the text only when afterKey is true.
    SystemChoice choice{"", "EPSG:32637", "WGS 84 / UTM zone 37N", false};
    EXPECT_EQ(SystemMoveText(choice, "Ключ по двум точкам", Language::Russian),
              "Перенос в WGS 84 / UTM zone 37N");
    EXPECT_EQ(SystemMoveText(choice, "Two-point key", Language::English),
              "Move into WGS 84 / UTM zone 37N");
    choice.afterKey = true;
    EXPECT_EQ(SystemMoveText(choice, "Ключ по двум точкам", Language::Russian),
              "Ключ по двум точкам, затем перенос в WGS 84 / UTM zone 37N");
    EXPECT_EQ(SystemMoveText(choice, "Two-point key", Language::English),
              "Two-point key, then into WGS 84 / UTM zone 37N");
}

// The header's example: nothing is made until the first question; made once, it answers every
// question after; a failed making reaches the question, and the next one tries again.
TEST(DeferredSystems, MadeAtTheFirstQuestionAndKept) {
    int made = 0;
    bool fail = true;
    DeferredSystems systems([&]() -> std::unique_ptr<CoordinateSystems> {
        ++made;
        if (fail)
            throw ConversionError("the coordinate systems cannot be loaded; no module");
        return std::make_unique<FakeSystems>();
    });
    EXPECT_EQ(made, 0);
    EXPECT_THROW(systems.NameOf("EPSG:32637"), ConversionError);
    fail = false;
    EXPECT_EQ(systems.NameOf("EPSG:32637"), "WGS 84 / UTM zone 37N");
    EXPECT_EQ(systems.Find("zone 38N", 5).size(), 1u);
    EXPECT_EQ(systems.OperationBetween("EPSG:32638", "EPSG:32637"),
              "from WGS 84 / UTM zone 38N to WGS 84 / UTM zone 37N (accuracy 0 m)");
    // Two makings in all: the one that threw and the one that succeeded. The three questions after
    // the failure share the second object.
    EXPECT_EQ(made, 2);
}

/*
 * Checks the tables that say where the controls of the main and progress windows stand, and
 * PlaceIn, which works out their places when the client area grows. The first test fixes known
 * rows and their places at a larger size. The second walks both tables for unique names, positive
 * sizes and nesting, and holds the lists of names to the kinds of control they may contain.
 */
#include "form/window_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tabtransform;

namespace {

// Looks a row up in the main table. A missing name is recorded as a failure and answered with an
// empty row, static so that the returned reference stays valid and the test can go on to its other
// checks.
const LayoutControl& Row(const char* name) {
    const LayoutControl* row = FindControl(kMainLayout, name);
    if (!row) {
        static const LayoutControl none{"none", ControlKind::Caption, {}, nullptr};
        ADD_FAILURE() << "no row " << name;
        return none;
    }
    return *row;
}

}  // namespace

TEST(WindowLayout, TheWorkedExampleAndTheEdgesEachControlKeeps) {
    EXPECT_EQ(Row("LX1").kind, ControlKind::Field);
    EXPECT_EQ(Row("LX1").place, (LayoutRect{168, 56, 90, 14}));
    EXPECT_STREQ(Row("LX1").text, "0");
    EXPECT_EQ(FindControl(kMainLayout, "nothing"), nullptr);
    EXPECT_EQ(FindControl(kMainLayout, "PBar"), nullptr);
    EXPECT_EQ(FindControl(kProgressLayout, "PBar")->place, (LayoutRect{0, 0, 374, 16}));

    // A client area of 800 x 500: 199 wider and 127 taller.
    const struct {
        const char* name;
        LayoutRect place;
    } cases[] = {
        {"LX1", {168, 56, 90, 14}},             // TopLeft
        {"Panel2", {0, 0, 800, 25}},            // Top
        {"Memo1", {1, 1, 798, 23}},             // Top, inside its margins
        {"Panel1", {0, 440, 800, 41}},          // Bottom
        {"StatusBar1", {0, 481, 800, 19}},      // Bottom
        {"SpeedButton2", {160, 446, 113, 25}},  // BottomLeft
    };
    // The table's own size is 601 x 373, so rows held to the bottom move down by 127: Panel1 from
    // 313 to 440, SpeedButton2 from 319 to 446. SpeedButton2 keeps its left edge and size, while
    // Panel1 spans the new width.
    for (const auto& c : cases)
        EXPECT_EQ(PlaceIn(Row(c.name), 800, 500), c.place) << c.name;
    // At the table's own size every control is where the table puts it.
    for (const LayoutControl& control : kMainLayout)
        EXPECT_EQ(PlaceIn(control, kClientWidth, kClientHeight), control.place) << control.name;
}

TEST(WindowLayout, EveryNameIsOnceInTheTablesAndEveryListIsMadeOfThem) {
    std::set<std::string> names;
    for (const auto& table : {std::span<const LayoutControl>(kMainLayout),
                              std::span<const LayoutControl>(kProgressLayout)}) {
        for (const LayoutControl& control : table) {
            // One set serves both tables, so a name may not be repeated between the main and the
            // progress window either.
            EXPECT_TRUE(names.insert(control.name).second) << control.name;
            EXPECT_GT(control.place.width, 0) << control.name;
            EXPECT_GT(control.place.height, 0) << control.name;
        }
    }
    for (const char* name : kFieldControls)
        EXPECT_EQ(Row(name).kind, ControlKind::Field) << name;
    for (const char* name : kDisplayControls)
        EXPECT_EQ(Row(name).kind, ControlKind::Value) << name;
    for (const char* name : kTabOrder) {
        const ControlKind kind = Row(name).kind;
        EXPECT_TRUE(kind == ControlKind::Field || kind == ControlKind::Note) << name;
    }

    // A control nested in a panel comes after it and lies inside it; everything lies inside the
    // client area.
    for (std::size_t i = 0; i < std::size(kMainLayout); ++i) {
        const LayoutControl& control = kMainLayout[i];
        EXPECT_GE(control.place.left, 0) << control.name;
        EXPECT_GE(control.place.top, 0) << control.name;
        EXPECT_LE(control.place.Right(), kClientWidth) << control.name;
        EXPECT_LE(control.place.Bottom(), kClientHeight) << control.name;
        if (!control.within)
            continue;
        // Only the rows before this one are searched, so a panel listed after its child is
        // reported as absent. The ASSERT also keeps the edge checks below from reading through a
        // null panel.
        const LayoutControl* panel = FindControl(std::span(kMainLayout).first(i), control.within);
        ASSERT_NE(panel, nullptr) << control.name << " in " << control.within;
        EXPECT_GE(control.place.left, panel->place.left) << control.name;
        EXPECT_GE(control.place.top, panel->place.top) << control.name;
        EXPECT_LE(control.place.Right(), panel->place.Right()) << control.name;
        EXPECT_LE(control.place.Bottom(), panel->place.Bottom()) << control.name;
    }
    for (const LayoutControl& control : kProgressLayout) {
        EXPECT_LE(control.place.Right(), kProgressWidth) << control.name;
        EXPECT_LE(control.place.Bottom(), kProgressHeight) << control.name;
    }
}

// The window's coordinate systems through PROJ itself: what the dialog of coordinate systems
// lists, names and shows, and the move it hands to a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "form/system_choice.h"
#include "window_systems.h"

using namespace tabtransform;

TEST(WindowSystems, FindNameAndJoinSystemsThroughProj) {
    const std::unique_ptr<CoordinateSystems> systems(tabtransform_window_systems());
    const std::vector<FoundSystem> found = systems->Find("UTM zone 37N", 50);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const FoundSystem& s) {
        return s.code == "EPSG:32637" && s.name == "WGS 84 / UTM zone 37N";
    }));
    EXPECT_LE(found.size(), 50u);
    EXPECT_EQ(systems->Find("UTM zone 37N", 2).size(), 2u);
    EXPECT_EQ(systems->NameOf("EPSG:28407"), "Pulkovo 1942 / Gauss-Kruger zone 7");
    EXPECT_EQ(systems->OperationBetween("EPSG:32637", "EPSG:32638"),
              "Inverse of UTM zone 37N + UTM zone 38N (accuracy 0 m)");
    EXPECT_THROW(systems->NameOf("EPSG:1"), ConversionError);

    // The move of a run: a table's point from zone 37N into 38N, and the target's clause.
    const std::shared_ptr<SystemMove> move =
        systems->MakeMove("EPSG:32637", "EPSG:32638", false, "tick the box");
    std::unique_ptr<FileMove> file = move->ForFile("a.tab", FileKind::RasterTable, "");
    std::vector<PlanePoint> points = {{500000, 0}};
    file->Carry(points);
    EXPECT_NEAR(points[0].x, -168881.69, 0.01);
    EXPECT_NEAR(points[0].y, 0, 1e-6);
    EXPECT_EQ(file->Declaration().rfind("CoordSys Earth Projection 8, 104", 0), 0u)
        << file->Declaration();
}

// The refusals of a move reach the user where they can act on them: a ballpark pair from a given
// source when the move is made (in the dialog), saying how the window accepts it, and made once
// accepted; a file that declares no system in the window's words rather than the command line's.
TEST(WindowSystems, RefusalsComeWhenTheMoveIsMadeOrInTheWindowsWords) {
    const std::unique_ptr<CoordinateSystems> systems(tabtransform_window_systems());
    constexpr const char* kNoDatum = "+proj=utm +zone=37 +ellps=WGS84 +units=m +type=crs";
    try {
        systems->MakeMove("EPSG:28407", kNoDatum, false, "tick the box to accept it");
        ADD_FAILURE() << "a ballpark pair was not refused";
    } catch (const MoveRefused& e) {
        const std::string said = e.what();
        EXPECT_TRUE(said.starts_with("PROJ knows no datum shift from Pulkovo 1942")) << said;
        EXPECT_TRUE(said.ends_with("hundreds of metres); tick the box to accept it")) << said;
    }
    const std::shared_ptr<SystemMove> accepted =
        systems->MakeMove("EPSG:28407", kNoDatum, true, "tick the box to accept it");
    std::unique_ptr<FileMove> carried = accepted->ForFile("a.tab", FileKind::RasterTable, "");
    std::vector<PlanePoint> points = {{7400000, 6200000}};
    carried->Carry(points);
    EXPECT_GT(points[0].x, 0);

    const std::shared_ptr<SystemMove> eachFile =
        systems->MakeMove("", "EPSG:32637", false, "tick the box to accept it");
    try {
        eachFile->ForFile("a.tab", FileKind::RasterTable, "");
        ADD_FAILURE() << "a file without a system was moved";
    } catch (const MoveRefused& e) {
        EXPECT_STREQ(e.what(), "the file declares no coordinate system: give the source system");
    }
    EXPECT_NE(eachFile->ForFile("a.tab", FileKind::RasterTable,
                                "CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0"),
              nullptr);
}

// The chooser's worked example (form/system_choice.h), through PROJ itself.
TEST(WindowSystems, TheChoosersExampleThroughProj) {
    const std::unique_ptr<CoordinateSystems> systems(tabtransform_window_systems());
    CrsForm form(*systems, Language::Russian);
    const std::vector<FoundSystem> found = form.Search("utm 37n");
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const FoundSystem& s) {
        return s.code == "EPSG:32637" && s.name == "WGS 84 / UTM zone 37N";
    }));
    form.SetTarget("EPSG:32637");
    EXPECT_EQ(form.State().operation, "Операция выбирается по системе каждого файла");
    form.SetSource("EPSG:32638");
    EXPECT_EQ(form.State().operation, "Inverse of UTM zone 38N + UTM zone 37N (accuracy 0 m)");
    const std::optional<SystemChoice> choice = form.Choice();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->from, "EPSG:32638");
    EXPECT_EQ(choice->to, "EPSG:32637");
    EXPECT_EQ(choice->targetName, "WGS 84 / UTM zone 37N");
    EXPECT_TRUE(choice->afterKey);
}

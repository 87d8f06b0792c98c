/*
 * Checks what the window says about undoing a run and what it draws as a preview of a conversion.
 * The undo tests build journal runs and reports by hand and compare the Russian text whole. The
 * preview tests write files into a TempDir, plan from their paths, and compare the plan with known
 * points, with its SVG, and with a dry run over the same paths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/conversion_run.h"
#include "run/run_report.h"
#include "form/preview_action.h"
#include "form/undo_action.h"
#include "temp_dir.h"

using namespace tabtransform;

TEST(UndoAction, TheQuestionNamesTheNewestRunNotYetUndone) {
    // The runs stand in order of time, oldest first, and the last is already undone, so the
    // question must be about runs[1] with its three files and not about the newest entry.
    std::vector<JournalRun> runs(3);
    runs[0].time = 0;
    runs[0].key = "first";
    runs[0].files.resize(1);
    runs[1].time = 3600;
    runs[1].key = "станция 0,0 -> 1000,2000; знаков 0";
    runs[1].files.resize(3);
    runs[2].time = 7200;
    runs[2].key = "undone already";
    runs[2].undone = true;

    UndoQuestion q = AskUndo(runs);
    EXPECT_TRUE(q.any);
    // The time goes through LocalTimeText here too, so the expected text holds in whatever time
    // zone the test runs.
    EXPECT_EQ(q.text, "Отменить преобразование от " + LocalTimeText(3600) +
                          "?\nКлюч: станция 0,0 -> 1000,2000; знаков 0\nФайлов: 3");
    runs[1].undone = true;
    runs[0].undone = true;
    q = AskUndo(runs);
    EXPECT_FALSE(q.any);
    EXPECT_EQ(q.text, "Нет преобразований для отмены.");
    EXPECT_FALSE(AskUndo({}).any);
}

TEST(UndoAction, TheResultCountsRestoredFilesAndNamesTheOthers) {
    // A file already as before counts with the restored ones, hence 2 of 5, and each of the other
    // three gets a line of its own. A default UndoReport, checked last, gives the sentence that
    // there is nothing to undo.
    UndoReport report;
    report.found = true;
    report.files = {{"/d/A.TAB", RestoreOutcome::Restored, ""},
                    {"/d/B.TAB", RestoreOutcome::AlreadyAsBefore, ""},
                    {"/d/C.TAB", RestoreOutcome::ChangedSince, ""},
                    {"/d/D.TAB", RestoreOutcome::Missing, ""},
                    {"/d/E.TAB", RestoreOutcome::Failed, "Permission denied"}};
    EXPECT_EQ(UndoResultText(report),
              "Восстановлено файлов: 2 из 5.\n"
              "Изменён после преобразования, оставлен как есть: /d/C.TAB\n"
              "Файла больше нет: /d/D.TAB\n"
              "Не восстановлен: /d/E.TAB (Permission denied)");
    report.files.resize(2);
    EXPECT_EQ(UndoResultText(report), "Восстановлено файлов: 2 из 2.");
    EXPECT_EQ(UndoResultText(UndoReport{}), "Нет преобразований для отмены.");
}

TEST(PreviewAction, DrawsWhatARunWouldReadInTheWindowsWords) {
    TempDir dir;
    const std::string a = dir.Write("a.tab", "  (1,2) (0,0)\r\n  (5,2) (1,0)\r\n");
    const std::string txt = dir.Write("plan.txt", "  (1,2) (0,0)\r\n");
    const std::string leftover = dir.Write(".a.tab.tabtransform-Ab12Cd", "  (1,2) (0,0)\r\n");
    const std::string missing = (dir.Path() / "gone.TAB").string();
    TransformParameters params;
    params.conditional.station.y = 2;
    params.reduced.station.y = 12;
    const PreviewPlan plan = PlanPreview({a, txt, leftover, missing}, "0", params, '.');
    EXPECT_EQ(plan.skipped, (std::vector<SkippedPath>{{txt, SkipReason::OtherKind},
                                                       {leftover, SkipReason::Leftover},
                                                       {missing, SkipReason::Missing}}));
    const std::string svg = plan.Svg();
    for (const char* word : {"до", "после", "точка стояния", "единиц карты"})
        EXPECT_NE(svg.find(word), std::string::npos) << word;
    // Drawn files are numbered from 0, so a data-file of 1 would mean that a skipped path was
    // drawn after all.
    EXPECT_EQ(svg.find("outline before\" data-file=\"1\""), std::string::npos) << "one file drawn";
    EXPECT_NE(svg.find("outline after\" data-file=\"0\""), std::string::npos);

    const std::string bad = dir.Write("bad.TAB", "  (1.2.3,4) (0,0)\r\n");
    // One unreadable number fails the whole preview, although a.tab before it can be drawn.
    EXPECT_THROW(PlanPreview({a, bad}, "0", params, '.'), RunFailure);
}

// The preview takes exactly the paths a run takes, for the reasons the run gives, and draws
// every kind it takes by what the run moves in it.
TEST(PreviewAction, TakesWhatTheRunTakesAndDrawsEveryKind) {
    TempDir dir;
    // A world file is drawn as the one point in its fifth and sixth lines; an .aux.xml gives the
    // origin of its geotransform, the first and fourth numbers, and then its GCPs. So the sheet
    // yields (10,20) and (3,4).
    const struct {
        const char* name;
        const char* text;
        std::vector<PlotPoint> before;  // empty: not drawn
    } cases[] = {
        {"a.tab", "  (1,2) (0,0)\r\n  (5,2) (1,0)\r\n", {{1, 2}, {5, 2}}},
        {"w.TFW", "0.5\n0\n0\n-0.5\n100\n200\n", {{100, 200}}},
        {"plan.jgw", "1\n0\n0\n-1\n7\n8", {{7, 8}}},
        {"sheet.tab.aux.xml",
         "<PAMDataset><GeoTransform>10,1,0,20,0,-1</GeoTransform><GCPList>"
         "<GCP Id=\"1\" Pixel=\"0\" Line=\"0\" X=\"3\" Y=\"4\"/></GCPList></PAMDataset>",
         {{10, 20}, {3, 4}}},
        {"scan.tif", "  (1,2) (0,0)\r\n", {}},
        {"plan.txt", "0.5\n0\n0\n-0.5\n100\n200\n", {}},
        {".w.tfw.tabtransform-Ab12Cd", "0.5\n0\n0\n-0.5\n100\n200\n", {}},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases)
        paths.push_back(dir.Write(c.name, c.text));
    paths.push_back((dir.Path() / "gone.tfw").string());
    TransformParameters shift;
    shift.reduced.station.x = 1000;
    const PreviewPlan plan = PlanPreview(paths, "0", shift, '.');

    // The run's own verdicts, from a dry run over the same paths.
    RunOptions dry;
    // A callback in dryRun is what makes the run a dry one; it ignores the text it is handed,
    // since only the report is compared.
    dry.dryRun = [](std::string_view) {};
    const RunReport report = RunConversion(paths, "0", shift, dry);
    ASSERT_FALSE(report.failure) << report.failure->what();
    std::vector<SkippedPath> skippedByRun;
    // Collected in report order, because the comparison below is of whole vectors: same paths,
    // same reasons, same order.
    for (const FileResult& result : report.files) {
        if (result.outcome == FileOutcome::Skipped)
            skippedByRun.push_back({result.path, result.skip});
    }
    EXPECT_EQ(plan.skipped, skippedByRun);
    ASSERT_EQ(plan.skipped.size(), 4u);
    EXPECT_EQ(plan.skipped[2].why, SkipReason::Leftover) << "a world file's leftover";

    std::size_t drawn = 0;
    // drawn moves on only for rows with points, so it pairs plan.files with the cases that were
    // not skipped; the check after the loop catches a file drawn beyond them.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].before.empty())
            continue;
        ASSERT_LT(drawn, plan.files.size());
        const PreviewFile& file = plan.files[drawn++];
        EXPECT_EQ(file.path, paths[i]);
        ASSERT_EQ(file.before.size(), cases[i].before.size()) << file.path;
        ASSERT_EQ(file.after.size(), cases[i].before.size()) << file.path;
        for (std::size_t k = 0; k < file.before.size(); ++k) {
            EXPECT_EQ(file.before[k].x, cases[i].before[k].x) << file.path << " " << k;
            EXPECT_EQ(file.before[k].y, cases[i].before[k].y) << file.path << " " << k;
            EXPECT_EQ(file.after[k].x, cases[i].before[k].x + 1000) << file.path << " " << k;
            EXPECT_EQ(file.after[k].y, cases[i].before[k].y) << file.path << " " << k;
        }
    }
    EXPECT_EQ(drawn, plan.files.size());
    // Index 3 is sheet.tab.aux.xml, drawn after a.tab, w.TFW and plan.jgw.
    EXPECT_EQ(plan.files[3].moved.geoTransforms, 1u);
    EXPECT_EQ(plan.files[3].moved.gcps, 1u);
}

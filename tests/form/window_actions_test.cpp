#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_report.h"
#include "form/preview_action.h"
#include "form/undo_action.h"
#include "temp_dir.h"

using namespace tabtransform;

TEST(UndoAction, TheQuestionNamesTheNewestRunNotYetUndone) {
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
    EXPECT_EQ(plan.skipped, (std::vector<std::string>{txt, leftover, missing}));
    const std::string svg = plan.Svg();
    for (const char* word : {"до", "после", "точка стояния", "единиц карты"})
        EXPECT_NE(svg.find(word), std::string::npos) << word;
    EXPECT_EQ(svg.find("outline before\" data-file=\"1\""), std::string::npos) << "one file drawn";
    EXPECT_NE(svg.find("outline after\" data-file=\"0\""), std::string::npos);

    const std::string bad = dir.Write("bad.TAB", "  (1.2.3,4) (0,0)\r\n");
    EXPECT_THROW(PlanPreview({a, bad}, "0", params, '.'), RunFailure);
}

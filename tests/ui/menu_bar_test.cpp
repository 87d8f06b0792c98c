/*
 * Checks the menu bar's contents and drives its commands through their actions, with the file
 * choice scripted instead of asked for. Choose installs the answer, and PreviewAndPress opens the
 * preview and clicks one of its buttons from a queued timer. Results are read from the files on
 * disk and from the fixture's records of message boxes and opened links.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "temp_dir.h"
#include "ui/preview_dialog.h"
#include "window_fixture.h"

using namespace tabtransform;

namespace {

// The menus of the bar, each with its commands by objectName and text, in order.
struct MenuRow {
    const char* title;
    std::vector<std::pair<const char*, QString>> commands;
};

class MenuBar : public WindowTest {
  protected:
    QAction* Command(const char* name) const { return Find<QAction>(name); }

    void Choose(const std::vector<std::string>& paths) {
        // The chooser is kept by the window after Choose returns, so the paths are captured by
        // copy; a reference to the caller's temporary list would dangle. Each later request gets
        // the same answer, which lets one Choose serve both previews.
        main_->SetFileChooser([paths] {
            QStringList list;
            for (const std::string& path : paths)
                list << QString::fromStdString(path);
            return list;
        });
    }

    // Triggers a command that opens the preview, and presses `button` in it once it is up.
    void PreviewAndPress(const char* button) {
        // Queued before the trigger because the click has to happen while the command is still
        // inside the preview; once trigger() returns, the test reads note_ at once. A failed
        // ASSERT in the lambda leaves just the lambda, not the test.
        QTimer::singleShot(0, main_.get(), [this, button] {
            auto* preview = main_->findChild<TPreview*>();
            ASSERT_NE(preview, nullptr);
            // Copied before the click, which ends the preview.
            note_ = preview->Note->text();
            QTest::mouseClick(preview->findChild<QPushButton*>(QLatin1String(button)),
                              Qt::LeftButton);
        });
        Command("PreviewCommand")->trigger();
    }

    TempDir dir_;
    // Text of the note in the preview opened last; the next PreviewAndPress overwrites it.
    QString note_;
};

}  // namespace

TEST_F(MenuBar, HoldsTheWindowsCommands) {
    const MenuRow rows[] = {
        {"Файл",
         {{"ConvertFilesCommand", "Преобразовать файлы…"},
          {"PreviewCommand", "Просмотр…"},
          {"UndoCommand", "Отменить последнее преобразование"},
          {"ExitCommand", "Выход"}}},
        {"Ключ",
         {{"KeyFromCommonPoints", "Ключ по общим точкам…"},
          {"CoordinateSystemsCommand", "Системы координат…"}}},
        {"Справка",
         {{"WebPageCommand", QUrl(TABTRANSFORM_WEB_PAGE).host()},
          {"MailCommand", TABTRANSFORM_MAIL_ADDRESS},
          {"LanguageCommand", "Язык / Language"},
          {"AboutCommand", "О программе"}}},
    };
    const QList<QAction*> menus = Find<QMenuBar>("MainMenu")->actions();
    // The sizes are asserted, here and per menu, because the loops index both lists by the same
    // position.
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(std::size(rows)));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(menus[i]->text(), QString::fromUtf8(rows[i].title));
        QList<QAction*> commands;
        // Separators are actions too, so they are dropped before the order is compared.
        for (QAction* action : menus[i]->menu()->actions())
            if (!action->isSeparator())
                commands << action;
        ASSERT_EQ(commands.size(), static_cast<qsizetype>(rows[i].commands.size()));
        for (std::size_t k = 0; k < rows[i].commands.size(); ++k) {
            EXPECT_EQ(commands[k]->objectName(), rows[i].commands[k].first);
            EXPECT_EQ(commands[k]->text(), rows[i].commands[k].second);
        }
    }

    Command("AboutCommand")->trigger();
    ASSERT_EQ(sink_->boxes.size(), 1u);
    EXPECT_FALSE(sink_->boxes[0].error);
    EXPECT_TRUE(sink_->boxes[0].text.startsWith("Трансформирование TAB файлов, версия "));
    Command("MailCommand")->trigger();
    Command("WebPageCommand")->trigger();
    EXPECT_EQ(opener_->links.size(), 2u);
    // Comes last because it closes the window the other commands belong to.
    Command("ExitCommand")->trigger();
    EXPECT_FALSE(main_->isVisible());
}

TEST_F(MenuBar, ThePreviewConvertsExactlyTheFilesShownWhenAsked) {
    const std::string table = "  (150,250) (0,0) A\r\n  (160,250) (1,0) B\r\n";
    const std::string a = dir_.Write("A.TAB", table);
    // Both files have the same contents, so the name alone decides that plan.txt is left out.
    const std::string text = dir_.Write("plan.txt", table);
    TypeAll({{"EX1", "1000"}});
    Choose({a, text});

    // Looking without converting must leave the file byte for byte as it was.
    PreviewAndPress("PreviewClose");
    EXPECT_EQ(TempDir::Read(a), table);
    EXPECT_EQ(note_, "Не показаны (их преобразование пропустит):\n" + QString::fromStdString(text) +
                         QStringLiteral(" — по имени не таблица .TAB, не файл привязки, не .aux.xml и не GeoTIFF"));

    PreviewAndPress("PreviewConvert");
    WaitForRun();
    // EX1 = 1000 with the other fields at 0 shifts the first coordinate, 150 to 1150 and 160 to
    // 1160; the second coordinate, the pixel pairs and the line ends stay.
    EXPECT_EQ(TempDir::Read(a), "  (1150,250) (0,0) A\r\n  (1160,250) (1,0) B\r\n");
    ASSERT_FALSE(sink_->boxes.empty());
    EXPECT_TRUE(sink_->boxes.back().text.startsWith(
        "Операция преобразования успешно выполнена для 1 фйлов"));
    // A skipped file lowers the count to 1 but isn't reported as an error.
    EXPECT_TRUE(sink_->Errors().empty());
}
